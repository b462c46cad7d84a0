#include "console/locale_charset.h"

#include <clocale>
#include <langinfo.h>

#include <string_view>

namespace quorle {

TerminalCharset localeCharset() {
  const locale_t fromEnvironment = newlocale(LC_CTYPE_MASK, "", locale_t{});
  if (fromEnvironment == locale_t{}) return TerminalCharset::eightBit;
  const char* const codeset = nl_langinfo_l(CODESET, fromEnvironment);
  const bool utf8 = codeset != nullptr && std::string_view(codeset) == "UTF-8";
  freelocale(fromEnvironment);
  return utf8 ? TerminalCharset::utf8 : TerminalCharset::eightBit;
}

}  // namespace quorle

#include "console/locale_charset.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>

#include <string>

#include "text/ascii_case.h"

namespace quorle {
namespace {

/// The name the C library takes the character set from: the first of
/// LC_ALL, LC_CTYPE and LANG that is set and not empty.
std::string_view localeNameFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* const value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

bool isUtf8Codeset(std::string_view codeset) {
  const std::string upper = upperCasedAscii(codeset);
  return upper == "UTF-8" || upper == "UTF8";
}

bool loadedLocaleIsUtf8() {
  const locale_t fromEnvironment = newlocale(LC_CTYPE_MASK, "", locale_t{});
  if (fromEnvironment == locale_t{}) return false;
  const char* const codeset = nl_langinfo_l(CODESET, fromEnvironment);
  const bool utf8 = codeset != nullptr && std::string_view(codeset) == "UTF-8";
  freelocale(fromEnvironment);
  return utf8;
}

}  // namespace

TerminalCharset localeNameCharset(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return TerminalCharset::eightBit;
  std::string_view codeset = name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  return isUtf8Codeset(codeset) ? TerminalCharset::utf8 : TerminalCharset::eightBit;
}

// A locale that cannot be loaded fails, or a static C library quietly takes
// the plain C locale instead ("C.UTF-8" then reads as ASCII): either way the
// name still says what the terminal is set to.
TerminalCharset localeCharset() {
  if (loadedLocaleIsUtf8()) return TerminalCharset::utf8;
  return localeNameCharset(localeNameFromEnvironment());
}

}  // namespace quorle

// The character set a locale's name says, for a build that cannot load the
// locale itself.
#include "console/locale_charset.h"

#include <gtest/gtest.h>

namespace quorle {
namespace {

// Only a codeset after a '.' counts, so "de_DE@euro" and a bare "UTF-8" are eight-bit.
// "en_US.UTF-8x" checks that the whole codeset is compared, not just its beginning, and
// "de_DE.utf-8@euro" that the '@' part is cut off first.
TEST(LocaleNameCharset, Utf8OnlyWhereTheCodesetSaysSo) {
  const struct {
    const char* name;
    TerminalCharset charset;
  } cases[] = {
      {"C.UTF-8", TerminalCharset::utf8},
      {"C.utf8", TerminalCharset::utf8},
      {"en_US.UTF-8", TerminalCharset::utf8},
      {"de_DE.utf-8@euro", TerminalCharset::utf8},
      {"sr_RS.Utf8@latin", TerminalCharset::utf8},
      {"", TerminalCharset::eightBit},
      {"C", TerminalCharset::eightBit},
      {"POSIX", TerminalCharset::eightBit},
      {"de_DE", TerminalCharset::eightBit},
      {"de_DE@euro", TerminalCharset::eightBit},
      {"en_US.ISO-8859-1", TerminalCharset::eightBit},
      {"en_US.UTF-16", TerminalCharset::eightBit},
      {"en_US.UTF-8x", TerminalCharset::eightBit},
      {"UTF-8", TerminalCharset::eightBit},
  };
  for (const auto& test : cases) {
    // A mismatch prints the locale name and the loop goes on to the remaining cases.
    EXPECT_EQ(localeNameCharset(test.name), test.charset) << test.name;
  }
}

}  // namespace
}  // namespace quorle

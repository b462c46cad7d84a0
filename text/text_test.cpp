#include <gtest/gtest.h>

#include "text/ascii_case.h"
#include "text/control_bytes.h"
#include "text/number_text.h"

namespace quorle {
namespace {

TEST(AsciiCase, OnlyLettersChangeForAllByteValues) {
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    const bool lower = value >= 'a' && value <= 'z';
    const bool upper = value >= 'A' && value <= 'Z';
    EXPECT_EQ(toUpperAscii(c), lower ? static_cast<char>(value - 32) : c) << value;
    EXPECT_EQ(toLowerAscii(c), upper ? static_cast<char>(value + 32) : c) << value;
  }
}

TEST(AsciiCase, UpperCasesWholeTextKeepingHighBytes) {
  EXPECT_EQ(upperCasedAscii(std::string_view("-cRlf \xE4\xFF\x00z", 10)),
            std::string("-CRLF \xE4\xFF\x00Z", 10));
  EXPECT_EQ(upperCasedAscii(std::string_view("a\0b", 3)), std::string("A\0B", 3));
}

TEST(ControlBytes, OnlyBytesBelowSpaceAndDeleteAreShownAsQuestionMarks) {
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    const bool control = value < 0x20 || value == 0x7F;
    EXPECT_EQ(withControlBytesShown(std::string_view(&c, 1)), control ? "?" : std::string(1, c))
        << value;
  }
  EXPECT_EQ(withControlBytesShown("a\x1b]0;t\x07"
                                  "b"),
            "a?]0;t?b");
}

TEST(NumberText, DecimalAndPadding) {
  EXPECT_EQ(decimalText(0), "0");
  EXPECT_EQ(decimalText(-17), "-17");
  EXPECT_EQ(decimalText(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(padLeft("7", 3), "  7");
  EXPECT_EQ(padLeft("100", 3), "100");
  EXPECT_EQ(padLeft("1234", 3), "1234");
  EXPECT_EQ(padLeft("", 2, '0'), "00");
}

}  // namespace
}  // namespace quorle

#include <gtest/gtest.h>

#include <cstdint>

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

TEST(ControlBytes, EachByteAloneIsShownByTheCharsetsRule) {
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    // Alone, no byte from 0x80 up is a well-formed UTF-8 character.
    const bool command = value < 0x20 || value == 0x7F || (value >= 0x80 && value <= 0x9F);
    const std::string expected = command ? "?" : std::string(1, c);
    for (const TerminalCharset charset : {TerminalCharset::utf8, TerminalCharset::eightBit}) {
      EXPECT_EQ(withControlBytesShown(std::string_view(&c, 1), charset), expected) << value;
    }
  }
}

TEST(ControlBytes, Utf8CharactersStayWholeUnlessTheyAreC1Codes) {
  const struct {
    std::string_view text, onUtf8, onEightBit;
  } cases[] = {
      {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xC4\x80", "\xC4\x80", "\xC4?"},                    // U+0100, a C1 value inside
      {"\xE2\x80\x9C", "\xE2\x80\x9C", "\xE2??"},           // U+201C
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0???"},  // U+1F600
      {"\xC2\x9D"
       "2;T\xC2\x9C",
       "?2;T?", "\xC2?2;T\xC2?"},  // U+009D, U+009C
      {"\x9D"
       "2;T\x9C",
       "?2;T?", "?2;T?"},                                   // bare C1 bytes
      {"\xC0\x9B", "\xC0?", "\xC0?"},                       // overlong ESC
      {"\xED\xA0\x80", "\xED\xA0?", "\xED\xA0?"},           // a surrogate
      {"\xF4\x90\x80\x80", "\xF4???", "\xF4???"},           // beyond U+10FFFF
      {"\xE2\x80", "\xE2?", "\xE2?"},                       // cut short
      {"\xE2\x82\xAC", "\xE2\x82\xAC", "\xE2?\xAC"},        // U+20AC, three bytes
      {"\xE0\x80\x9B", "\xE0??", "\xE0??"},                 // overlong ESC [ in three bytes
      {"\xE2\x80\x1B[2J", "\xE2??[2J", "\xE2??[2J"},        // ESC as the third byte
      {"\xE2\x1B[2J", "\xE2?[2J", "\xE2?[2J"},              // ESC as the second byte
      {"\xF0\x80\x80\x9B", "\xF0???", "\xF0???"},           // overlong ESC [ in four bytes
      {"\xF0\x9F\x98\x1B[2J", "\xF0???[2J", "\xF0???[2J"},  // ESC as the fourth byte
      {"\xF0\x9F\x1B\x80", "\xF0???", "\xF0???"},           // ESC as the third of four
      {"\xF0\x9F\x98", "\xF0??", "\xF0??"},                 // four bytes cut short
      {"a\x1b]0;t\x07", "a?]0;t?", "a?]0;t?"},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(withControlBytesShown(entry.text, TerminalCharset::utf8), entry.onUtf8)
        << testing::PrintToString(std::string(entry.text));
    EXPECT_EQ(withControlBytesShown(entry.text, TerminalCharset::eightBit), entry.onEightBit)
        << testing::PrintToString(std::string(entry.text));
  }
  EXPECT_EQ(withControlBytesShown("a\r\nb\x1b\x85", TerminalCharset::utf8), "a??b??");
}

// Characters that hide or reorder the text around them show as '?' on a
// UTF-8 terminal; their neighbours in the code space stay as they are.
TEST(ControlBytes, InvisibleAndReorderingCharactersShowAsQuestionMarks) {
  const struct {
    char32_t first, last;  // a hidden range
  } hidden[] = {
      {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x2064}, {0x2066, 0x2069}, {0xFEFF, 0xFEFF}};
  const auto utf8 = [](char32_t value) {
    std::string text;
    if (value < 0x800) {
      text += static_cast<char>(0xC0 | (value >> 6));
    } else {
      text += static_cast<char>(0xE0 | (value >> 12));
      text += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    }
    text += static_cast<char>(0x80 | (value & 0x3F));
    return text;
  };
  for (const auto& range : hidden) {
    for (const char32_t value : {range.first, range.last}) {
      EXPECT_EQ(withControlBytesShown("a" + utf8(value) + "b", TerminalCharset::utf8), "a?b")
          << std::hex << static_cast<std::uint32_t>(value);
    }
    for (const char32_t neighbour : {range.first - 1, range.last + 1}) {
      const std::string text = "a" + utf8(neighbour) + "b";
      EXPECT_EQ(withControlBytesShown(text, TerminalCharset::utf8), text)
          << std::hex << static_cast<std::uint32_t>(neighbour);
    }
  }
  EXPECT_EQ(withControlBytesShown("nodir/evil\xE2\x80\xAEsna.txt", TerminalCharset::utf8),
            "nodir/evil?sna.txt");
  EXPECT_EQ(withControlBytesShown("wel\xE2\x80\x8B"
                                  "come.ans",
                                  TerminalCharset::utf8),
            "wel?come.ans");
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

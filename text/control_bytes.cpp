#include "text/control_bytes.h"

#include <array>

namespace quorle {
namespace {

constexpr bool isC1Byte(unsigned char value) { return value >= 0x80 && value <= 0x9F; }

/// The well-formed UTF-8 sequences by their first byte: how many bytes
/// follow, and the range the second byte must fall in (the others are
/// 0x80 to 0xBF). The ranges leave out overlong forms, the surrogates and
/// everything beyond U+10FFFF.
struct Utf8Lead {
  unsigned char first, last;
  std::size_t following;
  unsigned char secondLow, secondHigh;
};
constexpr std::array kUtf8Leads = {
    Utf8Lead{0xC2, 0xDF, 1, 0x80, 0xBF}, Utf8Lead{0xE0, 0xE0, 2, 0xA0, 0xBF},
    Utf8Lead{0xE1, 0xEC, 2, 0x80, 0xBF}, Utf8Lead{0xED, 0xED, 2, 0x80, 0x9F},
    Utf8Lead{0xEE, 0xEF, 2, 0x80, 0xBF}, Utf8Lead{0xF0, 0xF0, 3, 0x90, 0xBF},
    Utf8Lead{0xF1, 0xF3, 3, 0x80, 0xBF}, Utf8Lead{0xF4, 0xF4, 3, 0x80, 0x8F},
};

constexpr bool isContinuation(unsigned char value) { return value >= 0x80 && value <= 0xBF; }

std::size_t sequenceLength(std::string_view text, const Utf8Lead& lead) {
  if (text.size() <= lead.following) return 0;
  const auto second = static_cast<unsigned char>(text[1]);
  if (second < lead.secondLow || second > lead.secondHigh) return 0;
  for (std::size_t index = 2; index <= lead.following; ++index) {
    if (!isContinuation(static_cast<unsigned char>(text[index]))) return 0;
  }
  return lead.following + 1;
}

// U+0080 to U+009F are C2 80 to C2 9F.
bool isC1Character(std::string_view character) {
  return character.size() == 2 && static_cast<unsigned char>(character[0]) == 0xC2 &&
         isC1Byte(static_cast<unsigned char>(character[1]));
}

}  // namespace

std::size_t utf8CharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto first = static_cast<unsigned char>(text[0]);
  if (first < 0x80) return 1;
  for (const Utf8Lead& lead : kUtf8Leads) {
    if (first >= lead.first && first <= lead.last) return sequenceLength(text, lead);
  }
  return 0;
}

std::string withControlBytesShown(std::string_view text, TerminalCharset charset) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const char byte = text[0];
    const auto value = static_cast<unsigned char>(byte);
    const std::size_t length =
        charset == TerminalCharset::utf8 && value >= 0x80 ? utf8CharacterLength(text) : 0;
    if (length > 0) {
      const std::string_view character = text.substr(0, length);
      shown += isC1Character(character) ? std::string_view("?") : character;
      text.remove_prefix(length);
      continue;
    }
    shown += isControlByte(byte) || isC1Byte(value) ? '?' : byte;
    text.remove_prefix(1);
  }
  return shown;
}

}  // namespace quorle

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

// The code point of a well-formed UTF-8 character.
char32_t codePointOf(std::string_view character) {
  const auto first = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return first;
  // The lead byte keeps 7 - length bits of the value, each continuation 6.
  char32_t value = first & (0x7FU >> character.size());
  for (const char continuation : character.substr(1)) {
    value = (value << 6U) | (static_cast<unsigned char>(continuation) & 0x3FU);
  }
  return value;
}

struct CodePointRange {
  char32_t first, last;
};
// Characters that a terminal takes as commands or that change what the
// text around them seems to say: the C1 codes; the zero-width characters
// and direction marks (U+200B to U+200F), the line and paragraph separators
// (U+2028, U+2029), the direction embeddings and overrides (U+202A to
// U+202E), the invisible operators (U+2060 to U+2064), the direction
// isolates (U+2066 to U+2069) and the zero-width no-break space (U+FEFF).
// A name holding an override could read as another name: "evil", U+202E,
// "sna.txt" shows as "eviltxt.ans".
constexpr std::array kHiddenCharacters = {
    CodePointRange{0x80, 0x9F},     CodePointRange{0x200B, 0x200F}, CodePointRange{0x2028, 0x202E},
    CodePointRange{0x2060, 0x2064}, CodePointRange{0x2066, 0x2069}, CodePointRange{0xFEFF, 0xFEFF},
};

bool isHiddenCharacter(std::string_view character) {
  const char32_t value = codePointOf(character);
  for (const CodePointRange& range : kHiddenCharacters) {
    if (value >= range.first && value <= range.last) return true;
  }
  return false;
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
      shown += isHiddenCharacter(character) ? std::string_view("?") : character;
      text.remove_prefix(length);
      continue;
    }
    shown += isControlByte(byte) || isC1Byte(value) ? '?' : byte;
    text.remove_prefix(1);
  }
  return shown;
}

}  // namespace quorle

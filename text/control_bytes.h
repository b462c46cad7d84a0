#pragma once

#include <string>
#include <string_view>

/// Control codes in text bound for a terminal: the bytes 0 to 31 and 127,
/// and the C1 codes 0x80 to 0x9F, which a terminal takes as commands (clear
/// the screen, set the window title, change colours) rather than as
/// characters to show.
namespace quorle {

constexpr bool isControlByte(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return value < 0x20 || value == 0x7F;
}

/// How the terminal reads the bytes from 0x80 up: as UTF-8, or one byte per
/// character, where 0x80 to 0x9F are the C1 codes (0x9B acts as ESC [,
/// 0x9D as ESC ]).
enum class TerminalCharset { utf8, eightBit };

/// The length of the well-formed UTF-8 character at the start of `text`
/// (1 to 4), or 0 when the text does not start with one.
std::size_t utf8CharacterLength(std::string_view text);

/// The text with everything a terminal of that character set could take as
/// a command shown as '?', so that a name from outside (a path from a
/// downloaded art pack) can only be shown, never reprogram the terminal:
/// the control bytes; every byte 0x80 to 0x9F that is not part of a
/// well-formed UTF-8 character; each UTF-8 character U+0080 to U+009F, and
/// each invisible or reordering character (zero-width characters, direction
/// marks, embeddings, overrides and isolates, the line and paragraph
/// separators, U+FEFF), one '?' each, so that a name cannot hide or reorder
/// what it says; and on an eight-bit terminal every byte 0x80 to 0x9F.
std::string withControlBytesShown(std::string_view text, TerminalCharset charset);

}  // namespace quorle

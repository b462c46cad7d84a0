#pragma once

#include <string>
#include <string_view>

/// Control bytes in text bound for a terminal: the bytes 0 to 31 and 127,
/// which a terminal takes as commands (clear the screen, set the window
/// title, change colours) rather than as characters to show.
namespace quorle {

constexpr bool isControlByte(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return value < 0x20 || value == 0x7F;
}

/// The text with each control byte replaced by '?', so that a name from
/// outside (a path from a downloaded art pack) can only be shown, never
/// reprogram the terminal.
std::string withControlBytesShown(std::string_view text);

}  // namespace quorle

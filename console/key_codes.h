#pragma once

#include <cstdint>
#include <string_view>

/// The codes delivered after the leading 0 of a special key. They are the
/// scan codes of the PC keyboard, which bulletin-board software knows:
/// Home 71, Up 72, PgUp 73, Left 75, Right 77, End 79, Down 80, PgDn 81,
/// Ins 82, Del 83, F1-F10 59-68, F11 133, F12 134, Alt with a letter the
/// scan code of the letter (Alt+Q 16 ... Alt+M 50), Alt with a digit 120-129.
/// Any other sequence has code 0.
namespace quorle {

inline constexpr std::uint8_t kKeyHome = 71;
inline constexpr std::uint8_t kKeyUp = 72;
inline constexpr std::uint8_t kKeyPageUp = 73;
inline constexpr std::uint8_t kKeyLeft = 75;
inline constexpr std::uint8_t kKeyRight = 77;
inline constexpr std::uint8_t kKeyEnd = 79;
inline constexpr std::uint8_t kKeyDown = 80;
inline constexpr std::uint8_t kKeyPageDown = 81;
inline constexpr std::uint8_t kKeyInsert = 82;
inline constexpr std::uint8_t kKeyDelete = 83;
inline constexpr std::uint8_t kKeyF1 = 59;  // F1 to F10 follow in order
inline constexpr std::uint8_t kKeyF11 = 133;
inline constexpr std::uint8_t kKeyF12 = 134;
inline constexpr std::uint8_t kKeyUnknown = 0;

/// The code of the key whose sequence is `afterEscape` (the bytes that
/// followed the Escape byte), e.g. "[A" for Up, "OP" for F1, "x" for Alt+X.
std::uint8_t specialKeyCode(std::string_view afterEscape);

}  // namespace quorle

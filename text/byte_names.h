#pragma once

#include <cstddef>
#include <string_view>

/// Names for the bytes and record geometry that the tool reasons about.
namespace quorle {

inline constexpr char kBackspace = 0x08;
inline constexpr char kLF = 0x0A;
inline constexpr char kCR = 0x0D;
inline constexpr char kEsc = 0x1B;
inline constexpr char kDel = 0x7F;
/// A terminal's keys to get out of a program, as they are set by default:
/// in raw mode they arrive as these bytes.
inline constexpr char kInterrupt = 0x03;  // Ctrl-C
inline constexpr char kEndOfFile = 0x04;  // Ctrl-D
inline constexpr char kSuspend = 0x1A;    // Ctrl-Z
inline constexpr char kQuit = 0x1C;       // Ctrl and backslash

/// A pipe code is this bar followed by two letters, e.g. "|CL".
inline constexpr char kPipeBar = '|';
inline constexpr std::size_t kPipeCodeSize = 3;

/// The SAUCE metadata record: 128 bytes at the very end of an art file,
/// starting with the five-byte identifier "SAUCE".
inline constexpr std::size_t kSauceSize = 128;
inline constexpr std::string_view kSauceId = "SAUCE";

}  // namespace quorle

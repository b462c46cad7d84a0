#pragma once

#include <termios.h>

#include <cstring>

/// Comparing terminal settings in tests.
namespace quorle::testing {

/// The same flags, control characters and speeds: the tests' own check,
/// written apart from the one the tool uses to tell settings apart.
inline bool sameSettings(const termios& before, const termios& after) {
  return before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
         before.c_cflag == after.c_cflag && before.c_lflag == after.c_lflag &&
         std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0 &&
         cfgetispeed(&before) == cfgetispeed(&after) && cfgetospeed(&before) == cfgetospeed(&after);
}

/// No line editing and no echo, as the tool's raw mode has it.
inline bool isRaw(const termios& settings) { return (settings.c_lflag & (ICANON | ECHO)) == 0; }

}  // namespace quorle::testing

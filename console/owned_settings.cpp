#include "console/owned_settings.h"

#include <cstddef>

namespace quorle {

// A plain loop rather than memcmp: only async-signal-safe calls here.
bool sameTerminalSettings(const termios& one, const termios& other) {
  if (one.c_iflag != other.c_iflag || one.c_oflag != other.c_oflag ||
      one.c_cflag != other.c_cflag || one.c_lflag != other.c_lflag) {
    return false;
  }
  for (std::size_t index = 0; index < NCCS; ++index) {
    if (one.c_cc[index] != other.c_cc[index]) return false;
  }
  return cfgetispeed(&one) == cfgetispeed(&other) && cfgetospeed(&one) == cfgetospeed(&other);
}

// TCSANOW: a signal handler calls this, and the process must end or stop at
// once, even when nobody reads the terminal's output any more.
void putBackIfUnchanged(int descriptor, const OwnedSettings& owned) {
  termios now{};
  if (tcgetattr(descriptor, &now) != 0 || !sameTerminalSettings(now, owned.set)) return;
  tcsetattr(descriptor, TCSANOW, &owned.saved);
}

}  // namespace quorle

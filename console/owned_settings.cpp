#include "console/owned_settings.h"

#include <cerrno>
#include <cstddef>

namespace quorle {
namespace {

// A signal that arrives while the settings are read or written interrupts
// the call without doing it; the terminal must still come back.
bool readSettings(int descriptor, termios& settings) {
  int result = 0;
  while ((result = tcgetattr(descriptor, &settings)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

void writeSettings(int descriptor, const termios& settings) {
  while (tcsetattr(descriptor, TCSANOW, &settings) != 0 && errno == EINTR) {
  }
}

}  // namespace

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
  // Settings that cannot be read are taken for this run's own: a terminal
  // left raw is the worse mistake.
  if (readSettings(descriptor, now) && !sameTerminalSettings(now, owned.set)) return;
  writeSettings(descriptor, owned.saved);
}

}  // namespace quorle

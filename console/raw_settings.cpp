/*
 * Works on termios values alone: one function clears and sets bits in its own copy and returns
 * that, the other compares two structures field by field.
 */
#include "console/raw_settings.h"

#include <cstddef>

namespace quorle {

termios rawSettings(termios settings) {
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                             ICRNL | IXON | IUCLC);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CSIZE masks the whole character-size field, so the old size is cleared before CS8 puts in the
  // new one.
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  settings.c_cflag |= CS8;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

// A plain loop rather than memcmp: only async-signal-safe calls here.
bool sameTerminalSettings(const termios& one, const termios& other) {
  if (one.c_iflag != other.c_iflag || one.c_oflag != other.c_oflag ||
      one.c_cflag != other.c_cflag || one.c_lflag != other.c_lflag) {
    return false;
  }
  for (std::size_t index = 0; index < NCCS; ++index) {
    if (one.c_cc[index] != other.c_cc[index]) return false;
  }
  // The speeds are read through the accessors because where termios keeps them differs between
  // platforms.
  return cfgetispeed(&one) == cfgetispeed(&other) && cfgetospeed(&one) == cfgetospeed(&other);
}

}  // namespace quorle

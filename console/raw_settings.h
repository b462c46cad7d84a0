#pragma once

#include <termios.h>

namespace quorle {

/// `settings` switched to raw mode: no echo, no line editing, no keyboard
/// signals (the interrupt key arrives as byte 3), no extended input
/// processing, no input translation (CR stays CR), no output
/// post-processing (LF alone does not return the carriage), 8-bit
/// characters; a read returns as soon as one byte is there. Only changes
/// bits, so a signal handler may call it.
termios rawSettings(termios settings);

}  // namespace quorle

#pragma once

#include <termios.h>

/// Terminal settings as values: the raw form of a terminal's settings, and
/// whether two settings are the same. Pure functions that only look at and
/// change bits, so that a signal handler may call them.
namespace quorle {

/// `settings` switched to raw mode: no echo, no line editing, no keyboard
/// signals (the interrupt key arrives as byte 3), no extended input
/// processing, no input translation (CR stays CR), no output
/// post-processing (LF alone does not return the carriage), 8-bit
/// characters; a read returns as soon as one byte is there.
termios rawSettings(termios settings);

/// The same flags, control characters and speeds: settings that differ in
/// any of them are not the same.
bool sameTerminalSettings(const termios& one, const termios& other);

}  // namespace quorle

#pragma once

#include <termios.h>

namespace quorle {

/// What one run did to a terminal: the settings it found before it changed
/// them, and the ones it changed them to (as the terminal reported them
/// back).
struct OwnedSettings {
  termios saved{};
  termios set{};
};

/// The same flags, control characters and speeds. Async-signal-safe.
bool sameTerminalSettings(const termios& one, const termios& other);

/// Puts `owned.saved` back on the terminal at `descriptor`, but only while
/// it still has `owned.set` (or its settings cannot be read): otherwise
/// another run on the same terminal, or the person, has changed the
/// settings since, and they stay as they are.
/// Overlapping runs then leave the terminal as the first one found it,
/// whichever order they end in. Async-signal-safe.
void putBackIfUnchanged(int descriptor, const OwnedSettings& owned);

}  // namespace quorle

#include "console/raw_mode.h"

#include <unistd.h>

#include <cerrno>

#include "console/raw_settings.h"
#include "console/terminal_signals.h"

namespace quorle {
namespace {

int systemWrite(int descriptor, const termios* settings) {
  // TCSANOW: a signal handler puts the settings back, and the process must
  // end or stop at once, even when nobody reads the terminal's output any
  // more.
  return tcsetattr(descriptor, TCSANOW, settings);
}

TerminalSettingsCalls calls = systemTerminalSettingsCalls();

// What this run found on the terminal and what it set. The handlers read
// and write it; the normal flow of the program only while the signals are
// held.
struct Ownership {
  int descriptor = -1;
  bool handlersInstalled = false;
  // This run changed the settings and has not put them back yet.
  bool changed = false;
  termios found{};
  termios set{};  // as the terminal reported them back
};
Ownership ownership;

// A signal that arrives while the settings are read or written interrupts
// the call without doing it: each call is made again.
bool readSettings(int descriptor, termios& settings) {
  int result = 0;
  while ((result = calls.read(descriptor, &settings)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

bool writeSettings(int descriptor, const termios& settings) {
  int result = 0;
  while ((result = calls.write(descriptor, &settings)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

enum class Switch { done, inBackground, failed };

// Writes the raw settings, unless the process is outside the terminal's
// foreground job: the kernel then sends SIGTTOU, which interrupts the call
// instead of stopping the process.
Switch writeRawSettings(int descriptor, const termios& raw) {
  const CaughtBackgroundStop caught;
  for (;;) {
    if (calls.write(descriptor, &raw) == 0) return Switch::done;
    if (errno != EINTR) return Switch::failed;
    if (caught.caught()) return Switch::inBackground;
  }
}

enum class Take { changed, foundRaw, inBackground, failed };

// Reads what the terminal has and switches it to raw mode, unless it has
// the raw settings already: then it is not this run's to put back. Called
// with the signals held, from the normal flow or a handler.
Take takeTerminal(int descriptor) {
  termios found{};
  if (!readSettings(descriptor, found)) return Take::failed;
  const termios raw = rawSettings(found);
  if (sameTerminalSettings(found, raw)) return Take::foundRaw;
  const Switch result = writeRawSettings(descriptor, raw);
  if (result != Switch::done)
    return result == Switch::inBackground ? Take::inBackground : Take::failed;
  // The driver may adjust what it was given: the settings it reports back
  // are what the terminal has while it is this run's.
  termios set{};
  if (!readSettings(descriptor, set)) set = raw;
  ownership.found = found;
  ownership.set = set;
  ownership.changed = true;
  return Take::changed;
}

// Puts back what this run found, only while the terminal still has what it
// set: otherwise another run on the same terminal, or the person, has
// changed the settings since, and they stay as they are. Settings that
// cannot be read are taken for this run's own: a terminal left raw is the
// worse mistake.
void putBack() {
  if (!ownership.changed) return;
  ownership.changed = false;
  termios now{};
  if (readSettings(ownership.descriptor, now) && !sameTerminalSettings(now, ownership.set)) return;
  writeSettings(ownership.descriptor, ownership.found);
}

// The handlers' side. Continued in the background, the terminal is not
// taken: the process stops again until it is in the foreground.
bool takeAgain() { return takeTerminal(ownership.descriptor) != Take::inBackground; }

constexpr TerminalSignalHooks kHooks{putBack, putBack, takeAgain};

}  // namespace

TerminalSettingsCalls systemTerminalSettingsCalls() {
  return {tcgetattr, systemWrite, tcgetpgrp, tcdrain};
}

void useTerminalSettingsCalls(const TerminalSettingsCalls& replacement) { calls = replacement; }

// The foreground group is told only to a process whose controlling
// terminal it is: tcgetpgrp fails with ENOTTY on any other terminal. A
// terminal that fails otherwise (EIO) is taken as the process's own: its
// reads then fail or answer as they would. The group
// compared is the process's own group, not its id: a run started by a
// script without job control is in the foreground group without leading it.
TerminalStanding standingOn(int descriptor) {
  pid_t foreground = 0;
  while ((foreground = calls.foregroundGroup(descriptor)) < 0 && errno == EINTR) {
  }
  if (foreground < 0 && errno == ENOTTY) return TerminalStanding::kOtherSession;
  if (foreground > 0 && foreground != getpgrp()) return TerminalStanding::kBackground;
  return TerminalStanding::kForeground;
}

bool outsideForegroundJob(int descriptor) {
  return standingOn(descriptor) != TerminalStanding::kForeground;
}

bool readTerminalSettings(int descriptor, termios& settings) {
  return readSettings(descriptor, settings);
}

bool startRawMode(int descriptor) {
  if (outsideForegroundJob(descriptor)) return false;
  const HeldTerminalSignals held;
  ownership.descriptor = descriptor;
  const Take taken = takeTerminal(descriptor);
  if (taken == Take::changed) {
    installTerminalSignalHandlers(kHooks);
    ownership.handlersInstalled = true;
  }
  return taken == Take::changed || taken == Take::foundRaw;
}

void stopRawMode() {
  if (!ownership.handlersInstalled) return;
  // Wait until the output has gone out under the raw settings it was made
  // for; a signal may still end the run meanwhile.
  while (calls.drain(ownership.descriptor) != 0 && errno == EINTR) {
  }
  const HeldTerminalSignals held;
  removeTerminalSignalHandlers();
  ownership.handlersInstalled = false;
  putBack();
}

}  // namespace quorle

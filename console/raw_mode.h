#pragma once

#include <sys/types.h>
#include <termios.h>

/// The one owner of the terminal's settings: every read and every change of
/// them goes through here, from the normal flow of the program (taking the
/// terminal at start, putting it back at the end) and from the signal
/// handlers (putting it back before the process ends or stops, taking it
/// again when it is continued). What it found and what it set are kept in
/// static storage, so that a handler can put the terminal back without
/// allocating.
///
/// Two rules keep any number of overlapping runs on one terminal from
/// leaving it raw: a run that finds the terminal already in the raw state it
/// would set changes nothing and puts nothing back; a run that changed the
/// settings puts back what it found only while the terminal still has what
/// it set.
namespace quorle {

/// The system calls on a terminal's settings. Each may fail with EINTR;
/// every caller here tries again. Tests put in calls of their own to see
/// the rules at work on a driver that behaves otherwise.
struct TerminalSettingsCalls {
  int (*read)(int descriptor, termios* settings);         // as tcgetattr
  int (*write)(int descriptor, const termios* settings);  // as tcsetattr with TCSANOW
  pid_t (*foregroundGroup)(int descriptor);               // as tcgetpgrp
  int (*drain)(int descriptor);                           // as tcdrain
};

/// The calls of the C library.
TerminalSettingsCalls systemTerminalSettingsCalls();

/// Makes every call from now on through `calls`; for tests.
void useTerminalSettingsCalls(const TerminalSettingsCalls& calls);

/// Reads the settings of the terminal at `descriptor`; false when they
/// cannot be read.
bool readTerminalSettings(int descriptor, termios& settings);

/// Where this process stands on the terminal at `descriptor`.
enum class TerminalStanding {
  /// Its controlling terminal, with this process's group in the foreground
  /// (or no group there at all).
  kForeground,
  /// Its controlling terminal, with another process group in the
  /// foreground: a job in the background.
  kBackground,
  /// Not its controlling terminal: another session's (a run started with
  /// setsid or sudo -b on the terminal of the shell it came from), whose
  /// programs read and set it without knowing of this one.
  kOtherSession,
};
TerminalStanding standingOn(int descriptor);

/// Whether the terminal at `descriptor` is not this process's to use: a
/// job in the background, or another session's terminal.
bool outsideForegroundJob(int descriptor);

/// Takes the terminal at `descriptor` into raw mode (rawSettings), unless
/// the process is outside the terminal's foreground job: the settings are
/// then left alone and the terminal stays in its line mode. Changing them
/// from outside the foreground job never stops the process (no SIGTTOU
/// stop with signals held): the terminal is left alone then too. True when
/// the terminal is in raw mode now, switched by this run or found so; only
/// a switch made by this run is put back (stopRawMode, or the signal
/// handlers installed meanwhile). Call once, before stopRawMode.
bool startRawMode(int descriptor);

/// Waits for the output to go out, removes the signal handlers and puts
/// back the settings startRawMode changed, while the terminal still has the
/// raw ones this run set. Does nothing when the run changed nothing; safe to
/// call more than once.
void stopRawMode();

}  // namespace quorle

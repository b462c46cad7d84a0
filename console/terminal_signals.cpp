#include "console/terminal_signals.h"

#include <unistd.h>

#include <array>
#include <cerrno>

#include "console/raw_settings.h"

namespace quorle {
namespace {

// Every catchable signal whose default action ends or stops the process.
// SIGPIPE and SIGXFSZ are not here: the tool ignores them, so that a write
// they would interrupt fails and is reported instead. Real-time signals are
// left out: nothing sends them to this tool.
constexpr std::array kSignalTable = {
    TerminalSignal{SIGTERM, SignalKind::kEnds},
    TerminalSignal{SIGHUP, SignalKind::kEnds},
    TerminalSignal{SIGINT, SignalKind::kEnds},
    TerminalSignal{SIGQUIT, SignalKind::kEnds},
    TerminalSignal{SIGUSR1, SignalKind::kEnds},
    TerminalSignal{SIGUSR2, SignalKind::kEnds},
    TerminalSignal{SIGALRM, SignalKind::kEnds},
    TerminalSignal{SIGVTALRM, SignalKind::kEnds},
    TerminalSignal{SIGPROF, SignalKind::kEnds},
    TerminalSignal{SIGIO, SignalKind::kEnds},  // also named SIGPOLL
    TerminalSignal{SIGPWR, SignalKind::kEnds},
    TerminalSignal{SIGSYS, SignalKind::kEnds},
    TerminalSignal{SIGTRAP, SignalKind::kEnds},
    TerminalSignal{SIGXCPU, SignalKind::kEnds},
#ifdef SIGSTKFLT
    TerminalSignal{SIGSTKFLT, SignalKind::kEnds},
#endif
    // Crashes: the default action (and its core dump) follows the restore.
    TerminalSignal{SIGSEGV, SignalKind::kEnds},
    TerminalSignal{SIGBUS, SignalKind::kEnds},
    TerminalSignal{SIGFPE, SignalKind::kEnds},
    TerminalSignal{SIGILL, SignalKind::kEnds},
    TerminalSignal{SIGABRT, SignalKind::kEnds},
    TerminalSignal{SIGTSTP, SignalKind::kStops},
    TerminalSignal{SIGTTIN, SignalKind::kStops},
    TerminalSignal{SIGTTOU, SignalKind::kStops},
};

// What the handlers read and write. A handler may use only static storage
// and async-signal-safe calls; the normal flow of the program touches these
// only while the signals are held.
struct RawModeSettings {
  int descriptor = -1;
  termios saved{};
};
RawModeSettings rawModeSettings;

// The dispositions found when the handlers were installed, row by row of
// kSignalTable; only the normal flow of the program reads and writes them.
struct ReplacedDisposition {
  struct sigaction previous {};
  bool replaced = false;
};
std::array<ReplacedDisposition, kSignalTable.size()> replaced;

sigset_t handledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const TerminalSignal& row : kSignalTable) sigaddset(&set, row.signal);
  return set;
}

void setDisposition(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = handledSignals();  // one handler at a time
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

// Everything but SIGTTOU. The kernel lets a process outside the terminal's
// foreground job change the terminal's settings when SIGTTOU is blocked;
// let through, SIGTTOU stops such a process (a job started or continued in
// the background) before it makes the shell's terminal raw.
sigset_t signalsHeldOutsideHandlers() {
  sigset_t set = handledSignals();
  sigdelset(&set, SIGTTOU);
  return set;
}

void changeMask(int how, int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(how, &set, nullptr);
}

// TCSANOW: the process must end or stop at once, even when nobody reads the
// terminal's output any more.
void applySettings(const termios& wanted) {
  tcsetattr(rawModeSettings.descriptor, TCSANOW, &wanted);
}

// The signal, raised again with its default action, ends the process as
// soon as the handler lets it through, right here, rather than on the
// handler's return. This holds for a crash too: the fault is not executed
// again.
void restoreAndEndBySameSignal(int signal) {
  const int savedErrno = errno;
  applySettings(rawModeSettings.saved);
  setDisposition(signal, SIG_DFL);
  raise(signal);
  changeMask(SIG_UNBLOCK, signal);
  errno = savedErrno;
}

// The default action stops the process inside changeMask; SIGCONT lets it
// go on from there. The terminal's settings are read again first, so that a
// change made while the process was stopped is kept. In an orphaned process
// group the kernel discards the stop and the run simply goes on.
void restoreAndStop(int signal) {
  const int savedErrno = errno;
  applySettings(rawModeSettings.saved);
  setDisposition(signal, SIG_DFL);
  raise(signal);
  changeMask(SIG_UNBLOCK, signal);
  changeMask(SIG_BLOCK, signal);
  setDisposition(signal, restoreAndStop);
  termios found{};
  if (tcgetattr(rawModeSettings.descriptor, &found) == 0) rawModeSettings.saved = found;
  // Continued in the background, the process stops again here (SIGTTOU)
  // instead of making the shell's terminal raw, until it is in the
  // foreground.
  changeMask(SIG_UNBLOCK, SIGTTOU);
  applySettings(rawSettings(rawModeSettings.saved));
  errno = savedErrno;
}

void installHandler(std::size_t row) {
  const TerminalSignal& entry = kSignalTable[row];
  ReplacedDisposition& disposition = replaced[row];
  sigaction(entry.signal, nullptr, &disposition.previous);
  disposition.replaced = disposition.previous.sa_handler != SIG_IGN;  // nohup, a background job
  if (!disposition.replaced) return;
  setDisposition(entry.signal,
                 entry.kind == SignalKind::kStops ? restoreAndStop : restoreAndEndBySameSignal);
}

}  // namespace

std::span<const TerminalSignal> terminalSignals() { return kSignalTable; }

HeldTerminalSignals::HeldTerminalSignals() {
  const sigset_t held = signalsHeldOutsideHandlers();
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

HeldTerminalSignals::~HeldTerminalSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void installTerminalRestoringHandlers(int descriptor, const termios& saved) {
  rawModeSettings = {descriptor, saved};
  for (std::size_t row = 0; row < kSignalTable.size(); ++row) installHandler(row);
}

termios removeTerminalRestoringHandlers() {
  for (std::size_t row = 0; row < kSignalTable.size(); ++row) {
    ReplacedDisposition& disposition = replaced[row];
    if (disposition.replaced) sigaction(kSignalTable[row].signal, &disposition.previous, nullptr);
    disposition.replaced = false;
  }
  return rawModeSettings.saved;
}

}  // namespace quorle

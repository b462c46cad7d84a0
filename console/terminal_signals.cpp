#include "console/terminal_signals.h"

#include <unistd.h>

#include <array>
#include <cerrno>

#include "console/owned_settings.h"
#include "console/raw_settings.h"

namespace quorle {
namespace {

// Every catchable signal below the real-time ones whose default action ends
// or stops the process. SIGPIPE and SIGXFSZ are not here: the tool ignores
// them, so that a write they would interrupt fails and is reported instead.
constexpr std::array kFixedSignals = {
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

// The fixed rows, then one row for each real-time signal, SIGRTMIN to
// SIGRTMAX: their default action ends the process too, and the C library
// knows their range only at run time.
constexpr std::size_t kMostRows = kFixedSignals.size() + _NSIG;
struct SignalTable {
  std::array<TerminalSignal, kMostRows> rows{};
  std::size_t size = 0;
};

SignalTable makeSignalTable() {
  SignalTable table;
  for (const TerminalSignal& row : kFixedSignals) table.rows[table.size++] = row;
  for (int signal = SIGRTMIN; signal <= SIGRTMAX && table.size < table.rows.size(); ++signal) {
    table.rows[table.size++] = TerminalSignal{signal, SignalKind::kEnds};
  }
  return table;
}

// Built on first use, in the normal flow of the program; the handlers never
// call it.
std::span<const TerminalSignal> signalRows() {
  static const SignalTable table = makeSignalTable();
  return std::span(table.rows).first(table.size);
}

sigset_t signalSetOf(std::span<const TerminalSignal> rows) {
  sigset_t set;
  sigemptyset(&set);
  for (const TerminalSignal& row : rows) sigaddset(&set, row.signal);
  return set;
}

// What the handlers read and write. A handler may use only static storage
// and async-signal-safe calls; the normal flow of the program touches these
// only while the signals are held.
struct RawModeSettings {
  int descriptor = -1;
  OwnedSettings owned{};
  sigset_t handled{};  // every signal of the table
};
RawModeSettings rawModeSettings;

// The dispositions found when the handlers were installed, row by row of
// the table; only the normal flow of the program reads and writes them.
struct ReplacedDisposition {
  struct sigaction previous {};
  bool replaced = false;
};
std::array<ReplacedDisposition, kMostRows> replaced;

// The handlers run on a stack of their own, so that a crash by stack
// overflow (SIGSEGV with no room left on the normal stack) still puts the
// terminal back. Static, and larger than the biggest signal frame of any
// supported machine (vector registers included).
constexpr std::size_t kHandlerStackSize = std::size_t{64} * 1024;
alignas(64) std::array<char, kHandlerStackSize> handlerStack;
stack_t replacedStack{};

void useHandlerStack() {
  stack_t ours{};
  ours.ss_sp = handlerStack.data();
  ours.ss_size = handlerStack.size();
  sigaltstack(&ours, &replacedStack);
}

void setDisposition(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = rawModeSettings.handled;  // one handler at a time
  action.sa_flags = SA_RESTART | SA_ONSTACK;
  sigaction(signal, &action, nullptr);
}

// Everything but SIGTTOU. The kernel lets a process outside the terminal's
// foreground job change the terminal's settings when SIGTTOU is blocked;
// let through, SIGTTOU stops such a process (a job started or continued in
// the background) before it makes the shell's terminal raw.
sigset_t signalsHeldOutsideHandlers() {
  sigset_t set = signalSetOf(signalRows());
  sigdelset(&set, SIGTTOU);
  return set;
}

void changeMask(int how, int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(how, &set, nullptr);
}

// The settings in effect as the terminal reports them (the kernel may
// adjust what it was given), or `asked` when they cannot be read.
termios settingsInEffect(int descriptor, const termios& asked) {
  termios applied{};
  return tcgetattr(descriptor, &applied) == 0 ? applied : asked;
}

// The settings this run changes the terminal to, as they took effect.
termios rawSettingsApplied(int descriptor, const termios& from) {
  const termios raw = rawSettings(from);
  tcsetattr(descriptor, TCSANOW, &raw);
  return settingsInEffect(descriptor, raw);
}

// The signal, raised again with its default action, ends the process as
// soon as the handler lets it through, right here, rather than on the
// handler's return. This holds for a crash too: the fault is not executed
// again.
void restoreAndEndBySameSignal(int signal) {
  const int savedErrno = errno;
  putBackIfUnchanged(rawModeSettings.descriptor, rawModeSettings.owned);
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
  putBackIfUnchanged(rawModeSettings.descriptor, rawModeSettings.owned);
  setDisposition(signal, SIG_DFL);
  raise(signal);
  changeMask(SIG_UNBLOCK, signal);
  changeMask(SIG_BLOCK, signal);
  setDisposition(signal, restoreAndStop);
  OwnedSettings& owned = rawModeSettings.owned;
  termios found{};
  if (tcgetattr(rawModeSettings.descriptor, &found) == 0) owned.saved = found;
  // Continued in the background, the process stops again here (SIGTTOU)
  // instead of making the shell's terminal raw, until it is in the
  // foreground.
  changeMask(SIG_UNBLOCK, SIGTTOU);
  owned.set = rawSettingsApplied(rawModeSettings.descriptor, owned.saved);
  errno = savedErrno;
}

void installHandler(std::size_t row) {
  const TerminalSignal& entry = signalRows()[row];
  ReplacedDisposition& disposition = replaced[row];
  // A signal the system refuses (an emulator may keep some real-time
  // signals for itself) cannot reach the process either.
  disposition.replaced = sigaction(entry.signal, nullptr, &disposition.previous) == 0 &&
                         disposition.previous.sa_handler != SIG_IGN;  // nohup, a background job
  if (!disposition.replaced) return;
  setDisposition(entry.signal,
                 entry.kind == SignalKind::kStops ? restoreAndStop : restoreAndEndBySameSignal);
}

}  // namespace

std::span<const TerminalSignal> terminalSignals() { return signalRows(); }

HeldTerminalSignals::HeldTerminalSignals() {
  const sigset_t held = signalsHeldOutsideHandlers();
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

HeldTerminalSignals::~HeldTerminalSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void installTerminalRestoringHandlers(int descriptor, const termios& saved) {
  const termios set = settingsInEffect(descriptor, rawSettings(saved));
  rawModeSettings = {descriptor, {saved, set}, signalSetOf(signalRows())};
  useHandlerStack();
  for (std::size_t row = 0; row < signalRows().size(); ++row) installHandler(row);
}

OwnedSettings removeTerminalRestoringHandlers() {
  const std::span<const TerminalSignal> rows = signalRows();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    ReplacedDisposition& disposition = replaced[row];
    if (disposition.replaced) sigaction(rows[row].signal, &disposition.previous, nullptr);
    disposition.replaced = false;
  }
  sigaltstack(&replacedStack, nullptr);
  return rawModeSettings.owned;
}

}  // namespace quorle

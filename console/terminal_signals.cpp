#include "console/terminal_signals.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <span>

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

// One row of the handled signals: the signal, and the disposition it had
// before the handlers took it over.
struct SignalRow {
  TerminalSignal entry{};
  struct sigaction replaced {};
  bool isReplaced = false;
};

// The fixed rows, then one row for each real-time signal, SIGRTMIN to
// SIGRTMAX: their default action ends the process too, and the C library
// knows their range only at run time.
constexpr std::size_t kMostRows = kFixedSignals.size() + _NSIG;
struct SignalTable {
  std::array<SignalRow, kMostRows> rows{};
  std::size_t size = 0;
};

SignalTable makeSignalTable() {
  SignalTable table;
  for (const TerminalSignal& entry : kFixedSignals) table.rows[table.size++].entry = entry;
  for (int signal = SIGRTMIN; signal <= SIGRTMAX && table.size < table.rows.size(); ++signal) {
    table.rows[table.size++].entry = TerminalSignal{signal, SignalKind::kEnds};
  }
  return table;
}

// Built on first use, in the normal flow of the program; the handlers never
// call it. Only the normal flow changes the rows, while the signals are
// held.
std::span<SignalRow> signalRows() {
  static SignalTable table = makeSignalTable();
  return std::span(table.rows).first(table.size);
}

sigset_t signalSetOf(std::span<const SignalRow> rows, bool endingOnly) {
  sigset_t set;
  sigemptyset(&set);
  for (const SignalRow& row : rows) {
    if (!endingOnly || row.entry.kind == SignalKind::kEnds) sigaddset(&set, row.entry.signal);
  }
  return set;
}

// What the handlers read. A handler may use only static storage and
// async-signal-safe calls; the normal flow of the program sets these only
// while the signals are held.
struct HandlerState {
  TerminalSignalHooks hooks{};
  sigset_t handled{};  // every signal of the table
  sigset_t ending{};   // those whose default action ends the process
};
HandlerState handlerState;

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

void setDisposition(int signal, void (*handler)(int), struct sigaction* previous = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = handlerState.handled;  // one handler at a time
  action.sa_flags = SA_RESTART | SA_ONSTACK;
  sigaction(signal, &action, previous);
}

void changeMask(int how, int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(how, &set, nullptr);
}

// The signal, raised again with its default action, ends the process as
// soon as the handler lets it through, right here, rather than on the
// handler's return. This holds for a crash too: the fault is not executed
// again.
void endBySameSignal(int signal) {
  const int savedErrno = errno;
  handlerState.hooks.beforeEnd();
  setDisposition(signal, SIG_DFL);
  raise(signal);
  changeMask(SIG_UNBLOCK, signal);
  errno = savedErrno;
}

// Stops the process by `signal`'s default action, called from a handler
// (`signal` held). The ending signals go through while it is stopped: one
// sent meanwhile is delivered, and ends the process, as soon as SIGCONT
// continues it. Afterwards `signal` has the disposition it had before. In
// an orphaned process group the kernel discards the stop and this returns
// at once.
void stopBy(int signal) {
  struct sigaction previous {};
  setDisposition(signal, SIG_DFL, &previous);
  raise(signal);
  sigset_t through = handlerState.ending;
  sigaddset(&through, signal);
  sigset_t before;
  sigprocmask(SIG_UNBLOCK, &through, &before);  // stopped here until SIGCONT
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(signal, &previous, nullptr);
}

// Continued in the background, the process stops again (as a background
// job that changes the terminal's settings does) until it is continued in
// the foreground.
void stopAndContinue(int signal) {
  const int savedErrno = errno;
  handlerState.hooks.beforeStop();
  stopBy(signal);
  while (!handlerState.hooks.afterContinue()) stopBy(SIGTTOU);
  errno = savedErrno;
}

void installHandler(SignalRow& row) {
  // A signal the system refuses (an emulator may keep some real-time
  // signals for itself) cannot reach the process either.
  row.isReplaced = sigaction(row.entry.signal, nullptr, &row.replaced) == 0 &&
                   row.replaced.sa_handler != SIG_IGN;  // nohup, a background job
  if (!row.isReplaced) return;
  setDisposition(row.entry.signal,
                 row.entry.kind == SignalKind::kStops ? stopAndContinue : endBySameSignal);
}

// Noted by the handler that CaughtBackgroundStop puts on SIGTTOU.
volatile sig_atomic_t backgroundStopCaught = 0;

void noteBackgroundStop(int /*signal*/) { backgroundStopCaught = 1; }

}  // namespace

std::vector<TerminalSignal> terminalSignals() {
  std::vector<TerminalSignal> entries;
  for (const SignalRow& row : signalRows()) entries.push_back(row.entry);
  return entries;
}

HeldTerminalSignals::HeldTerminalSignals() {
  const sigset_t held = signalSetOf(signalRows(), false);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

HeldTerminalSignals::~HeldTerminalSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

// No SA_RESTART: the interrupted change of settings must return, not be
// tried again by the kernel (which would only send SIGTTOU again).
CaughtBackgroundStop::CaughtBackgroundStop() {
  backgroundStopCaught = 0;
  struct sigaction action {};
  action.sa_handler = noteBackgroundStop;
  sigfillset(&action.sa_mask);
  sigaction(SIGTTOU, &action, &previousAction_);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTTOU);
  sigprocmask(SIG_UNBLOCK, &only, &previousMask_);
}

CaughtBackgroundStop::~CaughtBackgroundStop() {
  sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
  sigaction(SIGTTOU, &previousAction_, nullptr);
}

bool CaughtBackgroundStop::caught() const { return backgroundStopCaught != 0; }

void installTerminalSignalHandlers(const TerminalSignalHooks& hooks) {
  const std::span<SignalRow> rows = signalRows();
  handlerState = {hooks, signalSetOf(rows, false), signalSetOf(rows, true)};
  useHandlerStack();
  for (SignalRow& row : rows) installHandler(row);
}

void removeTerminalSignalHandlers() {
  for (SignalRow& row : signalRows()) {
    if (row.isReplaced) sigaction(row.entry.signal, &row.replaced, nullptr);
    row.isReplaced = false;
  }
  sigaltstack(&replacedStack, nullptr);
}

}  // namespace quorle

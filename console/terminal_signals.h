#pragma once

#include <csignal>
#include <vector>

/// The signals that end or stop the process from outside while the terminal
/// is in raw mode. The keyboard sends none in raw mode, but `kill`,
/// `timeout`, a closed session or a crash do; without a handler the process
/// would end with the terminal still raw (no echo, no line editing). This
/// module knows what the signals do to the process; what is done to the
/// terminal meanwhile it asks of the terminal's owner (console/raw_mode)
/// through TerminalSignalHooks.
namespace quorle {

/// What a signal's default action does to the process.
enum class SignalKind {
  kEnds,   // ends it (with or without a core dump; crashes included)
  kStops,  // stops it until SIGCONT
};

struct TerminalSignal {
  int signal;
  SignalKind kind;
};

/// Every signal the handlers take care of, one row each: the fixed ones,
/// then the real-time ones (SIGRTMIN to SIGRTMAX, known at run time).
std::vector<TerminalSignal> terminalSignals();

/// What the handlers ask of the terminal's owner. Each runs in a signal
/// handler: async-signal-safe calls and static storage only.
struct TerminalSignalHooks {
  /// The process is about to end by a signal.
  void (*beforeEnd)();
  /// The process is about to stop.
  void (*beforeStop)();
  /// The process has been continued: true when it may go on, false when it
  /// is outside the terminal's foreground job and is to stop again (as a
  /// job continued in the background does that changes the terminal's
  /// settings), until it is continued in the foreground.
  bool (*afterContinue)();
};

/// Holds back (blocks) every signal of terminalSignals() while it lives, so
/// that the terminal's settings and the handlers change together; what
/// arrived meanwhile is delivered when it goes. With SIGTTOU held, the
/// kernel lets a process outside the terminal's foreground job change the
/// terminal's settings: only putting settings back is done so.
class HeldTerminalSignals {
 public:
  HeldTerminalSignals();
  ~HeldTerminalSignals();
  HeldTerminalSignals(const HeldTerminalSignals&) = delete;
  HeldTerminalSignals& operator=(const HeldTerminalSignals&) = delete;

 private:
  sigset_t previous_{};
};

/// While it lives, SIGTTOU is neither held nor able to stop the process: it
/// is caught and noted. A change of the terminal's settings made from
/// outside its foreground job then fails with EINTR and caught() tells,
/// instead of stopping the process with the other signals held.
/// Async-signal-safe; not nested.
class CaughtBackgroundStop {
 public:
  CaughtBackgroundStop();
  ~CaughtBackgroundStop();
  CaughtBackgroundStop(const CaughtBackgroundStop&) = delete;
  CaughtBackgroundStop& operator=(const CaughtBackgroundStop&) = delete;

  /// Whether SIGTTOU arrived since this began.
  bool caught() const;

 private:
  struct sigaction previousAction_ {};
  sigset_t previousMask_{};
};

/// From now until removeTerminalSignalHandlers: a signal that ends the
/// process calls hooks.beforeEnd and then ends the process by the same
/// signal (its default action); a signal that stops it calls
/// hooks.beforeStop, stops the process and, once SIGCONT continues it,
/// calls hooks.afterContinue (stopping again, by SIGTTOU, while that asks
/// for it). While the process is stopped, the ending signals are not held:
/// one sent meanwhile ends the process as soon as it is continued. A signal
/// that is ignored now stays ignored. The handlers run on a stack of their
/// own (a stack overflow still reaches beforeEnd). Called with the signals
/// held.
void installTerminalSignalHandlers(const TerminalSignalHooks& hooks);

/// Puts back the dispositions and the signal stack that the handlers
/// replaced. Called with the signals held.
void removeTerminalSignalHandlers();

}  // namespace quorle

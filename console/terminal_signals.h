#pragma once

#include <termios.h>

#include <csignal>
#include <span>

#include "console/owned_settings.h"

/// The signals that end or stop the process from outside while the terminal
/// is in raw mode. The keyboard sends none in raw mode, but `kill`,
/// `timeout`, a closed session or a crash do; without a handler the process
/// would end with the terminal still raw (no echo, no line editing).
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
std::span<const TerminalSignal> terminalSignals();

/// Holds back (blocks) every signal of terminalSignals() but SIGTTOU while
/// it lives, so that the terminal's settings and the handlers change
/// together; what arrived meanwhile is delivered when it goes. SIGTTOU stays
/// free so that a process in the background stops rather than change the
/// terminal's settings.
class HeldTerminalSignals {
 public:
  HeldTerminalSignals();
  ~HeldTerminalSignals();
  HeldTerminalSignals(const HeldTerminalSignals&) = delete;
  HeldTerminalSignals& operator=(const HeldTerminalSignals&) = delete;

 private:
  sigset_t previous_{};
};

/// From now until removeTerminalRestoringHandlers: a signal that ends the
/// process puts `saved` back on the terminal at `descriptor` and then ends
/// the process by the same signal (its default action); a signal that stops
/// it puts `saved` back before the process stops and, when SIGCONT continues
/// it, reads the terminal's settings again (a `stty` made meanwhile is kept
/// as the new saved settings) and switches them to raw mode. Either puts
/// `saved` back only while the terminal still has the raw settings this
/// process set (putBackIfUnchanged). A signal that is ignored now stays
/// ignored. The handlers run on a stack of their own (a stack overflow
/// still restores). Called with the signals held and the raw form of
/// `saved` in effect.
void installTerminalRestoringHandlers(int descriptor, const termios& saved);

/// Puts back the dispositions and the signal stack that the handlers
/// replaced and returns what to put back on the terminal: the settings given
/// to installTerminalRestoringHandlers (or found after a stop), and the raw
/// ones in effect since. Called with the signals held.
OwnedSettings removeTerminalRestoringHandlers();

}  // namespace quorle

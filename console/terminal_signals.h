#pragma once

#include <termios.h>

#include <csignal>

/// The signals that end or stop the process from outside while the terminal
/// is in raw mode. The keyboard sends none in raw mode, but `kill`,
/// `timeout` or a closed session do; without a handler the process would
/// end with the terminal still raw (no echo, no line editing).
namespace quorle {

/// Holds back (blocks) SIGTERM, SIGHUP, SIGINT, SIGQUIT and SIGTSTP while it
/// lives, so that the terminal's settings and the handlers change together;
/// what arrived meanwhile is delivered when it goes.
class HeldTerminalSignals {
 public:
  HeldTerminalSignals();
  ~HeldTerminalSignals();
  HeldTerminalSignals(const HeldTerminalSignals&) = delete;
  HeldTerminalSignals& operator=(const HeldTerminalSignals&) = delete;

 private:
  sigset_t previous_{};
};

/// From now until removeTerminalRestoringHandlers: SIGTERM, SIGHUP, SIGINT
/// and SIGQUIT put `saved` back on the terminal at `descriptor` and then end
/// the process by the same signal (its default action); SIGTSTP puts `saved`
/// back before the process stops and `raw` again when SIGCONT continues it.
/// A signal that is ignored now stays ignored. Called with the signals held
/// and `raw` in effect.
void installTerminalRestoringHandlers(int descriptor, const termios& saved, const termios& raw);

/// Puts back the dispositions that the handlers replaced. Called with the
/// signals held, once the saved settings are back.
void removeTerminalRestoringHandlers();

}  // namespace quorle

/*
 * Tries a signal by blocking it, then puts the caller's mask back.
 */
#include "testing/signal_support.h"

#include <csignal>

namespace quorle::testing {

bool systemCarriesSignal(int signal) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigset_t previous;
  if (sigprocmask(SIG_BLOCK, &only, &previous) != 0) return false;
  sigset_t held;
  // A null new set only reads back the mask in force.
  sigprocmask(SIG_BLOCK, nullptr, &held);
  const bool carried = sigismember(&held, signal) == 1;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return carried;
}

}  // namespace quorle::testing

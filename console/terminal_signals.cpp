#include "console/terminal_signals.h"

#include <unistd.h>

#include <array>
#include <cerrno>

namespace quorle {
namespace {

constexpr std::array kHandledSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP};

// What the handlers read, written before they are installed. A handler may
// use only static storage and async-signal-safe calls.
struct RawModeSettings {
  int descriptor = -1;
  termios saved{};
  termios raw{};
};
RawModeSettings rawModeSettings;

// The dispositions found when the handlers were installed; only the normal
// flow of the program reads and writes them.
struct ReplacedDisposition {
  struct sigaction previous {};
  bool replaced = false;
};
std::array<ReplacedDisposition, kHandledSignals.size()> replaced;

sigset_t handledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kHandledSignals) sigaddset(&set, signal);
  return set;
}

void setDisposition(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = handledSignals();  // one handler at a time
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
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

// SIGTERM, SIGHUP, SIGINT, SIGQUIT: the signal, raised again with its
// default action, ends the process as soon as the handler lets it through,
// right here, rather than on the handler's return.
void restoreAndEndBySameSignal(int signal) {
  const int savedErrno = errno;
  applySettings(rawModeSettings.saved);
  setDisposition(signal, SIG_DFL);
  raise(signal);
  changeMask(SIG_UNBLOCK, signal);
  errno = savedErrno;
}

// SIGTSTP: the default action stops the process inside changeMask; SIGCONT
// lets it go on from there, in raw mode again. In an orphaned process group
// the kernel discards the stop and the run simply goes on.
void restoreAndStop(int signal) {
  const int savedErrno = errno;
  applySettings(rawModeSettings.saved);
  setDisposition(signal, SIG_DFL);
  raise(signal);
  changeMask(SIG_UNBLOCK, signal);
  changeMask(SIG_BLOCK, signal);
  setDisposition(signal, restoreAndStop);
  applySettings(rawModeSettings.raw);
  errno = savedErrno;
}

void installHandler(std::size_t index) {
  const int signal = kHandledSignals[index];
  ReplacedDisposition& entry = replaced[index];
  sigaction(signal, nullptr, &entry.previous);
  entry.replaced = entry.previous.sa_handler != SIG_IGN;  // nohup, a background job
  if (!entry.replaced) return;
  setDisposition(signal, signal == SIGTSTP ? restoreAndStop : restoreAndEndBySameSignal);
}

}  // namespace

HeldTerminalSignals::HeldTerminalSignals() {
  const sigset_t held = handledSignals();
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

HeldTerminalSignals::~HeldTerminalSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void installTerminalRestoringHandlers(int descriptor, const termios& saved, const termios& raw) {
  rawModeSettings = {descriptor, saved, raw};
  for (std::size_t index = 0; index < kHandledSignals.size(); ++index) installHandler(index);
}

void removeTerminalRestoringHandlers() {
  for (std::size_t index = 0; index < kHandledSignals.size(); ++index) {
    ReplacedDisposition& entry = replaced[index];
    if (entry.replaced) sigaction(kHandledSignals[index], &entry.previous, nullptr);
    entry.replaced = false;
  }
}

}  // namespace quorle

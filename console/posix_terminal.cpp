#include "console/posix_terminal.h"

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "console/locale_charset.h"
#include "console/raw_mode.h"
#include "console/wait_deadline.h"
#include "io/write_all.h"

namespace quorle {
namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;

}  // namespace

PosixTerminal::PosixTerminal() = default;

// The owner of the changed settings puts them back on every path.
PosixTerminal::~PosixTerminal() { restoreMode(); }

bool PosixTerminal::outputIsTerminal() { return isatty(kOutput) == 1; }

bool PosixTerminal::inputIsTerminal() { return isatty(kInput) == 1; }

bool PosixTerminal::inputIsOtherSessionsTerminal() {
  return inputIsTerminal() && standingOn(kInput) == TerminalStanding::kOtherSession;
}

std::optional<WindowSize> PosixTerminal::windowSize() {
  winsize size{};
  if (ioctl(kOutput, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return WindowSize{size.ws_col, size.ws_row};
}

TerminalCharset PosixTerminal::textCharset() { return localeCharset(); }

// The terminal on standard output is the one made raw and put back: the
// console's text goes there, and standard input may be another.
bool PosixTerminal::enterRawMode() { return startRawMode(kOutput); }

void PosixTerminal::restoreMode() { stopRawMode(); }

// A job in the background that waits without limit reads at once: the
// kernel stops it there (SIGTTIN), as any reader in the background, until
// it is brought to the foreground, instead of waiting unseen while the
// shell reads what the person types.
bool PosixTerminal::waitForInput(int milliseconds) {
  if (milliseconds < 0 && inputIsTerminal() &&
      standingOn(kInput) == TerminalStanding::kBackground) {
    return true;
  }
  const WaitDeadline deadline(milliseconds);
  for (;;) {
    pollfd input{kInput, POLLIN, 0};
    const int ready = poll(&input, 1, deadline.millisecondsLeft());
    if (ready > 0) return true;  // a byte, the end of input or an error: read returns
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // let the read report the failure
  }
}

// A terminal may have other readers beside this run, which take the byte a
// wait announced: it is read without blocking. A pipe or a file is read as
// it is (a non-blocking one says "nothing yet" too).
std::int64_t PosixTerminal::readInput(char* buffer, std::size_t size) {
  if (!inputIsTerminal_) inputIsTerminal_ = inputIsTerminal();
  if (*inputIsTerminal_) {
    const std::int64_t count = terminalReads_.read(buffer, size);
    return count == TerminalReads::kNothingNow ? kTryAgain : count;
  }
  for (;;) {
    const ssize_t count = read(kInput, buffer, size);
    if (count >= 0) return count;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return kTryAgain;
    if (errno != EINTR) return -1;
  }
}

std::string PosixTerminal::getOutCharacters() {
  termios settings{};
  if (!readTerminalSettings(kInput, settings)) return {};
  std::string characters;
  for (const int key : {VINTR, VQUIT, VSUSP, VEOF}) {
    const cc_t character = settings.c_cc[key];
    if (character != _POSIX_VDISABLE) characters += static_cast<char>(character);
  }
  return characters;
}

// The console has nowhere to report a failed write: it is dropped.
void PosixTerminal::writeOutput(std::string_view bytes) { writeAll(kOutput, bytes); }

void PosixTerminal::writeOutputAroundRepeated(std::string_view lead, std::string_view block,
                                              std::uint64_t times, std::string_view tail) {
  writeRepeated(kOutput, lead, block, times, tail);
}

}  // namespace quorle

#include "console/posix_terminal.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "console/locale_charset.h"
#include "console/owned_settings.h"
#include "console/raw_settings.h"
#include "console/terminal_signals.h"
#include "io/write_all.h"

namespace quorle {
namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;

int remainingMilliseconds(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

PosixTerminal::PosixTerminal() = default;

// The owner of the changed settings puts them back on every path.
PosixTerminal::~PosixTerminal() { restoreMode(); }

bool PosixTerminal::outputIsTerminal() { return isatty(kOutput) == 1; }

bool PosixTerminal::inputIsTerminal() { return isatty(kInput) == 1; }

std::optional<WindowSize> PosixTerminal::windowSize() {
  winsize size{};
  if (ioctl(kOutput, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return WindowSize{size.ws_col, size.ws_row};
}

TerminalCharset PosixTerminal::textCharset() { return localeCharset(); }

// While the raw settings are in effect, a signal that ends or stops the
// process puts the saved ones back first.
bool PosixTerminal::enterRawMode() {
  if (rawInEffect_) return true;
  termios saved{};
  if (tcgetattr(kOutput, &saved) != 0) return false;
  const termios raw = rawSettings(saved);
  const HeldTerminalSignals held;
  rawInEffect_ = tcsetattr(kOutput, TCSANOW, &raw) == 0;
  if (rawInEffect_) installTerminalRestoringHandlers(kOutput, saved);
  return rawInEffect_;
}

// The settings put back are the ones saved at the start, or those found
// when the run was last continued after a stop; only while the terminal
// still has the raw settings this run set (another run on the same terminal
// may have put its own back since).
void PosixTerminal::restoreMode() {
  if (!rawInEffect_) return;
  rawInEffect_ = false;
  // Wait until the output has gone out under the raw settings it was made
  // for; a signal may still end the run meanwhile.
  while (tcdrain(kOutput) != 0 && errno == EINTR) {
  }
  const HeldTerminalSignals held;
  putBackIfUnchanged(kOutput, removeTerminalRestoringHandlers());
}

bool PosixTerminal::waitForInput(int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    pollfd input{kInput, POLLIN, 0};
    const int timeout = milliseconds < 0 ? -1 : remainingMilliseconds(deadline);
    const int ready = poll(&input, 1, timeout);
    if (ready > 0) return true;  // a byte, the end of input or an error: read returns
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // let the read report the failure
  }
}

std::int64_t PosixTerminal::readInput(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = read(kInput, buffer, size);
    if (count >= 0) return count;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return kTryAgain;
    if (errno != EINTR) return -1;
  }
}

std::string PosixTerminal::getOutCharacters() {
  termios settings{};
  if (tcgetattr(kInput, &settings) != 0) return {};
  std::string characters;
  for (const int key : {VINTR, VQUIT, VSUSP, VEOF}) {
    const cc_t character = settings.c_cc[key];
    if (character != _POSIX_VDISABLE) characters += static_cast<char>(character);
  }
  return characters;
}

// The console has nowhere to report a failed write: it is dropped.
void PosixTerminal::writeOutput(std::string_view bytes) { writeAll(kOutput, bytes); }

void PosixTerminal::writeOutputRepeated(std::string_view block, std::uint64_t times) {
  writeRepeated(kOutput, block, times);
}

void PosixTerminal::writeOutputThenRepeated(std::string_view lead, std::string_view block,
                                            std::uint64_t times) {
  writeRepeated(kOutput, lead, block, times);
}

}  // namespace quorle

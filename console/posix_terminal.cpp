#include "console/posix_terminal.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "console/terminal_signals.h"
#include "io/write_all.h"

namespace quorle {
namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;

// No echo, no line editing, no keyboard signals (the interrupt key arrives
// as byte 3), no extended input processing, no input translation (CR stays
// CR), no output post-processing (LF alone does not return the carriage),
// 8-bit characters; a read returns as soon as one byte is there.
termios rawSettings(termios settings) {
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                             ICRNL | IXON | IUCLC);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  settings.c_cflag |= CS8;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

int remainingMilliseconds(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

// The settings found on the terminal of standard output, and whether they
// are still to be put back.
struct PosixTerminal::SavedSettings {
  termios settings{};
  bool changed = false;
};

PosixTerminal::PosixTerminal() : saved_(std::make_unique<SavedSettings>()) {}

// The owner of the changed settings puts them back on every path.
PosixTerminal::~PosixTerminal() { restoreMode(); }

bool PosixTerminal::outputIsTerminal() { return isatty(kOutput) == 1; }

bool PosixTerminal::inputIsTerminal() { return isatty(kInput) == 1; }

std::optional<WindowSize> PosixTerminal::windowSize() {
  winsize size{};
  if (ioctl(kOutput, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return WindowSize{size.ws_col, size.ws_row};
}

// While the raw settings are in effect, a signal that ends or stops the
// process puts the saved ones back first.
bool PosixTerminal::enterRawMode() {
  if (saved_->changed) return true;
  if (tcgetattr(kOutput, &saved_->settings) != 0) return false;
  const termios raw = rawSettings(saved_->settings);
  const HeldTerminalSignals held;
  saved_->changed = tcsetattr(kOutput, TCSANOW, &raw) == 0;
  if (saved_->changed) installTerminalRestoringHandlers(kOutput, saved_->settings, raw);
  return saved_->changed;
}

void PosixTerminal::restoreMode() {
  if (!saved_->changed) return;
  saved_->changed = false;
  // Wait until the output has gone out under the raw settings it was made
  // for; a signal may still end the run meanwhile.
  while (tcdrain(kOutput) != 0 && errno == EINTR) {
  }
  const HeldTerminalSignals held;
  tcsetattr(kOutput, TCSANOW, &saved_->settings);
  removeTerminalRestoringHandlers();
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
    if (count >= 0 || errno != EINTR) return count;
  }
}

// The console has nowhere to report a failed write: it is dropped.
void PosixTerminal::writeOutput(std::string_view bytes) { writeAll(kOutput, bytes); }

void PosixTerminal::writeOutputRepeated(std::string_view block, std::uint64_t times) {
  writeRepeated(kOutput, block, times);
}

}  // namespace quorle

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/control_bytes.h"

/// The thin platform layer under the console: standard input and output and
/// their terminal settings. PosixTerminal implements it with termios; tests
/// use a scripted fake.
namespace quorle {

struct WindowSize {
  int columns = 0;
  int rows = 0;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual bool outputIsTerminal() = 0;
  virtual bool inputIsTerminal() = 0;
  /// Whether standard input is a terminal that is not this process's
  /// controlling terminal: another session's, whose own programs (a shell)
  /// read what is typed there.
  virtual bool inputIsOtherSessionsTerminal() { return false; }
  /// The window size of the terminal on standard output, when it can be read.
  virtual std::optional<WindowSize> windowSize() = 0;
  /// How the terminal reads the bytes from 0x80 up, by the locale's
  /// character set.
  virtual TerminalCharset textCharset() = 0;
  /// Switches the terminal to raw mode, unless this process is outside the
  /// terminal's foreground job or the settings cannot be changed; true when
  /// the terminal is in raw mode now (switched, or found so).
  virtual bool enterRawMode() = 0;
  /// Puts back the settings enterRawMode changed, unless the terminal's
  /// settings have changed since this process made them raw; nothing when
  /// it changed none.
  virtual void restoreMode() = 0;
  /// Waits up to `milliseconds` (negative: without limit) for standard input
  /// to have a byte or reach its end; true when a read will not block.
  virtual bool waitForInput(int milliseconds) = 0;
  /// Reads up to `size` bytes from standard input: how many came, 0 at the
  /// end of input, kTryAgain when a non-blocking standard input has nothing
  /// yet (wait, then read again), -1 on a failure.
  virtual std::int64_t readInput(char* buffer, std::size_t size) = 0;
  static constexpr std::int64_t kTryAgain = -2;
  /// The characters that standard input's terminal takes for its interrupt,
  /// quit, suspend and end-of-file keys, as they are set now (those switched
  /// off left out); empty when standard input is no terminal.
  virtual std::string getOutCharacters() { return {}; }
  /// Writes all bytes to standard output; failures are ignored.
  virtual void writeOutput(std::string_view bytes) = 0;
  /// Writes `lead`, then `block` `times` times, then `tail`; failures are
  /// ignored. A terminal that can hand the kernel all of it at once
  /// overrides this loop.
  virtual void writeOutputAroundRepeated(std::string_view lead, std::string_view block,
                                         std::uint64_t times, std::string_view tail) {
    if (!lead.empty()) writeOutput(lead);
    for (; times > 0; --times) writeOutput(block);
    if (!tail.empty()) writeOutput(tail);
  }
};

}  // namespace quorle

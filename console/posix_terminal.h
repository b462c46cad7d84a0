#pragma once

#include <optional>

#include "console/terminal.h"
#include "console/terminal_reads.h"

namespace quorle {

/// Terminal on the process's standard input (descriptor 0) and standard
/// output (descriptor 1), through termios, poll and ioctl.
class PosixTerminal final : public Terminal {
 public:
  PosixTerminal();
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool outputIsTerminal() override;
  bool inputIsTerminal() override;
  bool inputIsOtherSessionsTerminal() override;
  std::optional<WindowSize> windowSize() override;
  TerminalCharset textCharset() override;
  bool enterRawMode() override;
  void restoreMode() override;
  bool waitForInput(int milliseconds) override;
  std::int64_t readInput(char* buffer, std::size_t size) override;
  std::string getOutCharacters() override;
  void writeOutput(std::string_view bytes) override;
  /// One writev for the lead, the copies and the tail.
  void writeOutputAroundRepeated(std::string_view lead, std::string_view block, std::uint64_t times,
                                 std::string_view tail) override;

 private:
  std::optional<bool> inputIsTerminal_;
  TerminalReads terminalReads_{0};
};

}  // namespace quorle

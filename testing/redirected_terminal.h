#pragma once

#include <string>

#include "console/terminal.h"

namespace quorle::testing {

/// A test double for the console: standard input and output both redirected: no terminal to set up,
/// no key waiting (end of input), and everything written is kept for inspection.
class RedirectedTerminal : public Terminal {
 public:
  bool outputIsTerminal() override { return false; }
  bool inputIsTerminal() override { return false; }
  std::optional<WindowSize> windowSize() override { return std::nullopt; }
  TerminalCharset textCharset() override { return TerminalCharset::eightBit; }
  bool enterRawMode() override { return false; }
  void restoreMode() override {}
  bool waitForInput(int /*milliseconds*/) override { return true; }
  std::int64_t readInput(char* /*buffer*/, std::size_t /*size*/) override { return 0; }
  void writeOutput(std::string_view bytes) override { written.append(bytes); }

  std::string written;
};

}  // namespace quorle::testing

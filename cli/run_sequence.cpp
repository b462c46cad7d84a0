#include "cli/run_sequence.h"

#include "cli/command_line.h"

namespace quorle {

RunOutcome RunSequence(std::span<const std::string> arguments, ConsoleServices& console) {
  const std::optional<CommandLine> commandLine = parseCommandLine(arguments, console);
  if (!commandLine) return {};
  return {};
}

}  // namespace quorle

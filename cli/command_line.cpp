/*
 * Fills the options in argument order, so a later switch can override an earlier one, and drops
 * everything gathered at the first unknown switch.
 */
#include "cli/command_line.h"

#include "cli/switch_table.h"
#include "cli/usage_text.h"

namespace quorle {

std::optional<CommandLine> parseCommandLine(std::span<const std::string> arguments,
                                            ConsoleServices& console) {
  if (arguments.size() < kArgumentsOfARun) {
    printUsage(console);
    return std::nullopt;
  }
  CommandLine commandLine{arguments[0], arguments[1], {}};
  // Paths are never tried as switches: matching starts at index 2.
  for (const std::string& argument : arguments.subspan(2)) {
    if (!applySwitch(argument, commandLine.options)) {
      console.writeLine("Unknown switch command [" + argument + "]. Aborting...");
      return std::nullopt;
    }
  }
  return commandLine;
}

}  // namespace quorle

/*
 * Runs the tool's sequence, or just its command line parsing, against a console built on a given
 * or a temporary terminal.
 */
#include "testing/in_process_run.h"

#include "console/console_services.h"
#include "testing/redirected_terminal.h"

namespace quorle::testing {

RunOutcome runInProcess(const std::vector<std::string>& arguments, Terminal& terminal,
                        FileSystem& files, const PassTuning& tuning) {
  ConsoleServices console(terminal);
  console.consoleStart();
  RunOutcome outcome = RunSequence(arguments, console, files, tuning);
  console.consoleStop();
  return outcome;
}

ParsedInProcess parseInProcess(const std::vector<std::string>& arguments) {
  RedirectedTerminal terminal;
  ParsedInProcess parsed;
  {
    ConsoleServices console(terminal);
    console.consoleStart();
    parsed.commandLine = parseCommandLine(arguments, console);
  }
  // Copied once the inner block has destroyed the console, so it can write nothing more after the
  // copy.
  parsed.console = terminal.written;
  return parsed;
}

}  // namespace quorle::testing

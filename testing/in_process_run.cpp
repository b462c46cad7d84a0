#include "testing/in_process_run.h"

#include "console/console_services.h"

namespace quorle::testing {

RunOutcome runInProcess(const std::vector<std::string>& arguments, Terminal& terminal,
                        FileSystem& files) {
  ConsoleServices console(terminal);
  console.consoleStart();
  RunOutcome outcome = RunSequence(arguments, console, files);
  console.consoleStop();
  return outcome;
}

}  // namespace quorle::testing

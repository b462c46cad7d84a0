#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/run_sequence.h"
#include "console/terminal.h"
#include "convert/file_system.h"

/// The tool's run inside the test process, as the entry point makes it: the
/// console started on `terminal`, the run over `files`, the console stopped.
namespace quorle::testing {

/// `arguments` follow the program name. What the console wrote is on the
/// terminal afterwards.
RunOutcome runInProcess(const std::vector<std::string>& arguments, Terminal& terminal,
                        FileSystem& files, const PassTuning& tuning = {});

/// The command line read as the run reads it, on a console whose standard
/// input and output are redirected: the command line, or nothing when the
/// reading ended the run, and what the console wrote.
struct ParsedInProcess {
  std::optional<CommandLine> commandLine;
  std::string console;
};
ParsedInProcess parseInProcess(const std::vector<std::string>& arguments);

}  // namespace quorle::testing

#pragma once

#include <string>
#include <vector>

#include "cli/run_sequence.h"
#include "console/terminal.h"
#include "convert/file_system.h"

/// The tool's run inside the test process, as the entry point makes it: the
/// console started on `terminal`, the run over `files`, the console stopped.
namespace quorle::testing {

/// `arguments` follow the program name. What the console wrote is on the
/// terminal afterwards.
RunOutcome runInProcess(const std::vector<std::string>& arguments, Terminal& terminal,
                        FileSystem& files);

}  // namespace quorle::testing

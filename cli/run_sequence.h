#pragma once

#include <optional>
#include <span>
#include <string>

#include "cli/failure_report.h"
#include "console/console_services.h"
#include "convert/file_system.h"
#include "convert/pass_tuning.h"

namespace quorle {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailure = 217;

/// How a run ended: its exit status and, for a failure, the report that the
/// entry point writes to standard error once the terminal is restored.
struct RunOutcome {
  int exitStatus = kExitDone;
  std::optional<FailureReport> report;
};

/// The tool's run: reads the command line (the arguments after the program
/// name), judges the request, asks before overwriting, converts. Every file
/// is reached through `files`; `tuning` sets the block size of the probes
/// and the pass. Memory that cannot be had ends the run with an
/// EOutOfMemory report, never an abort.
RunOutcome RunSequence(std::span<const std::string> arguments, ConsoleServices& console,
                       FileSystem& files, const PassTuning& tuning = {});

}  // namespace quorle

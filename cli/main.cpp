/*
 * Prepares the process, runs the tool once and turns its outcome into an exit status and, on
 * failure, a report on standard error. Descriptors are filled before anything else can open a
 * file, and the console lives in an inner scope so that it ends before the report is written.
 */
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/failure_report.h"
#include "cli/process_platform.h"
#include "cli/run_sequence.h"
#include "cli/startup_memory.h"
#include "console/console_services.h"
#include "console/posix_terminal.h"
#include "convert/posix_files.h"

namespace {

int runTool(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);

  quorle::PosixTerminal terminal;
  quorle::PosixFileSystem files;
  quorle::RunOutcome outcome;
  {
    quorle::ConsoleServices console(terminal);
    console.consoleStart();
    outcome = quorle::RunSequence(arguments, console, files);
  }  // the console stops here: the terminal is back before any report
  if (outcome.report) {
    const auto destination = quorle::standardErrorIsTerminal()
                                 ? quorle::ReportDestination::terminal
                                 : quorle::ReportDestination::fileOrPipe;
    quorle::writeStandardError(
        quorle::formatFailureReport(*outcome.report, destination, terminal.textCharset()));
  }
  return outcome.exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  quorle::reopenClosedStandardDescriptors();
  quorle::ignoreWriteFailureSignals();
  // Checked before the argument strings are copied; the fixed text is used because formatting a
  // report needs memory.
  if (!quorle::heapHasRoomAtStart()) {
    quorle::writeStandardError(quorle::kOutOfMemoryReportText);
    return quorle::kExitFailure;
  }
  // RunSequence turns its own std::bad_alloc into an outcome; this covers the argument copy, the
  // console's start and the report's formatting.
  try {
    return runTool(argc, argv);
  } catch (const std::bad_alloc&) {
    // The console, if it was started, has been stopped on the way out.
    quorle::writeStandardError(quorle::kOutOfMemoryReportText);
    return quorle::kExitFailure;
  }
}

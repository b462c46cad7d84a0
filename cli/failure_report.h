#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/control_bytes.h"

namespace quorle {

/// A failure that ends the run with status 217 and a four-line report on
/// standard error. `site` identifies the failing point and is printed as 16
/// upper-case hexadecimal digits, so that each report is reproducible.
struct FailureReport {
  std::uint64_t site = 0;
  std::string className;  ///< e.g. "EFOpenError"
  std::string message;    ///< e.g. Unable to open file "in.ans"
};

/// Where the report goes. On a terminal the control codes of the message (a
/// path may hold any byte) show as '?', by the terminal's character set
/// (withControlBytesShown); a file or pipe gets the path exactly as it was
/// given, for callers that read it.
enum class ReportDestination { fileOrPipe, terminal };

/// Memory that could not be had, the run's or the tool's.
FailureReport outOfMemoryReport();

/// outOfMemoryReport() as formatFailureReport writes it, as fixed text for
/// where formatting it would need memory.
inline constexpr std::string_view kOutOfMemoryReportText =
    "An unhandled exception occurred at $000000000042A0B8:\n"
    "EOutOfMemory: Out of memory\n"
    "  $000000000042A0B8\n"
    "\n";

/// The four report lines, each ended by LF.
std::string formatFailureReport(const FailureReport& report,
                                ReportDestination destination = ReportDestination::fileOrPipe,
                                TerminalCharset charset = TerminalCharset::eightBit);

}  // namespace quorle

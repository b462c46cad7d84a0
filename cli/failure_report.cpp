/*
 * Lays out the report that ends a failed run; the destination and character set affect only the
 * message, while site and class name are written alike everywhere.
 */
#include "cli/failure_report.h"

#include <cstdio>

#include "text/control_bytes.h"

namespace quorle {

// The same values stand in kOutOfMemoryReportText; change both together.
FailureReport outOfMemoryReport() { return {0x000000000042A0B8, "EOutOfMemory", "Out of memory"}; }

std::string formatFailureReport(const FailureReport& report, ReportDestination destination,
                                TerminalCharset charset) {
  // Sixteen digits and the terminating null.
  char site[17];
  std::snprintf(site, sizeof site, "%016llX", static_cast<unsigned long long>(report.site));
  std::string text = "An unhandled exception occurred at $";
  text += site;
  text += ":\n";
  const std::string message = destination == ReportDestination::terminal
                                  ? withControlBytesShown(report.message, charset)
                                  : report.message;
  text += report.className + ": " + message + "\n";
  text += "  $";
  text += site;
  text += "\n\n";
  return text;
}

}  // namespace quorle

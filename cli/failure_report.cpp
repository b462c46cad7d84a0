#include "cli/failure_report.h"

#include <cstdio>

namespace quorle {

std::string formatFailureReport(const FailureReport& report) {
  char site[17];
  std::snprintf(site, sizeof site, "%016llX", static_cast<unsigned long long>(report.site));
  std::string text = "An unhandled exception occurred at $";
  text += site;
  text += ":\n";
  text += report.className + ": " + report.message + "\n";
  text += "  $";
  text += site;
  text += "\n\n";
  return text;
}

}  // namespace quorle

#pragma once

#include <string_view>

#include "console/console_services.h"

namespace quorle {

/// The usage text, every line ended by '\n', in output order.
extern const std::string_view kUsageText;

/// Prints the usage text line by line; the process is then to end with
/// status 0.
void printUsage(ConsoleServices& console);

}  // namespace quorle

#pragma once

#include <optional>
#include <span>
#include <string>

#include "console/console_services.h"
#include "convert/conversion_options.h"

namespace quorle {

/// A command line that names both paths and holds only known switches.
struct CommandLine {
  std::string inputPath;
  std::string outputPath;
  ConversionOptions options;
};

/// The fewest arguments a run takes: the input path, the output path and
/// one switch; the input path comes first.
inline constexpr std::size_t kArgumentsOfARun = 3;

/// Reads the arguments that follow the program name: the input path, the
/// output path and at least one switch. Prints the usage text when there
/// are fewer than three, or the unknown-switch line for the first argument
/// that matches no switch; either way nothing is returned and the process is
/// to end with status 0.
std::optional<CommandLine> parseCommandLine(std::span<const std::string> arguments,
                                            ConsoleServices& console);

}  // namespace quorle

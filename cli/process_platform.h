#pragma once

#include <string_view>

/// Process-wide platform set-up for the entry point.
namespace quorle {

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
/// files opened later never take the place of a standard stream.
void reopenClosedStandardDescriptors();

/// Ignores SIGPIPE: a console write to a closed pipe then fails quietly
/// instead of killing the process in the middle of a conversion.
void ignoreBrokenPipes();

/// True when standard error is a terminal.
bool standardErrorIsTerminal();

/// Writes the bytes to standard error, ignoring failures.
void writeStandardError(std::string_view bytes);

}  // namespace quorle

#pragma once

#include <string_view>

/// Process-wide platform set-up for the entry point.
namespace quorle {

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
/// files opened later never take the place of a standard stream.
void reopenClosedStandardDescriptors();

/// Ignores SIGPIPE and SIGXFSZ, the signals a failing write raises: a
/// console write to a closed pipe then fails quietly, and an output write
/// beyond the file-size limit (RLIMIT_FSIZE) fails with EFBIG and is
/// reported, instead of killing the process in the middle of a conversion
/// with the terminal still raw.
void ignoreWriteFailureSignals();

/// True when standard error is a terminal.
bool standardErrorIsTerminal();

/// Writes the bytes to standard error, ignoring failures.
void writeStandardError(std::string_view bytes);

}  // namespace quorle

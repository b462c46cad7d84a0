#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_descriptor.h"

/// Pieces shared by the pipe and the pseudo-terminal runners.
namespace quorle::testing::detail {

using Clock = std::chrono::steady_clock;

struct ChildExit {
  int exitStatus = -1;
  int termSignal = 0;
};

/// In the child: puts the signal state back to the defaults a shell would
/// give, changes to `directory` (unless empty) and executes `command`, the
/// first word looked up in PATH. Never returns; exit status 127 on failure.
[[noreturn]] void executeInChild(const std::vector<std::string>& command,
                                 const std::string& directory);

/// Waits for the child to end; kills it (SIGKILL) once `deadline` passes.
ChildExit waitForChild(pid_t child, Clock::time_point deadline);

/// A pipe whose two ends are closed on exec.
struct Pipe {
  FileDescriptor readEnd;
  FileDescriptor writeEnd;
};
Pipe makePipe();

void setNonBlocking(const FileDescriptor& descriptor);

/// Reads once from a non-blocking descriptor (up to 64 KiB) and appends
/// what came to `sink`; false once the descriptor reached its end or failed
/// (the caller closes it).
bool readAvailable(const FileDescriptor& descriptor, std::string& sink);

/// Reads a blocking descriptor until its end (or a failure).
std::string readToEnd(const FileDescriptor& descriptor);

/// Milliseconds left until `deadline`, at least 0, for poll.
int millisecondsUntil(Clock::time_point deadline);

/// Standard input, output or error of the child from /dev/null.
void redirectToNull(int standardDescriptor);

}  // namespace quorle::testing::detail

namespace quorle::testing::detail {

/// Opens /dev/null on whichever of descriptors 0 to 2 the test process has
/// closed, so that no pipe of ours can land on a standard descriptor.
void keepStandardDescriptorsTaken();

}  // namespace quorle::testing::detail

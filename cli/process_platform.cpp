/*
 * Thin wrappers over POSIX calls that change or query process-wide state, meant to run before
 * other files are opened.
 */
#include "cli/process_platform.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "io/write_all.h"

namespace quorle {

void reopenClosedStandardDescriptors() {
  // Ascending order matters: lower descriptors are filled first, so the next free one is the one
  // just found closed.
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // open() returns the lowest free descriptor, which is this one.
    const int opened = open("/dev/null", O_RDWR);
    if (opened != descriptor && opened != -1) close(opened);
  }
}

void ignoreWriteFailureSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void writeStandardError(std::string_view bytes) { writeAll(STDERR_FILENO, bytes); }

}  // namespace quorle

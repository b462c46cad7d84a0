#include "console/terminal_reads.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace quorle {
namespace {

// The same character device: the description opened again reads the same
// terminal.
bool sameDevice(int first, int second) {
  struct stat one {};
  struct stat other {};
  return fstat(first, &one) == 0 && fstat(second, &other) == 0 && S_ISCHR(one.st_mode) &&
         one.st_rdev == other.st_rdev;
}

std::int64_t readRetrying(int descriptor, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, size);
    if (count >= 0) return count;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return TerminalReads::kNothingNow;
    if (errno != EINTR) return -1;
  }
}

}  // namespace

TerminalReads::TerminalReads(int descriptor) : shared_(descriptor) {}

std::int64_t TerminalReads::read(char* buffer, std::size_t size) {
  if (!tried_) openOwnDescription();
  if (own_.valid()) return readRetrying(own_.get(), buffer, size);
  return readCounted(buffer, size);
}

// O_NOCTTY: a process without a controlling terminal does not take this
// one as its own by opening it.
void TerminalReads::openOwnDescription() {
  tried_ = true;
  const std::string path = "/proc/self/fd/" + std::to_string(shared_);
  int opened = -1;
  while ((opened = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) < 0 &&
         errno == EINTR) {
  }
  FileDescriptor own(opened);
  if (own.valid() && sameDevice(own.get(), shared_)) own_ = std::move(own);
}

// Without a description of its own the reader takes only what the terminal
// holds now. When it holds no byte, either another reader was first (the
// terminal is no longer ready: the wait is taken again) or what is there is
// an end of input (the end-of-file key in line mode, a hang-up), which the
// read returns at once. A terminal that cannot count is read as it is.
std::int64_t TerminalReads::readCounted(char* buffer, std::size_t size) {
  int waiting = 0;
  if (ioctl(shared_, FIONREAD, &waiting) == 0) {
    if (waiting > 0) {
      size = std::min(size, static_cast<std::size_t>(waiting));
    } else {
      pollfd ready{shared_, POLLIN, 0};
      if (poll(&ready, 1, 0) == 0) return kNothingNow;
    }
  }
  return readRetrying(shared_, buffer, size);
}

}  // namespace quorle

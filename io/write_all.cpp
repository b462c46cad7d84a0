#include "io/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace quorle {
namespace {

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

/// Waits without limit until the descriptor can take bytes or reports an
/// error (which the next write then returns); false when poll itself fails.
bool waitUntilWritable(int descriptor) {
  for (;;) {
    pollfd room{descriptor, POLLOUT, 0};
    if (::poll(&room, 1, -1) > 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

bool writeAll(int descriptor, std::span<const char> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(written));
      continue;
    }
    const bool retry =
        written < 0 && (errno == EINTR || (wouldBlock(errno) && waitUntilWritable(descriptor)));
    if (!retry) return false;
  }
  return true;
}

}  // namespace quorle

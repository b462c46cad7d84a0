#include "io/write_all.h"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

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

/// After a write that took nothing: true when it is worth trying again (an
/// interruption, or a non-blocking descriptor that has room again).
bool mayRetry(int descriptor, ssize_t written) {
  return written < 0 && (errno == EINTR || (wouldBlock(errno) && waitUntilWritable(descriptor)));
}

// The most entries one writev takes.
constexpr std::size_t kBatchSize = IOV_MAX;

iovec entryFor(std::span<const char> bytes) {
  // writev only reads through iov_base, which is declared without const.
  return {const_cast<char*>(bytes.data()), bytes.size()};
}

}  // namespace

bool writeAll(int descriptor, std::span<const char> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(written));
      continue;
    }
    if (!mayRetry(descriptor, written)) return false;
  }
  return true;
}

bool writeRepeated(int descriptor, std::span<const char> lead, std::span<const char> block,
                   std::uint64_t times, std::span<const char> tail) {
  if (block.empty()) times = 0;
  // The entries (16 KiB) live off the stack, so that a small stack limit
  // cannot make the write overflow it.
  static thread_local std::array<iovec, kBatchSize> entries;
  std::size_t done = 0;  // bytes of the first remaining copy already written
  while (!lead.empty() || times > 0 || !tail.empty()) {
    std::size_t count = 0;
    if (!lead.empty()) entries[count++] = entryFor(lead);
    const std::uint64_t copies = std::min<std::uint64_t>(times, kBatchSize - count);
    for (std::uint64_t copy = 0; copy < copies; ++copy) {
      entries[count++] = entryFor(copy == 0 ? block.subspan(done) : block);
    }
    if (copies == times && count < kBatchSize && !tail.empty()) entries[count++] = entryFor(tail);
    const ssize_t written = ::writev(descriptor, entries.data(), static_cast<int>(count));
    if (written <= 0) {
      if (!mayRetry(descriptor, written)) return false;
      continue;
    }
    // What the kernel took is taken from the lead, then the copies, then the tail.
    auto taken = static_cast<std::uint64_t>(written);
    const std::size_t ofLead = std::min<std::uint64_t>(lead.size(), taken);
    lead = lead.subspan(ofLead);
    taken -= ofLead;
    const std::uint64_t ofCopies = std::min(taken, times * block.size() - done);
    const std::uint64_t reached = done + ofCopies;
    if (times > 0) {
      times -= reached / block.size();
      done = static_cast<std::size_t>(reached % block.size());
    }
    taken -= ofCopies;
    tail = tail.subspan(static_cast<std::size_t>(taken));
  }
  return true;
}

}  // namespace quorle

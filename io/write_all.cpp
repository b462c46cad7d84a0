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

bool writeRepeated(int descriptor, std::span<const char> block, std::uint64_t times) {
  return writeRepeated(descriptor, {}, block, times);
}

bool writeRepeated(int descriptor, std::span<const char> lead, std::span<const char> block,
                   std::uint64_t times) {
  if (block.empty()) times = 0;
  if (times == 0) return writeAll(descriptor, lead);
  // Only the first entry ever changes: it holds what is left of the lead,
  // or of the copy where a short write ended. The others always hold the
  // whole block. The entries (16 KiB) live off the stack, so that a small
  // stack limit cannot make the write overflow it.
  static thread_local std::array<iovec, kBatchSize> entries;
  const auto used = static_cast<std::size_t>(std::min<std::uint64_t>(times + 1, kBatchSize));
  std::fill_n(entries.begin(), used, entryFor(block));
  std::size_t done = 0;  // bytes of the first copy already written
  while (times > 0) {
    const bool leading = !lead.empty();
    entries[0] = entryFor(leading ? lead : block.subspan(done));
    // With the lead in front, the copies start at the second entry.
    const std::uint64_t copiesInBatch =
        std::min<std::uint64_t>(times, kBatchSize - (leading ? 1 : 0));
    const auto count = static_cast<int>(copiesInBatch + (leading ? 1 : 0));
    const ssize_t written = ::writev(descriptor, entries.data(), count);
    if (written <= 0) {
      if (!mayRetry(descriptor, written)) return false;
      continue;
    }
    std::uint64_t reached = done + static_cast<std::uint64_t>(written);
    if (leading) {
      const std::size_t ofLead = std::min(lead.size(), static_cast<std::size_t>(written));
      lead = lead.subspan(ofLead);
      reached = static_cast<std::uint64_t>(written) - ofLead;
      if (!lead.empty()) continue;
    }
    times -= reached / block.size();
    done = static_cast<std::size_t>(reached % block.size());
  }
  return true;
}

}  // namespace quorle

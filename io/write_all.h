#pragma once

#include <cstdint>
#include <span>

namespace quorle {

/// Writes every byte to the descriptor, in order. Takes short writes and
/// interruptions (EINTR) in turn, and on a descriptor that someone set to
/// non-blocking (EAGAIN, EWOULDBLOCK) waits until it is writable again, as a
/// blocking write would. False on a failure, or on a write that takes
/// nothing (a full disk, for example).
bool writeAll(int descriptor, std::span<const char> bytes);

/// Writes `lead`, then `block` `times` times back to back, then `tail`,
/// with the guarantees of writeAll (either end may be empty). The copies go
/// to the kernel as many entries of one writev that all point at `block`,
/// so a long run of the same bytes costs neither a buffer of its own nor a
/// copy in this process; the text that stands before and after them goes in
/// the same writev (as long as they fit in one).
bool writeRepeated(int descriptor, std::span<const char> lead, std::span<const char> block,
                   std::uint64_t times, std::span<const char> tail);

}  // namespace quorle

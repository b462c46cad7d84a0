#pragma once

#include <span>

namespace quorle {

/// Writes every byte to the descriptor, in order. Takes short writes and
/// interruptions (EINTR) in turn, and on a descriptor that someone set to
/// non-blocking (EAGAIN, EWOULDBLOCK) waits until it is writable again, as a
/// blocking write would. False on a failure, or on a write that takes
/// nothing (a full disk, for example).
bool writeAll(int descriptor, std::span<const char> bytes);

}  // namespace quorle

#pragma once

#include <cstddef>
#include <cstdint>

#include "io/file_descriptor.h"

namespace quorle {

/// Reads a terminal that other processes may read at the same time (runs
/// started side by side on one terminal, a shell, a pager) without ever
/// blocking: a wait that says a byte is there wakes every reader, and the
/// byte goes to one of them. The reads go through an open file description
/// of this reader's own, opened again from the descriptor and made
/// non-blocking there, so that the shared description and everybody else's
/// reads keep their flags. Where the terminal cannot be opened again (its
/// device belongs to another user), only as many bytes are read as the
/// terminal says it holds.
class TerminalReads {
 public:
  explicit TerminalReads(int descriptor);

  /// Reads up to `size` bytes: how many came, 0 at the end of input,
  /// kNothingNow when another reader took what was there, -1 on a failure.
  std::int64_t read(char* buffer, std::size_t size);
  static constexpr std::int64_t kNothingNow = -2;

 private:
  void openOwnDescription();
  std::int64_t readCounted(char* buffer, std::size_t size);

  int shared_;
  FileDescriptor own_;
  bool tried_ = false;
};

}  // namespace quorle

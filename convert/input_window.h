#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/file_access.h"

namespace quorle {

/// One block of the input held in memory: the bytes from start() up to
/// end(). Memory stays at one block whatever the size of the file.
class InputWindow {
 public:
  /// Reads into `buffer`, which the caller keeps for the window's lifetime.
  InputWindow(InputFile& file, std::span<char> buffer);

  /// Reads the bytes from `position` on, at most one block and never at or
  /// past `limit`. False when the read fails or delivers nothing (the file
  /// ended early, for example because it shrank); the window is empty then.
  bool load(std::int64_t position, std::int64_t limit);

  bool holds(std::int64_t position) const { return position >= start_ && position < end(); }
  std::int64_t start() const { return start_; }
  std::int64_t end() const { return start_ + static_cast<std::int64_t>(length_); }
  std::size_t length() const { return length_; }
  /// The byte at file offset start().
  const char* data() const { return buffer_.data(); }

 private:
  InputFile& file_;
  std::span<char> buffer_;
  std::int64_t start_ = 0;
  std::size_t length_ = 0;
};

}  // namespace quorle

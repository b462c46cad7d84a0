#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/file_access.h"

namespace quorle {

/// Gathers the output into blocks so that the file sees few, large writes.
/// After the first refused write everything further is dropped and failed()
/// stays true.
class BufferedOutput {
 public:
  /// Gathers in `buffer` (not empty), which the caller keeps for the
  /// object's lifetime.
  BufferedOutput(OutputFile& file, std::span<char> buffer);

  void append(const char* bytes, std::size_t count);
  void put(char byte) {
    if (used_ == capacity_) flush();
    buffer_[used_++] = byte;
  }
  /// The free part of the buffer (flushed first when full, as put() does),
  /// for a caller that writes into it directly and then counts what it wrote
  /// with commit().
  std::span<char> freeSpace() {
    if (used_ == capacity_) flush();
    return {buffer_ + used_, capacity_ - used_};
  }
  /// Counts `count` bytes written at the start of freeSpace() as gathered.
  void commit(std::size_t count) { used_ += count; }
  /// Writes what is gathered; false once any write has failed.
  bool flush();
  /// Writes what is gathered, then offers the file to append up to `count`
  /// bytes of `input` from `offset` itself (OutputFile::appendCopyOf). How
  /// many it appended; 0 once a write has failed.
  std::int64_t appendCopyOf(InputFile& input, std::int64_t offset, std::int64_t count);
  bool failed() const { return failed_; }
  /// Every byte appended so far, written or gathered: where the next one
  /// lands in the file.
  std::int64_t size() const { return handedOver_ + static_cast<std::int64_t>(used_); }
  /// True when bytes are gathered that have not been written yet.
  bool holdsBytes() const { return used_ > 0; }

 private:
  void writeThrough(const char* bytes, std::size_t count);

  OutputFile& file_;
  char* buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  std::int64_t handedOver_ = 0;  // written by this object or copied by the system
  bool failed_ = false;
};

}  // namespace quorle

#pragma once

#include <cstddef>
#include <memory>

#include "convert/file_access.h"

namespace quorle {

/// Gathers the output into blocks so that the file sees few, large writes.
/// After the first refused write everything further is dropped and failed()
/// stays true.
class BufferedOutput {
 public:
  BufferedOutput(OutputFile& file, std::size_t capacity);

  void append(const char* bytes, std::size_t count);
  void put(char byte) {
    if (used_ == capacity_) flush();
    buffer_[used_++] = byte;
  }
  /// Writes what is gathered; false once any write has failed.
  bool flush();
  bool failed() const { return failed_; }

 private:
  void writeThrough(const char* bytes, std::size_t count);

  OutputFile& file_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace quorle

#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>

namespace quorle {

/// One block of memory to read into or gather writes in, taken whole when it
/// is made: std::bad_alloc then, never later.
class MemoryBlock {
 public:
  explicit MemoryBlock(std::size_t size)
      : size_(std::max<std::size_t>(size, 1)),
        bytes_(std::make_unique_for_overwrite<char[]>(size_)) {}

  std::span<char> span() const { return {bytes_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> bytes_;
};

/// The memory the conversion pass works in: a block for the input and one
/// for the output. The run takes it before the output is opened, so that a
/// failure to get it leaves every file as it was.
struct PassBuffers {
  explicit PassBuffers(std::size_t blockSize) : input(blockSize), output(blockSize) {}

  MemoryBlock input;
  MemoryBlock output;
};

}  // namespace quorle

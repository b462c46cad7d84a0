#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "convert/file_access.h"

/// In-memory files for the fuzz target, with the faults a real disk shows.
namespace quorle::fuzz {

/// An input of `size` bytes of which the first `readable` can be read; reads
/// from `failingFrom` on fail; a read delivers at most `largestRead` bytes.
class MemoryInput final : public InputFile {
 public:
  MemoryInput(std::string_view bytes, std::int64_t readable, std::int64_t failingFrom,
              std::size_t largestRead, bool sizeUnknown)
      : bytes_(bytes),
        readable_(readable < 0 ? std::ssize(bytes) : std::min(readable, std::ssize(bytes))),
        failingFrom_(failingFrom),
        largestRead_(largestRead),
        sizeUnknown_(sizeUnknown) {}

  std::optional<std::int64_t> size() override {
    if (sizeUnknown_) return std::nullopt;
    return std::ssize(bytes_);
  }

  std::int64_t readAt(std::int64_t offset, std::span<char> buffer) override {
    if (offset < 0 || (failingFrom_ >= 0 && offset >= failingFrom_)) return -1;
    std::int64_t stop = std::min(readable_, offset + std::ssize(buffer));
    if (failingFrom_ >= 0) stop = std::min(stop, failingFrom_);
    if (largestRead_ > 0) stop = std::min(stop, offset + static_cast<std::int64_t>(largestRead_));
    if (stop <= offset) return 0;
    std::memcpy(buffer.data(), bytes_.data() + offset, static_cast<std::size_t>(stop - offset));
    return stop - offset;
  }

 private:
  std::string_view bytes_;
  std::int64_t readable_;
  std::int64_t failingFrom_;
  std::size_t largestRead_;
  bool sizeUnknown_;
};

/// An output that keeps what it is given; with a capacity it takes only what
/// fits and then refuses, like a full disk.
class MemoryOutput final : public OutputFile {
 public:
  explicit MemoryOutput(std::int64_t capacity) : capacity_(capacity) {}

  bool write(std::span<const char> written) override {
    std::size_t taken = written.size();
    if (capacity_ >= 0)
      taken = std::min(taken, static_cast<std::size_t>(capacity_) -
                                  std::min(static_cast<std::size_t>(capacity_), bytes.size()));
    bytes.append(written.data(), taken);
    return taken == written.size();
  }

  std::string bytes;

 private:
  std::int64_t capacity_;
};

}  // namespace quorle::fuzz

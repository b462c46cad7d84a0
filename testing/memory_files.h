#pragma once

// In-memory files for the tests of the probes, the pass and the run, and for
// the fuzz target, with the faults a real disk can show.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "convert/file_access.h"
#include "convert/file_system.h"

namespace quorle::testing {

/// An input held in memory. Faults: a read error from some offset on, or of
/// one read only (a passing fault of the device), a size
/// that claims more bytes than the file holds (it shrank after the size was
/// taken), an unknown size, and reads that deliver only a few bytes at a time.
/// `onRead` sees every read as it starts, to check what the caller has done
/// before it waits on one.
class MemoryInputFile final : public OpenedInputFile {
 public:
  explicit MemoryInputFile(std::string bytes) : bytes(std::move(bytes)) {}

  std::optional<std::int64_t> size() override {
    if (sizeUnknown) return std::nullopt;
    return reportedSize.value_or(static_cast<std::int64_t>(bytes.size()));
  }

  std::int64_t readAt(std::int64_t offset, std::span<char> buffer) override {
    if (onRead) onRead(offset);
    ++reads;
    if (reads == failedRead) return -1;
    if (offset < 0) return -1;
    if (offset >= failFrom) return -1;
    const auto held = static_cast<std::int64_t>(bytes.size());
    const std::int64_t stop =
        std::min({held, failFrom, offset + static_cast<std::int64_t>(buffer.size()),
                  offset + static_cast<std::int64_t>(maxChunk)});
    if (offset >= stop) return 0;
    std::memcpy(buffer.data(), bytes.data() + offset, static_cast<std::size_t>(stop - offset));
    furthestRead = std::max(furthestRead, stop);
    return stop - offset;
  }

  std::optional<FileIdentity> identity() override { return fileIdentity; }

  std::string bytes;
  std::optional<FileIdentity> fileIdentity;
  std::optional<std::int64_t> reportedSize;
  bool sizeUnknown = false;
  std::int64_t failFrom = std::numeric_limits<std::int64_t>::max();
  int failedRead = 0;  ///< the read numbered this (from 1) fails, once

  std::size_t maxChunk = std::numeric_limits<std::int32_t>::max();
  std::int64_t furthestRead = 0;
  int reads = 0;
  std::function<void(std::int64_t offset)> onRead;
};

/// An output held in memory that can refuse: once `capacity` bytes are in,
/// a write takes only what still fits and answers false (a full disk); and
/// the write numbered `refusedWrite` (from 1) takes nothing and answers
/// false, while the writes after it are taken again (a passing failure).
/// The copy made by the system (appendCopyOf) is off unless `systemCopies`
/// is set, as on a file system that refuses it; on, it reads the input
/// through readAt, so that the input's faults meet it too, fills up to
/// `capacity`, and stops short for good once it has appended
/// `systemCopyLimit` bytes in all.
class MemoryOutputFile final : public OutputFile {
 public:
  std::int64_t appendCopyOf(InputFile& input, std::int64_t offset, std::int64_t count) override {
    ++systemCopyCalls;
    if (!systemCopies) return 0;
    count = std::min(count, systemCopyLimit - systemCopied);
    if (count <= 0) return 0;
    std::string piece(static_cast<std::size_t>(count), '\0');
    const std::int64_t delivered = input.readAt(offset, piece);
    if (delivered <= 0) return 0;
    const std::size_t room = capacity - std::min(capacity, bytes.size());
    const std::size_t taken = std::min(room, static_cast<std::size_t>(delivered));
    bytes.append(piece.data(), taken);
    systemCopied += static_cast<std::int64_t>(taken);
    return static_cast<std::int64_t>(taken);
  }

  bool write(std::span<const char> written) override {
    ++writes;
    if (writes == refusedWrite) {
      ++refusals;
      return false;
    }
    const std::size_t room = capacity - std::min(capacity, bytes.size());
    bytes.append(written.data(), std::min(room, written.size()));
    if (written.size() > room) ++refusals;
    return written.size() <= room;
  }

  std::string bytes;
  std::size_t capacity = std::numeric_limits<std::size_t>::max();
  int refusedWrite = 0;
  int writes = 0;
  int refusals = 0;  ///< writes answered false
  bool systemCopies = false;
  std::int64_t systemCopyLimit = std::numeric_limits<std::int64_t>::max();
  std::int64_t systemCopied = 0;  ///< bytes appended by the system's copy
  int systemCopyCalls = 0;
};

}  // namespace quorle::testing

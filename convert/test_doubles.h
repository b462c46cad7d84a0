#pragma once

// In-memory files and a recording progress sink for the tests of the probes
// and the pass, with the faults a real disk can show.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/file_access.h"
#include "convert/progress_sink.h"

namespace quorle::testing {

/// An input held in memory. Faults: a read error from some offset on, a size
/// that claims more bytes than the file holds (it shrank after the size was
/// taken), an unknown size, and reads that deliver only a few bytes at a time.
class MemoryInputFile final : public InputFile {
 public:
  explicit MemoryInputFile(std::string bytes) : bytes(std::move(bytes)) {}

  std::optional<std::int64_t> size() override {
    if (sizeUnknown) return std::nullopt;
    return reportedSize.value_or(static_cast<std::int64_t>(bytes.size()));
  }

  std::int64_t readAt(std::int64_t offset, std::span<char> buffer) override {
    ++reads;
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

  std::string bytes;
  std::optional<std::int64_t> reportedSize;
  bool sizeUnknown = false;
  std::int64_t failFrom = std::numeric_limits<std::int64_t>::max();
  std::size_t maxChunk = std::numeric_limits<std::int32_t>::max();
  std::int64_t furthestRead = 0;
  int reads = 0;
};

/// An output held in memory that can refuse: once `capacity` bytes are in,
/// a write takes only what still fits and answers false (a full disk).
class MemoryOutputFile final : public OutputFile {
 public:
  bool write(std::span<const char> written) override {
    ++writes;
    const std::size_t room = capacity - std::min(capacity, bytes.size());
    bytes.append(written.data(), std::min(room, written.size()));
    return written.size() <= room;
  }

  std::string bytes;
  std::size_t capacity = std::numeric_limits<std::size_t>::max();
  int writes = 0;
};

/// Records what the pass reports, and checks that begin and finish frame it.
class RecordingProgress final : public ProgressSink {
 public:
  struct Advance {
    int percent;
    std::uint64_t updates;
    friend bool operator==(const Advance&, const Advance&) = default;
  };

  void begin() override {
    ++begins;
    wellFormed = wellFormed && begins == 1 && finishes == 0;
  }
  void advance(int percent, std::uint64_t updates) override {
    wellFormed = wellFormed && begins == 1 && finishes == 0 && updates > 0 && percent >= 0 &&
                 percent <= 100 && (advances.empty() || advances.back().percent <= percent);
    advances.push_back({percent, updates});
  }
  void finish() override {
    ++finishes;
    wellFormed = wellFormed && begins == 1 && finishes == 1;
  }

  /// Every update on its own, as the console shows them one after another.
  std::vector<int> updates() const {
    std::vector<int> all;
    for (const Advance& a : advances) all.insert(all.end(), a.updates, a.percent);
    return all;
  }
  /// The updates with runs of one percent joined, whatever the batching.
  std::vector<Advance> joined() const {
    std::vector<Advance> runs;
    for (const Advance& a : advances) {
      if (!runs.empty() && runs.back().percent == a.percent) {
        runs.back().updates += a.updates;
      } else {
        runs.push_back(a);
      }
    }
    return runs;
  }

  int begins = 0;
  int finishes = 0;
  bool wellFormed = true;
  std::vector<Advance> advances;
};

}  // namespace quorle::testing

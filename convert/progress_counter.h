#pragma once

#include <cstdint>

#include "convert/progress_sink.h"

namespace quorle {

/// Turns "an update at input position p" into batched ProgressSink calls.
/// The percent shown for position p is p * 100 / size (64-bit integer
/// division); it changes at most 101 times, so instead of dividing for every
/// update the counter knows the next position where the percent changes and
/// only counts updates until then.
class ProgressCounter {
 public:
  explicit ProgressCounter(ProgressSink& sink) : sink_(sink) {}

  void begin(std::int64_t size);
  /// One update for each position from `first` to `last` (both included,
  /// none when last < first). Positions never go down between calls.
  void addRange(std::int64_t first, std::int64_t last) {
    if (last < first) return;
    if (last < nextChange_) {  // the common case: the percent stays
      pending_ += static_cast<std::uint64_t>(last - first + 1);
      return;
    }
    addRangeAcrossChanges(first, last);
  }
  void add(std::int64_t position) { addRange(position, position); }
  /// The last position whose update shows the same percent as an update at
  /// `position`; from 100% on, a position past any the file has. Lets a caller
  /// hand over a stretch of updates that stays within one percent.
  std::int64_t lastPositionShowingPercentOf(std::int64_t position) const {
    return firstPositionAbove(percentAt(position)) - 1;
  }
  /// Hands the updates counted so far to the sink and has it show them.
  void flush();
  void finish();

 private:
  int percentAt(std::int64_t position) const { return static_cast<int>(position * 100 / size_); }
  /// The first position whose percent is above `percent`.
  std::int64_t firstPositionAbove(int percent) const;
  void addRangeAcrossChanges(std::int64_t first, std::int64_t last);
  void handOver();
  void enterPercentAt(std::int64_t position);

  ProgressSink& sink_;
  std::int64_t size_ = 0;
  int percent_ = 0;
  std::uint64_t pending_ = 0;
  /// First position whose percent is above percent_; 0 before the first update.
  std::int64_t nextChange_ = 0;
};

}  // namespace quorle

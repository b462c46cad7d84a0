/*
 * Counts positions by the percent they fall in and hands each count to the sink before the percent
 * changes; begin resets the state, and finish delivers what is still pending.
 */
#include "convert/progress_counter.h"

#include <algorithm>
#include <limits>

namespace quorle {

void ProgressCounter::begin(std::int64_t size) {
  size_ = size;
  percent_ = 0;
  pending_ = 0;
  // Zero makes the first position enter its percent, which then sets the real boundary.
  nextChange_ = 0;
  sink_.begin();
}

void ProgressCounter::addRangeAcrossChanges(std::int64_t first, std::int64_t last) {
  while (first <= last) {
    if (first >= nextChange_) enterPercentAt(first);
    const std::int64_t stop = std::min(last, nextChange_ - 1);
    pending_ += static_cast<std::uint64_t>(stop - first + 1);
    first = stop + 1;
  }
}

void ProgressCounter::flush() {
  handOver();
  sink_.show();
}

void ProgressCounter::handOver() {
  if (pending_ > 0) sink_.advance(percent_, pending_);
  pending_ = 0;
}

void ProgressCounter::finish() {
  handOver();
  sink_.finish();
}

// With a size of 150 and percent 0 this gives (150 + 99) / 100 = 2, since 1 * 100 / 150 is still
// 0.
std::int64_t ProgressCounter::firstPositionAbove(int percent) const {
  // Positions never go past the size, so nothing lies above 100%.
  if (percent >= 100) return std::numeric_limits<std::int64_t>::max();
  // The smallest x with x * 100 / size_ > percent is ceil((percent + 1) * size_ / 100).
  return ((percent + 1) * size_ + 99) / 100;
}

void ProgressCounter::enterPercentAt(std::int64_t position) {
  handOver();
  percent_ = percentAt(position);
  nextChange_ = firstPositionAbove(percent_);
}

}  // namespace quorle

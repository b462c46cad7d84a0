#pragma once

#include <cstdint>
#include <vector>

#include "convert/progress_sink.h"

namespace quorle::fuzz {

/// Passes every call on to the console's sink and keeps the updates one by
/// one, noting whether begin and finish framed them as promised.
class RecordingProgress final : public ProgressSink {
 public:
  explicit RecordingProgress(ProgressSink& next) : next_(next) {}

  void begin() override {
    wellFormed = wellFormed && begins == 0 && finishes == 0;
    ++begins;
    next_.begin();
  }
  void advance(int percent, std::uint64_t updates) override {
    wellFormed = wellFormed && begins == 1 && finishes == 0 && updates > 0 && percent >= 0 &&
                 percent <= 100 && (percents.empty() || percents.back() <= percent) &&
                 updates <= kMostUpdates;
    if (updates <= kMostUpdates) percents.insert(percents.end(), updates, percent);
    next_.advance(percent, updates);
  }
  void finish() override {
    wellFormed = wellFormed && begins == 1 && finishes == 0;
    ++finishes;
    next_.finish();
  }

  /// More updates than a fuzz input has bytes is a fault in itself.
  static constexpr std::uint64_t kMostUpdates = 1 << 20;

  std::vector<int> percents;
  int begins = 0;
  int finishes = 0;
  bool wellFormed = true;

 private:
  ProgressSink& next_;
};

}  // namespace quorle::fuzz

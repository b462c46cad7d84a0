#pragma once

#include <cstdint>
#include <vector>

#include "convert/progress_sink.h"

namespace quorle::testing {

/// Records what the pass reports and checks that begin and finish frame it.
/// Calls can be passed on to another sink (the console's, for example) so
/// that the recording sits between the pass and what shows the progress.
class RecordingProgress final : public ProgressSink {
 public:
  struct Advance {
    int percent;
    std::uint64_t updates;
    friend bool operator==(const Advance&, const Advance&) = default;
  };

  RecordingProgress() = default;
  explicit RecordingProgress(ProgressSink& next) : next_(&next) {}

  void begin() override {
    ++begins;
    wellFormed = wellFormed && begins == 1 && finishes == 0;
    if (next_ != nullptr) next_->begin();
  }
  void advance(int percent, std::uint64_t updates) override {
    wellFormed = wellFormed && begins == 1 && finishes == 0 && updates > 0 && percent >= 0 &&
                 percent <= 100 && (advances.empty() || advances.back().percent <= percent);
    advances.push_back({percent, updates});
    if (next_ != nullptr) next_->advance(percent, updates);
  }
  void show() override {
    if (next_ != nullptr) next_->show();
  }
  void finish() override {
    ++finishes;
    wellFormed = wellFormed && begins == 1 && finishes == 1;
    if (next_ != nullptr) next_->finish();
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
  /// The updates in total.
  std::uint64_t updateCount() const {
    std::uint64_t count = 0;
    for (const Advance& a : advances) count += a.updates;
    return count;
  }

  int begins = 0;
  int finishes = 0;
  bool wellFormed = true;
  std::vector<Advance> advances;

 private:
  ProgressSink* next_ = nullptr;
};

}  // namespace quorle::testing

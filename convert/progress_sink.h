#pragma once

#include <cstdint>

namespace quorle {

/// Receives the progress of the conversion pass. The console shows it as the
/// "Progress: ..." field; tests record it. Before the pass waits on the
/// input (a read, or a copy the system makes), it hands over every update
/// it has made and calls show(): a sink that shows the progress puts what it
/// was handed on the screen then, and may gather it until then.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  /// Called once before the first byte is copied.
  virtual void begin() = 0;
  /// `updates` consecutive progress updates, each showing `percent` (0-100).
  /// Updates come in the order the pass makes them; a run of updates with
  /// the same percent may be split over several calls.
  virtual void advance(int percent, std::uint64_t updates) = 0;
  /// The pass is about to wait: everything handed over must show now.
  virtual void show() = 0;
  /// Called once when the pass has stopped copying.
  virtual void finish() = 0;
};

}  // namespace quorle

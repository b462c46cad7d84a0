#pragma once

#include <chrono>

namespace quorle {

/// The end of a wait given in milliseconds (negative: without limit), for a
/// wait that is taken again after a wake-up that brought nothing.
class WaitDeadline {
 public:
  explicit WaitDeadline(int milliseconds)
      : unlimited_(milliseconds < 0),
        end_(std::chrono::steady_clock::now() +
             std::chrono::milliseconds(unlimited_ ? 0 : milliseconds)) {}

  /// What is left of the wait: -1 without limit, 0 once it has run out.
  int millisecondsLeft() const {
    if (unlimited_) return -1;
    // Rounded up: a wait taken at once is the whole wait, and one taken
    // with less than a millisecond left still waits.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }

 private:
  bool unlimited_;
  std::chrono::steady_clock::time_point end_;
};

}  // namespace quorle

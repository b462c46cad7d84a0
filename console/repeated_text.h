#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorle {

/// Keeps a text made of whole copies of one short unit, so that a unit
/// repeated millions of times (the progress field) is written from memory
/// prepared once instead of being copied per repetition.
class RepeatedText {
 public:
  /// `copies` copies of `unit` (non-empty) back to back, or as many as fit
  /// in `largest` bytes when that is fewer (at least one). The view stays
  /// valid until the next call.
  std::string_view copiesOf(const std::string& unit, std::size_t copies, std::size_t largest);

 private:
  void build(const std::string& unit, std::size_t copies);

  std::string unit_;
  std::string text_;  // whole copies of unit_
};

}  // namespace quorle

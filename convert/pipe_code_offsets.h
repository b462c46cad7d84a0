#pragma once

#include <cstdint>

namespace quorle {

/// Offset value that means "not found".
inline constexpr std::int64_t kCodeAbsent = -1;

/// Where the two pipe codes stand at the start of the input: 0, 3 or
/// kCodeAbsent each, as PipeCodeLocator finds them.
struct PipeCodeOffsets {
  std::int64_t clearScreen = kCodeAbsent;  ///< "|CL"
  std::int64_t noPause = kCodeAbsent;      ///< "|PO"

  friend bool operator==(const PipeCodeOffsets&, const PipeCodeOffsets&) = default;
};

}  // namespace quorle

/*
 * Copies an input held in memory and collects the output with a list of percents. referencePass
 * writes the added codes first, then walks one position up to the end offset, calling
 * skipRemovedCodes before it takes each byte. The caller finds both code offsets beforehand.
 */
#pragma once

// The conversion copied one byte at a time, written as plainly as possible:
// the yardstick that the block-wise pass is compared with.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/conversion_options.h"
#include "text/byte_names.h"

namespace quorle::testing {

struct ReferenceResult {
  std::string output;
  std::vector<int> updates;  ///< the percent of every progress update in order
};

inline void skipRemovedCodes(std::int64_t& position, const ConversionOptions& options,
                             std::int64_t clearScreenOffset, std::int64_t noPauseOffset) {
  // One code may directly follow the other: with noPauseOffset 0 and clearScreenOffset 3, the
  // first round moves to 3 and the second to 6.
  for (bool moved = true; moved;) {
    moved = false;
    if (options.removeClearScreen && position == clearScreenOffset) {
      position += 3;
      moved = true;
    }
    if (options.removeNoPause && position == noPauseOffset) {
      position += 3;
      moved = true;
    }
  }
}

inline ReferenceResult referencePass(std::string_view input, const ConversionOptions& options,
                                     std::int64_t clearScreenOffset, std::int64_t noPauseOffset) {
  ReferenceResult result;
  if (options.addClearScreen) result.output += "|CL";
  if (options.addNoPause) result.output += "|PO";
  const auto size = static_cast<std::int64_t>(input.size());
  const std::int64_t endOffset = options.removeSauce ? size - 128 : size;
  const bool toLf = options.lineEnding == LineEndingMode::lf;
  std::int64_t position = 0;
  std::int64_t lineCount = 0;
  while (position < endOffset) {
    skipRemovedCodes(position, options, clearScreenOffset, noPauseOffset);
    if (position >= endOffset) break;
    const char byte = input[static_cast<std::size_t>(position++)];
    if (byte == kLF || (byte == kCR && toLf)) {
      // A CR LF pair gives one line end; an LF at endOffset is outside the copy and stays unread.
      if (byte == kCR && position < endOffset && input[static_cast<std::size_t>(position)] == kLF) {
        ++position;
      }
      result.output += options.lineEnding == LineEndingMode::crlf ? "\r\n" : "\n";
      ++lineCount;
      // Leaves before the update below, so the line end that reaches the limit records no percent.
      if (options.maxLines != -1 && lineCount == options.maxLines) break;
    } else {
      result.output += byte;
    }
    result.updates.push_back(static_cast<int>(position * 100 / size));
  }
  return result;
}

}  // namespace quorle::testing

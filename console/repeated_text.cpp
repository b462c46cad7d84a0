#include "console/repeated_text.h"

#include <algorithm>
#include <cstring>

namespace quorle {
namespace {

/// Copies are made by doubling up to this size, then in pieces of it. Small
/// copies keep to the library's vector loops, which move many bytes per
/// instruction, rather than its byte-counting string instructions.
constexpr std::size_t kPieceSize = 1024;

}  // namespace

std::string_view RepeatedText::copiesOf(const std::string& unit, std::size_t copies,
                                        std::size_t largest) {
  copies = std::max<std::size_t>(1, std::min(copies, largest / unit.size()));
  if (unit != unit_ || text_.size() < copies * unit.size()) build(unit, copies);
  return std::string_view(text_).substr(0, copies * unit.size());
}

void RepeatedText::build(const std::string& unit, std::size_t copies) {
  unit_ = unit;
  text_.resize(copies * unit.size());
  char* const begin = text_.data();
  std::copy(unit.begin(), unit.end(), text_.begin());
  // Every length involved is a whole number of units, so each copy of the
  // text's start continues the pattern.
  const std::size_t piece = std::max(unit.size(), kPieceSize / unit.size() * unit.size());
  for (std::size_t made = unit.size(); made < text_.size();) {
    const std::size_t next = std::min({made, piece, text_.size() - made});
    std::memcpy(begin + made, begin, next);
    made += next;
  }
}

}  // namespace quorle

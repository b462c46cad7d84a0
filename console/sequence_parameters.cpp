/*
 * Finds fields by scanning the bytes anew on each call, so nothing is kept between calls. number
 * splits twice with the same helper, first at ';' and then at ':'; both indexes count from 0.
 */
#include "console/sequence_parameters.h"

#include <algorithm>
#include <charconv>

namespace quorle {
namespace {

bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

// The part at `index` of `text` split at `separator`; nothing when there
// are fewer parts.
std::optional<std::string_view> partOf(std::string_view text, char separator, std::size_t index) {
  // Each round drops one part and its separator. For "12;;7" at index 1, "12;" goes and the empty
  // part before the next ';' is returned; index 3 runs out of separators and gives nothing.
  for (;; --index) {
    const std::size_t end = std::min(text.find(separator), text.size());
    if (index == 0) return text.substr(0, end);
    if (end == text.size()) return std::nullopt;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

// One more than the separators, so empty parameters still count as one field.
std::size_t SequenceParameters::fieldCount() const {
  return static_cast<std::size_t>(std::count(bytes_.begin(), bytes_.end(), ';')) + 1;
}

std::optional<std::string_view> SequenceParameters::fieldAt(std::size_t index) const {
  return partOf(bytes_, ';', index);
}

bool SequenceParameters::isPlainNumber(std::size_t index) const {
  const std::optional<std::string_view> text = fieldAt(index);
  return text && std::all_of(text->begin(), text->end(), isDigit);
}

bool SequenceParameters::isEmpty(std::size_t index) const {
  const std::optional<std::string_view> text = fieldAt(index);
  return !text || text->empty();
}

std::optional<unsigned> SequenceParameters::number(std::size_t field, std::size_t subfield,
                                                   unsigned fallback) const {
  const std::optional<std::string_view> text = fieldAt(field);
  if (!text) return fallback;
  const std::optional<std::string_view> digits = partOf(*text, ':', subfield);
  if (!digits || digits->empty()) return fallback;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits->data(), digits->data() + digits->size(), value);
  // from_chars stops at the first non-digit without an error, so the end is checked too: "4x"
  // would otherwise pass as 4.
  if (error != std::errc() || end != digits->data() + digits->size()) return std::nullopt;
  return value;
}

}  // namespace quorle

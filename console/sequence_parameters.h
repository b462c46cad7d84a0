#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorle {

/// The parameters of a control sequence, the bytes between ESC [ and its
/// final byte: fields split at ';', each field split at ':' into
/// sub-fields. An empty or missing sub-field stands for its default. It
/// reads the bytes given where they are (they must outlive it) and takes no
/// memory: the reply to the position query is read where memory may be
/// short.
class SequenceParameters {
 public:
  explicit SequenceParameters(std::string_view bytes) : bytes_(bytes) {}

  std::size_t fieldCount() const;
  /// Whether the field is a number alone (no sub-fields), or empty.
  bool isPlainNumber(std::size_t field) const;
  /// Whether the field is missing or empty.
  bool isEmpty(std::size_t field) const;
  /// The number in a sub-field: `fallback` when it is empty or missing,
  /// nothing when it is not a number or does not fit.
  std::optional<unsigned> number(std::size_t field, std::size_t subfield, unsigned fallback) const;

 private:
  /// The field at `index`; nothing when there are fewer.
  std::optional<std::string_view> fieldAt(std::size_t index) const;

  std::string_view bytes_;
};

}  // namespace quorle

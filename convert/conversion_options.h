#pragma once

#include <cstdint>
#include <optional>

namespace quorle {

/// How the conversion treats line ends.
enum class LineEndingMode {
  none,  ///< line ends are copied unchanged
  lf,    ///< the target line end is the single byte LF
  crlf,  ///< the target line end is the pair CR LF
};

/// The option set of one run: filled once from the command line, read by
/// the run sequence and the conversion pass.
struct ConversionOptions {
  bool addClearScreen = false;
  bool addNoPause = false;
  bool removeClearScreen = false;
  bool removeNoPause = false;
  bool removeSauce = false;
  bool addSauce = false;
  LineEndingMode lineEnding = LineEndingMode::none;
  /// Number of lines (at least 1) after which the copy stops; nothing for
  /// no limit.
  std::optional<std::int16_t> maxLines = std::nullopt;

  friend bool operator==(const ConversionOptions&, const ConversionOptions&) = default;
};

}  // namespace quorle

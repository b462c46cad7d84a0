#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "text/control_bytes.h"

namespace quorle {

/// Columns and rows are counted in 8 bits: the largest screen side, and the
/// largest coordinate a position can name.
inline constexpr int kLargestScreenSide = std::numeric_limits<std::uint8_t>::max();

/// A cursor position, 1-based, counted from the top-left corner.
struct CursorPosition {
  std::uint8_t column = 1;
  std::uint8_t row = 1;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

/// What the cursor moves on: a terminal (control sequences are sent) or a
/// file or pipe (only the text and line feeds), the screen size, and how a
/// terminal reads the bytes from 0x80 up.
struct ScreenGeometry {
  bool isTerminal = false;
  std::uint8_t width = 80;
  std::uint8_t height = 25;
  TerminalCharset charset = TerminalCharset::eightBit;
};

/// The console's own idea of where the cursor stands. Turns texts, line ends
/// and cursor moves into the bytes to send and follows the position; it
/// never talks to the terminal itself.
class ScreenCursor {
 public:
  explicit ScreenCursor(ScreenGeometry screen = {});

  CursorPosition position() const { return position_; }
  /// Takes the position as found, without sending anything; a position
  /// beyond the screen is pulled back onto its edge.
  void placeAt(CursorPosition position);

  /// Appends the bytes that show `text`. Each byte takes one column and the
  /// text wraps at the right edge. On a terminal every control code, CR and
  /// LF included, is shown as '?' (withControlBytesShown, by the screen's
  /// character set), so that a text can neither reprogram the terminal nor
  /// move the cursor behind the console's back. Redirected, the bytes go
  /// out as they are, but for CR, which only returns the tracked column to
  /// 1, and LF, which is a line end.
  void writeText(std::string_view text, std::string& out);
  /// Appends a line end: to column 1 of the next row, or of the bottom row
  /// again once the bottom row is reached (the screen scrolls).
  void lineEnd(std::string& out);
  /// Appends the move to `column`, `row` (0: the current one) and takes the
  /// target as the new position. A target beyond the screen is ignored.
  void moveTo(std::uint8_t column, std::uint8_t row, std::string& out);

 private:
  void writeShownByte(char byte, std::string& out);
  void carriageReturn(std::string& out);
  void nextLine(bool inColumnOne, std::string& out);
  void appendShortestMove(CursorPosition target, std::string& out) const;
  void writeBytes(std::string_view bytes, std::string& out);

  ScreenGeometry screen_;
  CursorPosition position_;
};

}  // namespace quorle

#include "console/screen_cursor.h"

#include <algorithm>

#include "console/control_sequences.h"
#include "text/byte_names.h"
#include "text/control_bytes.h"

namespace quorle {

ScreenCursor::ScreenCursor(ScreenGeometry screen) : screen_(screen) {}

void ScreenCursor::placeAt(CursorPosition position) {
  position_.column = std::clamp<std::uint8_t>(position.column, 1, screen_.width);
  position_.row = std::clamp<std::uint8_t>(position.row, 1, screen_.height);
}

void ScreenCursor::writeText(std::string_view text, std::string& out) {
  if (!screen_.isTerminal) {
    writeBytes(text, out);
    return;
  }
  writeBytes(withControlBytesShown(text, screen_.charset), out);
}

void ScreenCursor::writeBytes(std::string_view bytes, std::string& out) {
  for (const char byte : bytes) {
    if (byte == kCR) {
      carriageReturn(out);
    } else if (byte == kLF) {
      lineEnd(out);
    } else {
      writeShownByte(byte, out);
    }
  }
}

void ScreenCursor::lineEnd(std::string& out) { nextLine(position_.column == 1, out); }

void ScreenCursor::moveTo(std::uint8_t column, std::uint8_t row, std::string& out) {
  if (column > screen_.width || row > screen_.height) return;
  const bool relative = column != 0 && row != 0;
  const CursorPosition target{column != 0 ? column : position_.column,
                              row != 0 ? row : position_.row};
  if (!screen_.isTerminal) {
    // A file or pipe cannot move back; only a step down shows, as a line feed.
    if (target.row == position_.row + 1) out += kLF;
  } else if (relative) {
    appendShortestMove(target, out);
  } else {
    appendCursorPosition(target.row, target.column, out);
  }
  position_ = target;
}

void ScreenCursor::writeShownByte(char byte, std::string& out) {
  out += byte;
  // Writing into the last column wraps at once: the console ends the line
  // itself, exactly as a line end from the caller would.
  if (position_.column >= screen_.width) {
    nextLine(false, out);
  } else {
    ++position_.column;
  }
}

void ScreenCursor::carriageReturn(std::string& out) {
  if (screen_.isTerminal && position_.column != 1) out += kCR;
  position_.column = 1;
}

// `inColumnOne`: the terminal's cursor already stands in column 1, so going
// down one row is enough. After a wrap it stands at the right edge instead.
void ScreenCursor::nextLine(bool inColumnOne, std::string& out) {
  if (position_.row >= screen_.height) {
    // The line feed scrolls the screen; the carriage return comes after it.
    out += kLF;
    out += kCR;
  } else if (!screen_.isTerminal) {
    out += kLF;
    ++position_.row;
  } else if (inColumnOne) {
    appendCursorDown(1, out);
    ++position_.row;
  } else {
    out += kCR;
    out += kLF;
    ++position_.row;
  }
  position_.column = 1;
}

void ScreenCursor::appendShortestMove(CursorPosition target, std::string& out) const {
  const CursorPosition from = position_;
  if (target.row == from.row) {
    if (target.column == from.column) return;
    if (target.column == 1) {
      out += kCR;
    } else if (target.column > from.column) {
      appendCursorForward(target.column - from.column, out);
    } else {
      appendCursorBackward(from.column - target.column, out);
    }
  } else if (target.column == from.column) {
    if (target.row > from.row) {
      appendCursorDown(target.row - from.row, out);
    } else {
      appendCursorUp(from.row - target.row, out);
    }
  } else if (target.column == 1 && target.row == from.row + 1) {
    out += kCR;
    out += kLF;
  } else {
    appendCursorPosition(target.row, target.column, out);
  }
}

}  // namespace quorle

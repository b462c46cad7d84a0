#include "cli/console_progress.h"

#include <string>

#include "text/number_text.h"

namespace quorle {
namespace {

/// The field is four columns wide: the percent right-aligned in three, then '%'.
constexpr std::uint8_t kFieldWidth = 4;

}  // namespace

// The text must reach the terminal before the pass waits on the input (a
// read or a copy made by the system), which may be slow: a network file
// system, a large block, a failing disk that retries. Otherwise the field
// would stand still on an old value, or on "Progress: ..." alone, while the
// work goes on. So begin() and show() hand the console's text over; the
// updates of advance() gather until then, so that those of a block go out
// together, whether the output is a terminal or redirected.
void ConsoleProgress::begin() {
  console_.writeText("Progress: ...");
  console_.flush();
}

void ConsoleProgress::advance(int percent, std::uint64_t updates) {
  const std::string field = padLeft(decimalText(percent), kFieldWidth - 1) + "%";
  console_.repeat(updates, [&] {
    // Back over the previous field. The column is 8-bit: from column 3 down
    // the target wraps past the screen width and the move is ignored.
    const auto column = static_cast<std::uint8_t>(console_.cursorColumn() - kFieldWidth);
    console_.moveCursor(column, console_.cursorRow());
    console_.writeText(field);
  });
}

void ConsoleProgress::show() { console_.flush(); }

void ConsoleProgress::finish() {
  console_.writeLine("");  // ends the progress line
  console_.writeLine("");  // and leaves an empty one
}

}  // namespace quorle

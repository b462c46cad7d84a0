/*
 * Checks the exact bytes a ScreenCursor appends together with the position it then reports, since
 * either can be wrong while the other is right. Most tests are tables of cases handed to runCases,
 * whose actions come from the small factories text, line and move. Each case starts from a fresh
 * cursor, so the order of cases does not matter. Terminal and redirected output are set side by
 * side, because both follow the position but send different bytes.
 */
#include "console/screen_cursor.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorle {
namespace {

// The character set keeps its default, eightBit, under which the cases below expect bytes from
// 0x80 up to pass unchanged.
constexpr ScreenGeometry kTerminal{true, 80, 25};
constexpr ScreenGeometry kRedirected{false, 80, 25};

// Positions are written column first, while the absolute escape sequence in `bytes` names the row
// first: a move to {3, 6} is sent as ESC [6;3H.
struct CursorCase {
  const char* name;
  ScreenGeometry screen;
  CursorPosition start;
  std::function<void(ScreenCursor&, std::string&)> action;
  std::string bytes;
  CursorPosition end;
};

void runCases(const std::vector<CursorCase>& cases) {
  for (const CursorCase& test : cases) {
    SCOPED_TRACE(test.name);
    ScreenCursor cursor(test.screen);
    // placeAt sends nothing, so `out` holds the action's bytes alone. It also clamps, so a start
    // outside the case's screen would be moved without notice.
    cursor.placeAt(test.start);
    std::string out;
    test.action(cursor, out);
    EXPECT_EQ(out, test.bytes);
    EXPECT_EQ(cursor.position().column, test.end.column);
    EXPECT_EQ(cursor.position().row, test.end.row);
  }
}

// The lambda holds its own copy of the text, so the stored action does not depend on how long the
// argument lives.
auto text(const std::string& value) {
  return [value](ScreenCursor& cursor, std::string& out) { cursor.writeText(value, out); };
}
// With an empty text only the line end is left, which is how LineEndForms uses it.
auto line(const std::string& value) {
  return [value](ScreenCursor& cursor, std::string& out) {
    cursor.writeText(value, out);
    cursor.lineEnd(out);
  };
}
auto move(std::uint8_t column, std::uint8_t row) {
  return [=](ScreenCursor& cursor, std::string& out) { cursor.moveTo(column, row, out); };
}

// On a screen 10 wide, "abc" from column 8 fills columns 8 to 10. The wrap comes right after 'c',
// before 'd' is seen, so 'd' lands in column 1 and leaves the cursor in column 2. A line end after
// a full row therefore starts from column 1 and goes down one more row.
TEST(ScreenCursorTest, TextAdvancesAndWrapsAtTheRightEdge) {
  // clang-format off
  runCases({
      {"plain text", kTerminal, {1, 1}, text("abc"), "abc", {4, 1}},
      {"bytes from 128 take one column each", kTerminal, {1, 1}, text("\xC3\xA9\xFF"),
       "\xC3\xA9\xFF", {4, 1}},
      {"wrap ends the line itself", {true, 10, 25}, {8, 3}, text("abcd"), "abc\r\nd", {2, 4}},
      {"wrap on the bottom row scrolls", {true, 10, 5}, {8, 5}, text("abcd"), "abc\n\rd", {2, 5}},
      {"wrap when redirected", {false, 10, 25}, {8, 3}, text("abcd"), "abc\nd", {2, 4}},
      {"text filling the row, then its line end leaves an empty row", {true, 10, 25}, {1, 1},
       line("0123456789"), "0123456789\r\n\x1b[1B", {1, 3}},
      {"one-column screen wraps after every byte", {true, 1, 25}, {1, 1}, text("ab"),
       "a\r\nb\r\n", {1, 3}},
  });
  // clang-format on
}

// The bottom row is tested before anything else, so there the column and the kind of output make
// no difference: LF, then CR, and the row stays. Above it, a terminal's form depends on whether
// the cursor stands in column 1.
TEST(ScreenCursorTest, LineEndForms) {
  runCases({
      {"terminal, mid-line", kTerminal, {5, 3}, line(""), "\r\n", {1, 4}},
      {"terminal, column 1", kTerminal, {1, 3}, line(""), "\x1b[1B", {1, 4}},
      {"terminal, bottom row", kTerminal, {5, 25}, line(""), "\n\r", {1, 25}},
      {"terminal, bottom row column 1", kTerminal, {1, 25}, line(""), "\n\r", {1, 25}},
      {"terminal, row above the bottom", kTerminal, {1, 24}, line(""), "\x1b[1B", {1, 25}},
      {"redirected, mid-line", kRedirected, {5, 3}, line(""), "\n", {1, 4}},
      {"redirected, column 1", kRedirected, {1, 3}, line(""), "\n", {1, 4}},
      {"redirected, row 25 is the bottom", kRedirected, {5, 25}, line(""), "\n\r", {1, 25}},
      {"short screen's bottom row", {true, 80, 3}, {4, 3}, line("x"), "x\n\r", {1, 3}},
  });
}

// A replaced byte still takes a column: the six bytes ESC [ 2 J TAB DEL lead from column 1 to 7.
// Redirected, the same six are counted alike, though they go out unchanged.
TEST(ScreenCursorTest, ControlBytesInsideText) {
  // clang-format off
  runCases({
      {"CR is shown on a terminal", kTerminal, {5, 3}, text("\r"), "?", {6, 3}},
      {"CR in column 1 is shown on a terminal", kTerminal, {1, 3}, text("\r"), "?", {2, 3}},
      {"CR when redirected sends nothing", kRedirected, {5, 3}, text("\r"), "", {1, 3}},
      {"LF is shown on a terminal", kTerminal, {3, 2}, text("a\nb"), "a?b", {6, 2}},
      {"LF when redirected", kRedirected, {3, 2}, text("a\nb"), "a\nb", {2, 3}},
      {"escape sequences are defused on a terminal", kTerminal, {1, 1}, text("\x1b[2J\t\x7f"),
       "?[2J??", {7, 1}},
      {"a file gets the bytes unchanged", kRedirected, {1, 1}, text("\x1b[2J\t\x7f"),
       "\x1b[2J\t\x7f", {7, 1}},
  });
  // clang-format on
}

// Moves along one row or one column go by the difference, such as 14 - 10 = 4 to the right. CR LF
// serves only for column 1 of the very next row; other targets take the absolute form.
TEST(ScreenCursorTest, MovesOnATerminalTakeTheShortestForm) {
  const CursorPosition from{10, 5};
  runCases({
      {"already there", kTerminal, from, move(10, 5), "", {10, 5}},
      {"column 1 of the same row", kTerminal, from, move(1, 5), "\r", {1, 5}},
      {"right", kTerminal, from, move(14, 5), "\x1b[4C", {14, 5}},
      {"left", kTerminal, from, move(6, 5), "\x1b[4D", {6, 5}},
      {"down, column stays", kTerminal, from, move(10, 8), "\x1b[3B", {10, 8}},
      {"up, column stays", kTerminal, from, move(10, 2), "\x1b[3A", {10, 2}},
      {"column 1 of the next row", kTerminal, from, move(1, 6), "\r\n", {1, 6}},
      {"column 1 two rows down", kTerminal, from, move(1, 7), "\x1b[7;1H", {1, 7}},
      {"elsewhere", kTerminal, from, move(3, 6), "\x1b[6;3H", {3, 6}},
      {"to the bottom-right corner", kTerminal, from, move(80, 25), "\x1b[25;80H", {80, 25}},
  });
}

// A zero rules out the relative forms even when the cursor is already there: move(0, 0) sends the
// position, where move(10, 5) from the same place sends nothing.
TEST(ScreenCursorTest, ZeroStandsForTheCurrentAndSendsTheAbsoluteForm) {
  const CursorPosition from{10, 5};
  runCases({
      {"current column", kTerminal, from, move(0, 7), "\x1b[7;10H", {10, 7}},
      {"current row", kTerminal, from, move(4, 0), "\x1b[5;4H", {4, 5}},
      {"both current", kTerminal, from, move(0, 0), "\x1b[5;10H", {10, 5}},
      {"redirected: nothing sent", kRedirected, from, move(0, 7), "", {10, 7}},
      {"redirected: next row is a line feed", kRedirected, from, move(0, 6), "\n", {10, 6}},
  });
}

// The bounds are checked before anything is sent or stored, so a bad column also cancels a good
// row: the redirected move to row 6 appends no line feed.
TEST(ScreenCursorTest, MovesBeyondTheScreenAreIgnored) {
  const CursorPosition from{10, 5};
  // clang-format off
  runCases({
      {"column past the width", kTerminal, from, move(81, 5), "", {10, 5}},
      {"row past the height", kTerminal, from, move(10, 26), "", {10, 5}},
      {"column 0 with a row past the height", kTerminal, from, move(0, 26), "", {10, 5}},
      // The progress field computes its column in 8 bits: from column 3, 3 - 4 is 255.
      {"8-bit wrapped column", kTerminal, {3, 5}, move(255, 5), "", {3, 5}},
      {"redirected", kRedirected, from, move(81, 6), "", {10, 5}},
      {"a 255-column screen takes column 255", {true, 255, 25}, {3, 5}, move(255, 5),
       "\x1b[252C", {255, 5}},
  });
  // clang-format on
}

// The line feed depends on the row alone, exactly one further down; the column is tracked but
// leaves no trace in the output.
TEST(ScreenCursorTest, MovesWhenRedirectedOnlyTrackTheTarget) {
  const CursorPosition from{10, 5};
  runCases({
      {"left", kRedirected, from, move(6, 5), "", {6, 5}},
      {"next row, column 1", kRedirected, from, move(1, 6), "\n", {1, 6}},
      {"next row, other column", kRedirected, from, move(20, 6), "\n", {20, 6}},
      {"two rows down", kRedirected, from, move(1, 7), "", {1, 7}},
      {"up", kRedirected, from, move(10, 4), "", {10, 4}},
  });
}

// The 13 characters end in column 14, and 14 - 4 = 10 is where the last four begin. Writing four
// new ones brings the cursor back to 14, so the field can be rewritten again in the same way.
TEST(ScreenCursorTest, ProgressFieldUpdate) {
  auto update = [](ScreenCursor& cursor, std::string& out) {
    cursor.writeText("Progress: ...", out);
    cursor.moveTo(static_cast<std::uint8_t>(cursor.position().column - 4), cursor.position().row,
                  out);
    cursor.writeText(" 42%", out);
  };
  // clang-format off
  runCases({
      {"rewritten in place on a terminal", kTerminal, {1, 3}, update,
       "Progress: ...\x1b[4D 42%", {14, 3}},
      {"appended when redirected", kRedirected, {1, 3}, update, "Progress: ... 42%", {14, 3}},
  });
  // clang-format on
}

// Each coordinate is clamped by itself. Zero becomes 1 here, unlike in moveTo, where it stands for
// the current one.
TEST(ScreenCursorTest, PlaceAtKeepsThePositionOnTheScreen) {
  ScreenCursor cursor({true, 40, 10});
  cursor.placeAt({200, 30});
  EXPECT_EQ(cursor.position(), (CursorPosition{40, 10}));
  cursor.placeAt({0, 0});
  EXPECT_EQ(cursor.position(), (CursorPosition{1, 1}));
}

}  // namespace
}  // namespace quorle

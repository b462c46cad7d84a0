/*
 * Builds cursor sequences at the end of the caller's string, each opened by ESC and '[' and closed
 * by its final letter; sending them is left to the caller.
 */
#include "console/control_sequences.h"

#include "text/byte_names.h"
#include "text/number_text.h"

namespace quorle {
namespace {

void appendSequence(int count, char final, std::string& out) {
  out += kEsc;
  out += '[';
  out += decimalText(count);
  out += final;
}

}  // namespace

void appendCursorUp(int rows, std::string& out) { appendSequence(rows, 'A', out); }
void appendCursorDown(int rows, std::string& out) { appendSequence(rows, 'B', out); }
void appendCursorForward(int columns, std::string& out) { appendSequence(columns, 'C', out); }
void appendCursorBackward(int columns, std::string& out) { appendSequence(columns, 'D', out); }

// The row goes first: row 7, column 12 gives ESC[7;12H.
void appendCursorPosition(int row, int column, std::string& out) {
  out += kEsc;
  out += '[';
  out += decimalText(row);
  out += ';';
  out += decimalText(column);
  out += 'H';
}

}  // namespace quorle

#pragma once

#include <string>
#include <string_view>

/// The ECMA-48 control sequences the console sends, appended to `out`.
namespace quorle {

/// ESC [ 6 n: asks the terminal where its cursor stands.
inline constexpr std::string_view kQueryCursorPosition = "\x1b[6n";
/// ESC [ H: the cursor to the top-left corner; the screen is not cleared.
inline constexpr std::string_view kCursorHome = "\x1b[H";
/// ESC [ m: resets the display attributes.
inline constexpr std::string_view kResetAttributes = "\x1b[m";

/// A control sequence is ESC [, then parameter bytes (0x30-0x3F) and
/// intermediate bytes (0x20-0x2F), then one final byte (0x40-0x7E).
constexpr bool isParameterOrIntermediate(char byte) { return byte >= 0x20 && byte <= 0x3F; }
constexpr bool isFinalByte(char byte) { return byte >= 0x40 && byte <= 0x7E; }

void appendCursorUp(int rows, std::string& out);                   // ESC [ n A
void appendCursorDown(int rows, std::string& out);                 // ESC [ n B
void appendCursorForward(int columns, std::string& out);           // ESC [ n C
void appendCursorBackward(int columns, std::string& out);          // ESC [ n D
void appendCursorPosition(int row, int column, std::string& out);  // ESC [ r ; c H

}  // namespace quorle

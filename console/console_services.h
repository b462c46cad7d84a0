#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/input_reader.h"
#include "console/repeated_text.h"
#include "console/screen_cursor.h"
#include "console/terminal.h"

namespace quorle {

/// The one path between the tool and the terminal: message lines, the
/// progress field and the answer to the overwrite question. Keeps track of
/// the cursor (1-based, 8-bit) from what it writes, and buffers its output:
/// the buffer is handed to the terminal before a key is read, in
/// consoleStop, and whenever it holds kDrainSize bytes or more.
class ConsoleServices {
 public:
  explicit ConsoleServices(Terminal& terminal);
  /// Runs consoleStop if it has not run yet.
  ~ConsoleServices();
  ConsoleServices(const ConsoleServices&) = delete;
  ConsoleServices& operator=(const ConsoleServices&) = delete;

  /// Sets the terminal up: raw mode and the cursor position query when
  /// standard output is a terminal.
  void consoleStart();
  /// Writes what is buffered, reads and drops a late reply to the position
  /// query that has arrived, and puts the terminal settings back. Safe to
  /// call more than once.
  void consoleStop();

  /// Writes the text and a line end. How the bytes of a text show is told
  /// at ScreenCursor::writeText: an LF is a line end, a CR returns to column
  /// 1, other control codes show as '?' on a terminal.
  void writeLine(std::string_view text);
  /// Writes the text without a line end.
  void writeText(std::string_view text);
  std::uint8_t cursorColumn() const;
  std::uint8_t cursorRow() const;
  /// Moves the cursor; 0 stands for the current column or row. Does nothing
  /// when the target lies beyond the screen.
  void moveCursor(std::uint8_t column, std::uint8_t row);
  /// Waits for one key press and tells what arrived: a key, a get-out key,
  /// a failed read or the end of input (see InputReader::readKey). Standard
  /// input on another session's terminal is not read: a failed read.
  KeyPress readKey();

  /// Hands everything buffered to the terminal.
  void flush();
  /// Performs `update` `times` times. When one run of `update` leaves the
  /// tracked cursor where it found it, its bytes are repeated instead of
  /// running it again, which keeps millions of identical updates cheap. The
  /// bytes sent are the same as those of `times` runs; `update` must write
  /// the same each time it starts from the same position.
  void repeat(std::uint64_t times, const std::function<void()>& update);

  /// The buffer is drained once it holds this many bytes.
  static constexpr std::size_t kDrainSize = std::size_t{64} * 1024;

 private:
  void startOnTerminal(bool inputTerminal, std::string_view getOut);
  void findCursorPosition(bool terminalCanAnswer);
  void drainIfFull();
  bool runRecorded(const std::function<void()>& update, std::string& unit);
  void repeatUnit(const std::string& unit, std::uint64_t times);

  Terminal& terminal_;
  ScreenCursor cursor_;
  InputReader keys_;
  /// A long run of copies held until the next flush, with the text that
  /// was buffered before it; buffer_ holds what follows it.
  struct HeldRun {
    std::string lead;
    std::string unit;
    std::string_view block;  ///< copies of unit in repeated_
    std::uint64_t times = 0;
  };

  std::string buffer_;
  HeldRun heldRun_;
  std::uint64_t drainCount_ = 0;
  RepeatedText repeated_;
  bool recording_ = false;
  bool rawMode_ = false;
  bool inputIsOtherSessions_ = false;
};

}  // namespace quorle

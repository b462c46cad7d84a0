#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/input_parser.h"
#include "console/screen_cursor.h"
#include "console/terminal.h"

namespace quorle {

/// What arrived where a key was awaited.
struct KeyPress {
  enum class Kind {
    /// A key: an ordinary byte, or a key's escape sequence (a cursor,
    /// function or Alt key, Escape alone).
    kKey,
    /// The interrupt, quit, suspend or end-of-file key, or the end of input
    /// from a terminal (the end-of-file key in line mode, or a hang-up).
    kGetOut,
    /// Reading standard input failed: nobody answered.
    kReadFailed,
    /// A pipe or a file ended.
    kEndOfInput,
  };
  Kind kind = Kind::kEndOfInput;
  /// kKey: the key's byte, Escape (27) for a key that sends an escape
  /// sequence; kGetOut: the byte, 0 for the end of input. 0 otherwise.
  char byte = 0;

  /// Whether it may stand for consent: a key, or the end of a pipe or a
  /// file (a script's way of saying yes). A key pressed to get out, a
  /// failed read or a terminal's end of input never does.
  bool mayConsent() const { return kind == Kind::kKey || kind == Kind::kEndOfInput; }
};

/// The one reader of standard input: the reply to the start-up position
/// query, the keys, and what is left of a late reply when the run ends. It
/// reads byte by byte (a whole line at a time in line mode), and sorts what
/// arrives with one grammar (input_parser.h) into key presses, get-out keys
/// and terminal reports; a report is read whole and dropped.
class InputReader {
 public:
  explicit InputReader(Terminal& terminal);

  /// How standard input is read from now on. `fromTerminal`: standard
  /// input is a terminal. `lineMode`: that terminal stays in its normal
  /// line mode (standard output is redirected), so a whole line arrives at
  /// once. `getOutCharacters`: the terminal's own interrupt, quit, suspend
  /// and end-of-file characters as set before raw mode; bytes 3, 28, 26 and
  /// 4 get out in any case.
  void setSource(bool fromTerminal, bool lineMode, std::string_view getOutCharacters);

  /// Reads the reply to the position query just sent: the position, or
  /// nothing when no reply comes within the wait, the reply names no
  /// position on the screen, or the input ends or fails. Bytes before the
  /// reply (keys typed ahead, other reports) are passed over and lost; at
  /// most kMaxBytesBeforeReply of them. Each read takes all that has
  /// arrived, so that a reply is never split with another reader of the
  /// terminal; what arrived with the reply after it is kept and read
  /// first by readKey and dropArrivedReply. Reads nothing that arrives
  /// after the reply.
  std::optional<CursorPosition> readPositionReply();

  /// Waits for a key press. Terminal reports are dropped, and so is a late
  /// reply to the position query: while one is outstanding, each byte after
  /// an Escape is waited for kLateReplyByteWaitMilliseconds, long enough for
  /// a 300-baud line.
  KeyPress readKey();

  /// At the end of the run: a late reply to the position query (or its
  /// rest) that has arrived by now is read and dropped, so that it does not
  /// reach the program that reads the terminal next. Reading stops at the
  /// first byte that cannot belong to the reply; other bytes typed ahead
  /// stay, but for that one (a terminal cannot be un-read). Only while a
  /// reply is outstanding, and once.
  void dropArrivedReply();

 private:
  enum class ByteStatus { kByte, kWaitRanOut, kEnd, kFailed };
  struct NextByte {
    ByteStatus status;
    char byte = 0;
  };

  KeyPress readPress();
  KeyPress pressFor(const InputEvent& event) const;
  NextByte nextByte(int waitMilliseconds);
  NextByte nextRawByte(int waitMilliseconds);
  NextByte nextLineByte(int waitMilliseconds);
  void dropRestOfLine();

  Terminal& terminal_;
  InputParser parser_;
  bool fromTerminal_ = false;
  bool lineMode_ = false;
  std::string getOut_;
  // Raw mode: the piece read last (a whole reply to the position query and
  // what came with it, else one byte), how much of it arrived, and how far
  // it is taken. A member, not a stack buffer: the run may have a small
  // stack.
  std::array<char, 256> arrived_{};
  std::size_t arrivedCount_ = 0;
  std::size_t arrivedPosition_ = 0;
  // Line mode: the piece of the line read last, how far it is taken, and
  // whether the line ends in it.
  std::string line_;
  std::size_t linePosition_ = 0;
  bool lineComplete_ = true;
};

}  // namespace quorle

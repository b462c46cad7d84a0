#pragma once

#include <optional>
#include <string>
#include <utility>

#include "console/terminal.h"

namespace quorle {

/// Reads one key press from standard input and turns it into one byte.
class KeyReader {
 public:
  explicit KeyReader(Terminal& terminal);

  /// Line mode: standard input is a terminal left in its normal line mode
  /// (standard output is redirected), so a whole line arrives at once.
  void setLineMode(bool lineMode) { lineMode_ = lineMode; }

  /// The start of a cursor position report whose rest has not arrived yet
  /// (its bytes after the Escape): the rest is read and dropped when it
  /// comes, before the next key.
  void dropRestOfReply(std::string begun) { restOfReply_ = std::move(begun); }

  /// The waiting code of a special key, otherwise the next key: an ordinary
  /// byte unchanged except DEL, which becomes backspace (8); a lone Escape
  /// (27); 0 for a special key, whose code is kept for the next call
  /// (see key_codes.h); 0 at the end of input or on a read failure. A
  /// cursor position report is no key: it is read and dropped.
  char readKey();

 private:
  char readRawKey();
  char readLineKey();
  std::optional<std::string> readEscapeSequence();
  void readSequenceBody(char introducer, std::string& sequence);
  bool continuesReply(char byte);
  void waitForKey();
  std::optional<char> readByte();
  std::optional<char> readFollowingByte();

  Terminal& terminal_;
  bool lineMode_ = false;
  std::optional<char> pendingCode_;
  std::optional<std::string> restOfReply_;
};

/// How long the reader waits for each further byte of an escape sequence.
inline constexpr int kSequenceByteWaitMilliseconds = 10;

}  // namespace quorle

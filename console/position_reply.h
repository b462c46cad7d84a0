#pragma once

#include <optional>
#include <string>

#include "console/screen_cursor.h"
#include "console/terminal.h"

namespace quorle {

/// Finds the terminal's reply to the cursor position query, ESC [ row ; col R,
/// in the bytes read after the query. Bytes before the reply (keys typed
/// ahead, other control sequences) are passed over and lost.
class PositionReplyParser {
 public:
  enum class Result { kNeedMore, kFound, kMalformed };

  /// Takes the next byte read. kMalformed: a reply came (a control sequence
  /// ending in R) but it does not name a row and a column from 1 to 255.
  Result feed(char byte);
  /// The position named by the reply, once feed returned kFound.
  CursorPosition position() const { return position_; }

 private:
  enum class State { kScanning, kAfterEscape, kInSequence };
  Result finishSequence(char final);

  State state_ = State::kScanning;
  std::string parameters_;
  CursorPosition position_;
};

/// The longest run of bytes read while waiting for the reply; a terminal
/// that sends more without replying is taken as not replying.
inline constexpr int kMaxBytesBeforeReply = 4096;
/// How long each wait for the next byte of the reply lasts.
inline constexpr int kReplyWaitMilliseconds = 1000;

/// Reads standard input byte by byte until the reply to a position query
/// that was already sent; nullopt when a wait runs out, the input ends or
/// fails, or the reply is malformed. Reads nothing after the reply.
std::optional<CursorPosition> readPositionReply(Terminal& terminal);

}  // namespace quorle

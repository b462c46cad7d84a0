#pragma once

#include <optional>
#include <string>
#include <string_view>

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
  /// ending in R) but it does not name a row and a column from 1 to
  /// kLargestScreenSide.
  Result feed(char byte);
  /// The position named by the reply, once feed returned kFound.
  CursorPosition position() const { return position_; }
  /// When the bytes fed last may be the start of a reply: those after its
  /// Escape ("" or "[", then digits and ';'), e.g. "[7;".
  std::optional<std::string> unfinishedReply() const;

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
/// The most parameter bytes (between ESC [ and R) a reply may have; long
/// enough for any honest reply, a longer one is garbage.
inline constexpr std::size_t kMaxReplyParameterBytes = 16;
/// How long each wait for the next byte of the reply lasts.
inline constexpr int kReplyWaitMilliseconds = 1000;

struct PositionReplyRead {
  /// nullopt when a wait runs out, the input ends or fails, or the reply is
  /// malformed.
  std::optional<CursorPosition> position;
  /// When a wait ran out in the middle of what may be the reply: its bytes
  /// after the Escape, read so far. The rest of a slow reply comes later.
  std::optional<std::string> unfinished;
};

/// Reads standard input byte by byte until the reply to a position query
/// that was already sent. Reads nothing after the reply.
PositionReplyRead readPositionReply(Terminal& terminal);

/// Whether `parameters` may stand between ESC [ and R of a reply: digits and
/// ';' only, at most kMaxReplyParameterBytes of them.
bool isReplyParameters(std::string_view parameters);

/// Whether the bytes after an Escape form a whole cursor position report,
/// "[" digits ";" digits "R". F3 with a modifier key sends the same form on
/// some terminals ("[1;2R") and is taken for a report too.
bool isPositionReport(std::string_view afterEscape);

}  // namespace quorle

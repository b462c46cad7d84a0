#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen_cursor.h"

/// The one grammar of what arrives on standard input: ordinary bytes, the
/// escape sequences that keys send, and the reports that a terminal sends on
/// its own or in answer to a query. It follows ECMA-48: ESC [ starts a
/// control sequence (parameter bytes 0x30-0x3F, intermediate bytes
/// 0x20-0x2F, one final byte 0x40-0x7E); ESC ], ESC P, ESC _, ESC ^ and
/// ESC X start a control string (OSC, DCS, APC, PM, SOS) that runs to BEL or
/// ESC \. Beside it: the X10 mouse report, ESC [ M and three bytes of any
/// value, the Linux console's ESC [ [ and a letter for F1 to F5, and a
/// bracketed paste, everything from ESC [ 200 ~ to ESC [ 201 ~.
///
/// Keys in the keyboard protocols, xterm's modifyOtherKeys (ESC [ 27 ;
/// modifiers ; code ~) and the CSI-u protocol (ESC [ code [: shifted
/// [: base]] [; modifiers [: event]] [; text] u), are the keys they encode:
/// a key that types a byte in a terminal's plain mode (n, Shift with n,
/// Ctrl with c, Enter) is that byte, so that it is judged as if it had come
/// as one.
namespace quorle {

enum class InputEventKind {
  /// An ordinary byte, outside any sequence, or the byte that a key in a
  /// keyboard-protocol encoding types.
  kByte,
  /// A key that sends an escape sequence: Escape alone, Alt with a key
  /// (ESC and the key's byte), a cursor, function or editing key.
  kKey,
  /// ESC [ row ; column R: digits, one ';', digits, at most
  /// kMaxReplyParameterBytes of them. F3 with a modifier key sends the same
  /// form on some terminals ("ESC [ 1 ; 2 R") and is taken for a report too.
  kPositionReport,
  /// Any other report (mouse, focus, device attributes, a control string),
  /// any control sequence that no key sends, a paste, and a key's repeat
  /// or release that the keyboard protocol reports.
  kReport,
};

struct InputEvent {
  InputEventKind kind = InputEventKind::kByte;
  /// kByte: the byte.
  char byte = 0;
  /// kPositionReport: the bytes between ESC [ and R, e.g. "7;12".
  std::string parameters{};
};

/// The most parameter bytes (between ESC [ and R) a position report may
/// have; long enough for any honest report, a longer one is something else.
inline constexpr std::size_t kMaxReplyParameterBytes = 16;
/// The most parameter bytes of a control sequence that are kept to tell
/// what it is: enough for a key of the keyboard protocols with its
/// alternates and text; a longer sequence is a report.
inline constexpr std::size_t kMaxKeptParameterBytes = 96;
/// The most bytes of one sequence that are counted (pendingBytes): more
/// than the longest sequence whose length tells anything (ESC [, the kept
/// parameters and one more, a final byte). A paste or a control string
/// may be far longer; it counts as this many.
inline constexpr std::size_t kMaxCountedSequenceBytes = kMaxKeptParameterBytes + 4;

/// A wait for the next byte without limit.
inline constexpr int kWaitWithoutLimit = -1;
/// How long each byte may take while the reply to the position query is
/// awaited and nothing else is read.
inline constexpr int kReplyWaitMilliseconds = 1000;
/// The most bytes before the reply (keys typed ahead, other reports) that
/// are read while nothing else is; a terminal that sends more without
/// replying is taken as not replying yet.
inline constexpr int kMaxBytesBeforeReply = 4096;
/// How long each further byte of an escape sequence may take.
inline constexpr int kSequenceByteWaitMilliseconds = 10;
/// The same while a reply to the position query is late, and inside a
/// paste: a 300-baud line brings a byte every 33 ms, and a paste comes as
/// fast as the line carries it, in pieces as far apart.
inline constexpr int kLateReplyByteWaitMilliseconds = 200;

/// Turns bytes, fed one at a time, into events, and knows whether a reply
/// to the position query is awaited. The reader asks it how long the next
/// byte may take and tells it when that wait ran out; the parser never
/// waits.
class InputParser {
 public:
  /// Takes the next byte; the event it completes, if any. The bytes of an
  /// unfinished sequence that a byte breaks off (an Escape in its middle, a
  /// control byte in a control sequence) are dropped without an event.
  std::optional<InputEvent> feed(char byte);

  /// The wait for the next byte (nextByteWait) ran out: the sequence in
  /// progress ends. Escape alone, or an Escape with the byte that would
  /// begin a sequence but nothing more (ESC [, ESC O, ESC ], ...), is a key
  /// (Escape, Alt with that key); any longer unfinished sequence is cut
  /// short and dropped. While a reply is awaited, a beginning that may be
  /// its start is kept instead (a lone Escape only while nothing but the
  /// reply is read), and the bytes that come next continue it as long as
  /// they fit a position report; the first byte that does not fit drops it
  /// and is read afresh. Once the wait for the reply alone has run out, the
  /// reply is late: keys are read meanwhile.
  std::optional<InputEvent> waitRanOut();
  /// The input ended inside a sequence: it ends as after a wait that runs
  /// out, and no beginning of it is kept as the start of a reply.
  std::optional<InputEvent> inputEnded();

  /// The position query went out: its reply is awaited, and until it comes
  /// nothing but the reply is read (bytes before it are passed over).
  void awaitReply();
  /// Whether nothing but the reply is being read: until it comes, the wait
  /// for it runs out, or kMaxBytesBeforeReply bytes came before it.
  bool readingReplyAlone() const { return reply_ == Reply::kAlone; }
  /// The run ends: what has arrived of a late reply by now is read and
  /// dropped. Whether a reply is awaited; the reader then feeds bytes while
  /// they may belong to it (mayBecomePositionReport) and calls forgetReply.
  bool runEnds();
  /// No reply is awaited any more: the reading at the end of the run is
  /// over, or the input ended or failed while the reply alone was read.
  /// The sequence in progress stays as it is: after a failed read its rest
  /// may still come.
  void forgetReply() { reply_ = Reply::kNone; }

  /// How long the next byte may take, in milliseconds (kWaitWithoutLimit:
  /// as long as it takes): while the reply alone is read, the reply's wait;
  /// at the end of the run nothing, once a late reply has begun to arrive
  /// the late reply's wait; otherwise no limit outside a sequence, and
  /// within one the sequence's wait (the late reply's wait while a reply
  /// is late or inside a paste).
  int nextByteWait() const;

  /// Inside a sequence whose further bytes come at once or not at all (the
  /// reader waits a short time for each), not in the kept start of a reply.
  bool inSequence() const;
  /// Inside a bracketed paste, which may be long and come in pieces, over
  /// several lines.
  bool inPaste() const;
  /// Whether the bytes of the sequence in progress, or the kept start of a
  /// reply, may still become a position report.
  bool mayBecomePositionReport() const;
  /// How many bytes the sequence in progress (or the kept start of a
  /// reply) has taken so far, at most kMaxCountedSequenceBytes; 0 outside
  /// one.
  std::size_t pendingBytes() const { return pending_; }
  /// How many parameter bytes of the control sequence in progress are kept.
  std::size_t keptParameterBytes() const { return parameters_.size(); }

 private:
  enum class State {
    kGround,
    kEscape,        // after ESC
    kCsi,           // after ESC [
    kLinuxKey,      // after ESC [ [
    kX10Mouse,      // after ESC [ M: three bytes follow
    kSs3,           // after ESC O
    kString,        // inside OSC, DCS, APC, PM or SOS
    kStringEscape,  // an ESC inside a string: ST when '\' follows
    kReplyRest,     // the kept start of a reply, continued by fitting bytes
    kPaste,         // inside a bracketed paste
  };
  // Where the reply to the position query stands.
  enum class Reply {
    kNone,     // not awaited
    kAlone,    // awaited, and nothing else is read
    kLate,     // awaited while keys are read
    kRunEnds,  // what has arrived of it is read at the end of the run
  };

  std::optional<InputEvent> feedState(char byte);
  std::optional<InputEvent> feedGround(char byte);
  std::optional<InputEvent> feedEscape(char byte);
  std::optional<InputEvent> feedCsi(char byte);
  std::optional<InputEvent> feedSs3(char byte);
  std::optional<InputEvent> feedString(char byte);
  std::optional<InputEvent> feedReplyRest(char byte);
  std::optional<InputEvent> feedPaste(char byte);
  std::optional<InputEvent> finishCsi(char final);
  std::optional<InputEvent> restartWith(char byte);
  std::optional<InputEvent> end(InputEventKind kind);
  std::optional<InputEvent> endPositionReport();
  std::optional<InputEvent> endSequence(bool keepReplyStart, bool loneEscapeIsKey);
  void noteReply(const std::optional<InputEvent>& event);
  bool continuesReply(char byte) const;
  void beginSequence();
  void count();

  State state_ = State::kGround;
  std::size_t pending_ = 0;
  // Parameter and intermediate bytes of a control sequence, kept up to one
  // more than kMaxKeptParameterBytes (enough to tell it is too long).
  std::string parameters_;
  bool intermediates_ = false;
  // kReplyRest: the kept start has its '[' (else it is the Escape alone).
  bool replyBracket_ = false;
  int mouseBytesLeft_ = 0;
  // kPaste: how many bytes of the end marker came last.
  std::size_t pasteEndMatched_ = 0;
  Reply reply_ = Reply::kNone;
  // kAlone: the bytes read since the query went out.
  int bytesSinceQuery_ = 0;
  // kRunEnds: a byte has come since the run began to end.
  bool arrivedAtRunEnd_ = false;
};

/// The position a position report names (its parameters, "row;column"),
/// when the row and the column are numbers from 1 to kLargestScreenSide.
std::optional<CursorPosition> reportedPosition(std::string_view parameters);

}  // namespace quorle

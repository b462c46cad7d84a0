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

/// Turns bytes, fed one at a time, into events. The reader tells it when the
/// wait for the next byte of a sequence ran out; the parser never waits.
class InputParser {
 public:
  /// Takes the next byte; the event it completes, if any. The bytes of an
  /// unfinished sequence that a byte breaks off (an Escape in its middle, a
  /// control byte in a control sequence) are dropped without an event.
  std::optional<InputEvent> feed(char byte);

  /// What to make of an unfinished sequence whose next byte did not come in
  /// time.
  struct Cut {
    /// A reply to the position query is still awaited: a beginning that may
    /// be its start (a lone Escape only when loneEscapeIsKey is false) is
    /// kept, and the bytes that come next continue it as long as they fit a
    /// position report; the first byte that does not fit drops it and is
    /// read afresh.
    bool keepReplyStart = false;
    /// Escape alone is the Escape key (while a key is awaited).
    bool loneEscapeIsKey = true;
  };
  /// The wait for the next byte of the sequence in progress ran out: the
  /// sequence ends. Escape alone, or an Escape with the byte that would
  /// begin a sequence but nothing more (ESC [, ESC O, ESC ], ...), is a key
  /// (Escape, Alt with that key); any longer unfinished sequence is cut
  /// short and dropped, or kept as the reply's start (see Cut).
  std::optional<InputEvent> waitRanOut(Cut cut);

  /// Inside a sequence whose further bytes come at once or not at all (the
  /// reader waits a short time for each), not in the kept start of a reply.
  bool inSequence() const;
  /// Inside a bracketed paste, which may be long and come in pieces.
  bool inPaste() const;
  /// Whether the bytes of the sequence in progress, or the kept start of a
  /// reply, may still become a position report.
  bool mayBecomePositionReport() const;
  /// How many bytes the sequence in progress (or the kept start of a
  /// reply) has taken so far; 0 outside one.
  std::size_t pendingBytes() const { return pending_; }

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
  bool continuesReply(char byte) const;
  void beginSequence();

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
};

/// The position a position report names (its parameters, "row;column"),
/// when the row and the column are numbers from 1 to kLargestScreenSide.
std::optional<CursorPosition> reportedPosition(std::string_view parameters);

}  // namespace quorle

#include "console/input_parser.h"

#include "console/control_sequences.h"
#include "console/sequence_parameters.h"
#include "text/byte_names.h"

namespace quorle {
namespace {

constexpr char kBel = 0x07;

// The final bytes of the control sequences that keys send: the cursor keys
// (A-D), Begin (E, and G on the Linux console), End (F), Home (H), F1, F2
// and F4 with a modifier (P, Q, S), Shift-Tab (Z), the numbered keys (~, and
// rxvt's ^ and @ with Ctrl), rxvt's Shift with a cursor key (a-d), and the
// keys of the CSI-u keyboard protocol (u). R is left out: ESC [ ... R is a
// position report.
constexpr std::string_view kKeyFinalBytes = "ABCDEFGHPQSZabcdu~^@";

// Bracketed paste: ESC [ 200 ~ starts a paste, ESC [ 201 ~ ends it.
constexpr std::string_view kPasteStart = "200";
constexpr std::string_view kPasteEndParameter = "201";
constexpr std::string_view kPasteEnd = "\x1b[201~";

// xterm's modifyOtherKeys form of a key: ESC [ 27 ; modifiers ; code ~.
constexpr std::string_view kModifiedKeyPrefix = "27";

// The modifier bits of the keyboard protocols (the parameter less one).
constexpr unsigned kShift = 1;
constexpr unsigned kCtrl = 4;
// Alt, Super, Hyper and Meta: with one of them a key is no plain byte, as
// Alt with a key (ESC and its byte) is none. Caps Lock and Num Lock (64,
// 128) only say how the locks stand.
constexpr unsigned kOtherModifiers = 2 | 8 | 16 | 32;

// The event type of the keyboard protocol: press (1), repeat (2), release (3).
constexpr unsigned kPress = 1;
constexpr bool isRepeatOrRelease(unsigned event) { return event == 2 || event == 3; }

// A private parameter marker ('<', '=', '>', '?') opens the parameters of
// reports (SGR mouse, device attributes), never those of a key.
bool isPrivateMarker(char byte) { return byte >= 0x3C && byte <= 0x3F; }

// Control strings hold the bytes 0x08-0x0D and 0x20 up; BEL or ESC \ ends
// one; any other control byte breaks it off.
bool breaksString(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return value < 0x20 && (value < 0x08 || value > 0x0D);
}

// Digits, one ';' after at least one digit, digits: the beginning of the
// parameters of a position report, at most kMaxReplyParameterBytes long.
bool isPositionPrefix(std::string_view parameters) {
  if (parameters.size() > kMaxReplyParameterBytes) return false;
  const SequenceParameters fields(parameters);
  switch (fields.fieldCount()) {
    case 1:
      return fields.isPlainNumber(0);
    case 2:
      return fields.isPlainNumber(0) && !fields.isEmpty(0) && fields.isPlainNumber(1);
    default:
      return false;
  }
}

// The whole parameters of a position report: row ; column.
bool isPositionParameters(std::string_view parameters) {
  const SequenceParameters fields(parameters);
  return isPositionPrefix(parameters) && fields.fieldCount() == 2 && !fields.isEmpty(1);
}

// The byte a key with these modifiers types in a terminal's plain mode, when
// it types one: Ctrl with a letter or one of @ [ \ ] ^ _ its control byte,
// Ctrl with Space NUL, Ctrl with ? DEL, Shift a letter's capital (or the
// shifted key the terminal names), the key itself otherwise.
std::optional<char> typedByte(unsigned code, unsigned shifted, unsigned modifiers) {
  if ((modifiers & kOtherModifiers) != 0 || code > 0x7F) return std::nullopt;
  if ((modifiers & kCtrl) != 0) {
    if (code >= 'a' && code <= 'z') return static_cast<char>(code - 'a' + 1);
    if (code >= '@' && code <= '_') return static_cast<char>(code - '@');
    if (code == ' ') return '\0';
    if (code == '?') return kDel;
    return std::nullopt;
  }
  if ((modifiers & kShift) != 0 && shifted != 0) {
    if (shifted > 0x7F) return std::nullopt;
    return static_cast<char>(shifted);
  }
  if ((modifiers & kShift) != 0 && code >= 'a' && code <= 'z') {
    return static_cast<char>(code - 'a' + 'A');
  }
  return static_cast<char>(code);
}

// What a key of the keyboard protocols stands for: CSI code [: shifted
// [: base]] [; modifiers [: event]] [; text] u, or xterm's CSI 27 ;
// modifiers ; code ~. A press of a key that types a byte is that byte; a
// press of any other key is a key; a repeat or a release is no key press
// at all and is dropped like a report.
InputEvent protocolKey(std::string_view parameters, char final) {
  const SequenceParameters fields(parameters);
  const bool modifyOtherKeys = final == '~';
  const std::size_t codeField = modifyOtherKeys ? 2 : 0;
  const std::size_t modifierField = 1;
  const std::optional<unsigned> code = fields.number(codeField, 0, 0);
  const std::optional<unsigned> shifted = fields.number(codeField, 1, 0);
  const std::optional<unsigned> modifiers = fields.number(modifierField, 0, 1);
  const std::optional<unsigned> event = fields.number(modifierField, 1, kPress);
  const bool wellFormed = code && *code > 0 && shifted && modifiers && *modifiers >= 1 && event &&
                          (!modifyOtherKeys || fields.fieldCount() == 3);
  if (!wellFormed) return InputEvent{InputEventKind::kKey};
  if (isRepeatOrRelease(*event)) return InputEvent{InputEventKind::kReport};
  if (*event != kPress) return InputEvent{InputEventKind::kKey};
  if (const std::optional<char> byte = typedByte(*code, *shifted, *modifiers - 1)) {
    return InputEvent{InputEventKind::kByte, *byte};
  }
  return InputEvent{InputEventKind::kKey};
}

// A key of a terminal's own form (a cursor or function key) that the
// keyboard protocol marks as repeated or released: ESC [ 1 ; 1 : 3 A.
bool isRepeatOrReleaseOfKey(std::string_view parameters) {
  const std::optional<unsigned> event = SequenceParameters(parameters).number(1, 1, kPress);
  return event && isRepeatOrRelease(*event);
}

}  // namespace

std::optional<InputEvent> InputParser::feed(char byte) {
  std::optional<InputEvent> event = feedState(byte);
  noteReply(event);
  return event;
}

// The reply comes with its report. While it alone is read, too many bytes
// before it (those that may still become it do not count) make it late.
void InputParser::noteReply(const std::optional<InputEvent>& event) {
  if (event && event->kind == InputEventKind::kPositionReport) {
    reply_ = Reply::kNone;
  } else if (reply_ == Reply::kAlone) {
    ++bytesSinceQuery_;
    const std::size_t mayBeReply = mayBecomePositionReport() ? pending_ : 0;
    if (bytesSinceQuery_ - static_cast<int>(mayBeReply) > kMaxBytesBeforeReply) {
      reply_ = Reply::kLate;
    }
  } else if (reply_ == Reply::kRunEnds) {
    arrivedAtRunEnd_ = true;
  }
}

std::optional<InputEvent> InputParser::feedState(char byte) {
  switch (state_) {
    case State::kGround:
      return feedGround(byte);
    case State::kEscape:
      return feedEscape(byte);
    case State::kCsi:
      return feedCsi(byte);
    case State::kLinuxKey:
      if (byte == kEsc || !isFinalByte(byte)) return restartWith(byte);
      return end(InputEventKind::kKey);
    case State::kX10Mouse:
      // Any byte: the button and the two coordinates, each 32 more than its value.
      count();
      if (--mouseBytesLeft_ == 0) return end(InputEventKind::kReport);
      return std::nullopt;
    case State::kSs3:
      return feedSs3(byte);
    case State::kString:
      return feedString(byte);
    case State::kStringEscape:
      if (byte == '\\') return end(InputEventKind::kReport);
      // The Escape broke the string off and begins a sequence of its own.
      beginSequence();
      return feedEscape(byte);
    case State::kReplyRest:
      return feedReplyRest(byte);
    case State::kPaste:
      return feedPaste(byte);
  }
  return std::nullopt;
}

std::optional<InputEvent> InputParser::feedGround(char byte) {
  if (byte == kEsc) {
    beginSequence();
    return std::nullopt;
  }
  return InputEvent{InputEventKind::kByte, byte};
}

std::optional<InputEvent> InputParser::feedEscape(char byte) {
  if (byte == kEsc) {  // Escape alone, and a new sequence
    beginSequence();
    return InputEvent{InputEventKind::kKey};
  }
  count();
  switch (byte) {
    case '[':
      state_ = State::kCsi;
      return std::nullopt;
    case 'O':
      state_ = State::kSs3;
      return std::nullopt;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
      state_ = State::kString;
      return std::nullopt;
    default:
      return end(InputEventKind::kKey);  // Alt with a key
  }
}

std::optional<InputEvent> InputParser::feedCsi(char byte) {
  if (byte == kEsc) return restartWith(byte);
  if (byte == '[' && pending_ == 2) {  // the Linux console's F1 to F5
    count();
    state_ = State::kLinuxKey;
    return std::nullopt;
  }
  if (isParameterOrIntermediate(byte)) {
    count();
    if (byte < 0x30) intermediates_ = true;
    if (parameters_.size() <= kMaxKeptParameterBytes) parameters_ += byte;
    return std::nullopt;
  }
  if (isFinalByte(byte)) {
    count();
    return finishCsi(byte);
  }
  return restartWith(byte);
}

std::optional<InputEvent> InputParser::finishCsi(char final) {
  if (!intermediates_ && final == 'R' && isPositionParameters(parameters_)) {
    return endPositionReport();
  }
  if (!intermediates_ && final == 'M' && parameters_.empty()) {
    state_ = State::kX10Mouse;
    mouseBytesLeft_ = 3;
    return std::nullopt;
  }
  const bool marked = !parameters_.empty() && isPrivateMarker(parameters_.front());
  if (intermediates_ || marked || kKeyFinalBytes.find(final) == std::string_view::npos ||
      parameters_.size() > kMaxKeptParameterBytes) {
    return end(InputEventKind::kReport);
  }
  if (final == '~' && parameters_ == kPasteStart) {
    state_ = State::kPaste;
    pasteEndMatched_ = 0;
    return std::nullopt;
  }
  // An end of a paste without its start is no key either.
  if (final == '~' && parameters_ == kPasteEndParameter) return end(InputEventKind::kReport);
  const bool protocolForm =
      final == 'u' || (final == '~' && parameters_.starts_with(kModifiedKeyPrefix) &&
                       parameters_.size() > kModifiedKeyPrefix.size() &&
                       parameters_[kModifiedKeyPrefix.size()] == ';');
  if (protocolForm) {
    InputEvent key = protocolKey(parameters_, final);
    end(key.kind);
    return key;
  }
  return end(isRepeatOrReleaseOfKey(parameters_) ? InputEventKind::kReport : InputEventKind::kKey);
}

// Everything up to ESC [ 201 ~ is pasted text, Escape bytes included: no
// key press.
std::optional<InputEvent> InputParser::feedPaste(char byte) {
  count();
  if (byte == kPasteEnd[pasteEndMatched_]) {
    if (++pasteEndMatched_ == kPasteEnd.size()) return end(InputEventKind::kReport);
  } else {
    pasteEndMatched_ = byte == kEsc ? 1 : 0;
  }
  return std::nullopt;
}

// ESC O and a letter; old xterms put a modifier digit between them.
std::optional<InputEvent> InputParser::feedSs3(char byte) {
  if (byte == kEsc) return restartWith(byte);
  if (isParameterOrIntermediate(byte)) {
    count();
    return std::nullopt;
  }
  if (isFinalByte(byte)) return end(InputEventKind::kKey);
  return restartWith(byte);
}

std::optional<InputEvent> InputParser::feedString(char byte) {
  if (byte == kBel) return end(InputEventKind::kReport);
  if (byte == kEsc) {
    count();
    state_ = State::kStringEscape;
    return std::nullopt;
  }
  if (breaksString(byte)) return restartWith(byte);
  count();
  return std::nullopt;
}

std::optional<InputEvent> InputParser::feedReplyRest(char byte) {
  if (!continuesReply(byte)) return restartWith(byte);
  count();
  if (byte == '[') {
    replyBracket_ = true;
  } else if (byte == 'R') {
    return endPositionReport();
  } else {
    parameters_ += byte;
  }
  return std::nullopt;
}

bool InputParser::continuesReply(char byte) const {
  if (!replyBracket_) return byte == '[';
  if (byte == 'R') return isPositionParameters(parameters_);
  return isPositionPrefix(parameters_ + byte);
}

// The unfinished sequence is dropped; the byte is read as if it came first.
std::optional<InputEvent> InputParser::restartWith(char byte) {
  state_ = State::kGround;
  pending_ = 0;
  return feedGround(byte);
}

std::optional<InputEvent> InputParser::end(InputEventKind kind) {
  state_ = State::kGround;
  pending_ = 0;
  return InputEvent{kind};
}

std::optional<InputEvent> InputParser::endPositionReport() {
  InputEvent report{InputEventKind::kPositionReport, 0, parameters_};
  end(InputEventKind::kPositionReport);
  return report;
}

// Counts a byte of the sequence in progress, up to kMaxCountedSequenceBytes.
void InputParser::count() {
  if (pending_ < kMaxCountedSequenceBytes) ++pending_;
}

void InputParser::beginSequence() {
  state_ = State::kEscape;
  pending_ = 1;
  parameters_.clear();
  intermediates_ = false;
  replyBracket_ = false;
  mouseBytesLeft_ = 0;
}

std::optional<InputEvent> InputParser::waitRanOut() {
  const bool awaited = reply_ == Reply::kAlone || reply_ == Reply::kLate;
  const bool loneEscapeIsKey = reply_ != Reply::kAlone;
  if (reply_ == Reply::kAlone) reply_ = Reply::kLate;
  return endSequence(awaited, loneEscapeIsKey);
}

std::optional<InputEvent> InputParser::inputEnded() { return endSequence(false, true); }

std::optional<InputEvent> InputParser::endSequence(bool keepReplyStart, bool loneEscapeIsKey) {
  if (!inSequence()) return std::nullopt;
  const bool loneEscape = state_ == State::kEscape;
  if (keepReplyStart && mayBecomePositionReport() && !(loneEscape && loneEscapeIsKey)) {
    replyBracket_ = !loneEscape;
    state_ = State::kReplyRest;
    return std::nullopt;
  }
  // An Escape alone, also one that broke a string off.
  if (loneEscape || state_ == State::kStringEscape) return end(InputEventKind::kKey);
  // ESC [, ESC O, ESC ], ESC P, ...: Alt with that key.
  const bool introducerOnly =
      state_ == State::kCsi || state_ == State::kSs3 || state_ == State::kString;
  if (introducerOnly && pending_ == 2) return end(InputEventKind::kKey);
  state_ = State::kGround;  // cut short: neither a key nor a whole report
  pending_ = 0;
  return std::nullopt;
}

void InputParser::awaitReply() {
  reply_ = Reply::kAlone;
  bytesSinceQuery_ = 0;
}

bool InputParser::runEnds() {
  if (reply_ == Reply::kNone) return false;
  reply_ = Reply::kRunEnds;
  arrivedAtRunEnd_ = false;
  return true;
}

int InputParser::nextByteWait() const {
  switch (reply_) {
    case Reply::kAlone:
      return kReplyWaitMilliseconds;
    case Reply::kRunEnds:
      // Only what is there already; once the reply has begun, its further
      // bytes are waited for as on a slow line.
      return arrivedAtRunEnd_ || inSequence() ? kLateReplyByteWaitMilliseconds : 0;
    case Reply::kLate:
      return inSequence() ? kLateReplyByteWaitMilliseconds : kWaitWithoutLimit;
    case Reply::kNone:
      break;
  }
  if (!inSequence()) return kWaitWithoutLimit;
  return inPaste() ? kLateReplyByteWaitMilliseconds : kSequenceByteWaitMilliseconds;
}

bool InputParser::inSequence() const {
  return state_ != State::kGround && state_ != State::kReplyRest;
}

bool InputParser::inPaste() const { return state_ == State::kPaste; }

bool InputParser::mayBecomePositionReport() const {
  switch (state_) {
    case State::kEscape:
    case State::kReplyRest:
      return true;
    case State::kCsi:
      return !intermediates_ && isPositionPrefix(parameters_);
    default:
      return false;
  }
}

std::optional<CursorPosition> reportedPosition(std::string_view parameters) {
  if (!isPositionParameters(parameters)) return std::nullopt;
  const SequenceParameters fields(parameters);
  const std::optional<unsigned> row = fields.number(0, 0, 0);
  const std::optional<unsigned> column = fields.number(1, 0, 0);
  const auto onScreen = [](std::optional<unsigned> side) {
    return side && *side >= 1 && *side <= static_cast<unsigned>(kLargestScreenSide);
  };
  if (!onScreen(row) || !onScreen(column)) return std::nullopt;
  return CursorPosition{static_cast<std::uint8_t>(*column), static_cast<std::uint8_t>(*row)};
}

}  // namespace quorle

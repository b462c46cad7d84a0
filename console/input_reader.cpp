#include "console/input_reader.h"

#include <cstdint>

#include "console/wait_deadline.h"
#include "text/byte_names.h"

namespace quorle {
namespace {

constexpr int kWithoutLimit = kWaitWithoutLimit;

// A line is read in pieces of this size until its line feed.
constexpr std::size_t kLinePieceSize = 256;

// The terminal's default get-out keys: Ctrl-C, Ctrl-\, Ctrl-Z, Ctrl-D. From
// a pipe or a file they are these bytes.
constexpr char kDefaultGetOut[] = {kInterrupt, kQuit, kSuspend, kEndOfFile};

}  // namespace

InputReader::InputReader(Terminal& terminal) : terminal_(terminal) {}

void InputReader::setSource(bool fromTerminal, bool lineMode, std::string_view getOutCharacters) {
  fromTerminal_ = fromTerminal;
  lineMode_ = lineMode;
  getOut_.assign(std::begin(kDefaultGetOut), std::end(kDefaultGetOut));
  getOut_ += getOutCharacters;
}

std::optional<CursorPosition> InputReader::readPositionReply() {
  parser_.awaitReply();
  while (parser_.readingReplyAlone()) {
    const NextByte next = nextByte(parser_.nextByteWait());
    if (next.status == ByteStatus::kWaitRanOut) {
      // A slow terminal's reply may still be arriving: its start is kept, so
      // that its rest is not taken for keys.
      parser_.waitRanOut();
      return std::nullopt;
    }
    if (next.status != ByteStatus::kByte) {  // no reply can come
      parser_.forgetReply();
      return std::nullopt;
    }
    const std::optional<InputEvent> event = parser_.feed(next.byte);
    if (event && event->kind == InputEventKind::kPositionReport) {
      return reportedPosition(event->parameters);
    }
  }
  return std::nullopt;  // too much came before it: the reply is late
}

KeyPress InputReader::readKey() {
  const KeyPress press = readPress();
  // The rest of the typed line is read too, so that it does not reach
  // whatever reads the terminal after us.
  if (lineMode_) dropRestOfLine();
  return press;
}

KeyPress InputReader::readPress() {
  for (;;) {
    const bool inSequence = parser_.inSequence();
    const NextByte next = nextByte(parser_.nextByteWait());
    std::optional<InputEvent> event;
    switch (next.status) {
      case ByteStatus::kByte:
        event = parser_.feed(next.byte);
        break;
      case ByteStatus::kWaitRanOut:
        event = parser_.waitRanOut();
        break;
      case ByteStatus::kEnd:
        // The end of input ends a sequence as a wait that runs out does.
        if (inSequence) {
          event = parser_.inputEnded();
          break;
        }
        // From a terminal only the person's end-of-file key (or a hang-up)
        // ends the input; a pipe or a file simply ends.
        return {fromTerminal_ ? KeyPress::Kind::kGetOut : KeyPress::Kind::kEndOfInput, 0};
      case ByteStatus::kFailed:
        return {KeyPress::Kind::kReadFailed, 0};
    }
    if (!event) continue;
    switch (event->kind) {
      case InputEventKind::kPositionReport:  // the late reply to the start-up query
      case InputEventKind::kReport:
        continue;
      case InputEventKind::kByte:
      case InputEventKind::kKey:
        return pressFor(*event);
    }
  }
}

KeyPress InputReader::pressFor(const InputEvent& event) const {
  if (event.kind != InputEventKind::kByte) return {KeyPress::Kind::kKey, kEsc};
  if (getOut_.find(event.byte) != std::string::npos) return {KeyPress::Kind::kGetOut, event.byte};
  return {KeyPress::Kind::kKey, event.byte};
}

void InputReader::dropArrivedReply() {
  if (!parser_.runEnds()) return;
  for (;;) {
    const NextByte next = nextByte(parser_.nextByteWait());
    if (next.status != ByteStatus::kByte) break;
    // An event is the reply, dropped, or a byte or sequence that is none:
    // either way what follows stays.
    if (parser_.feed(next.byte) || !parser_.mayBecomePositionReport()) break;
  }
  parser_.forgetReply();
}

InputReader::NextByte InputReader::nextByte(int waitMilliseconds) {
  return lineMode_ ? nextLineByte(waitMilliseconds) : nextRawByte(waitMilliseconds);
}

// Waiting first keeps a read from failing at once on a standard input that
// was left non-blocking; "nothing yet" there is no answer. Another reader
// of the same terminal may take the byte a wait announced: the wait is then
// taken again for the time that is left, so a bounded wait stays bounded
// however many readers there are.
//
// While the reply alone is read, a read takes everything that has arrived:
// the terminal writes its reply at once, and one read takes it whole, so
// runs that share the terminal never split a reply between them (a run
// that took a piece could not tell it from keys, and the rest would reach
// the shell). What came with the reply is read from memory next.
InputReader::NextByte InputReader::nextRawByte(int waitMilliseconds) {
  if (arrivedPosition_ < arrivedCount_) return {ByteStatus::kByte, arrived_[arrivedPosition_++]};
  const WaitDeadline deadline(waitMilliseconds);
  for (;;) {
    if (!terminal_.waitForInput(deadline.millisecondsLeft())) {
      // A wait without limit that ends without input: standard input cannot
      // be waited on, which is no answer either.
      return {waitMilliseconds < 0 ? ByteStatus::kFailed : ByteStatus::kWaitRanOut};
    }
    const std::size_t size = parser_.readingReplyAlone() ? arrived_.size() : 1;
    const std::int64_t count = terminal_.readInput(arrived_.data(), size);
    if (count > 0) {
      arrivedCount_ = static_cast<std::size_t>(count);
      arrivedPosition_ = 1;
      return {ByteStatus::kByte, arrived_[0]};
    }
    if (count == 0) return {ByteStatus::kEnd};
    if (count != Terminal::kTryAgain) return {ByteStatus::kFailed};
  }
}

// A line arrives whole: a sequence that its bytes leave unfinished is ended
// as by a wait that runs out. A paste goes on into the lines after it,
// which the terminal has sent with it.
InputReader::NextByte InputReader::nextLineByte(int waitMilliseconds) {
  for (;;) {
    if (linePosition_ < line_.size()) return {ByteStatus::kByte, line_[linePosition_++]};
    if (lineComplete_ && waitMilliseconds >= 0 &&
        (!parser_.inPaste() || !terminal_.waitForInput(waitMilliseconds))) {
      return {ByteStatus::kWaitRanOut};
    }
    if (!terminal_.waitForInput(kWithoutLimit)) return {ByteStatus::kFailed};
    char piece[kLinePieceSize];
    const std::int64_t count = terminal_.readInput(piece, sizeof piece);
    if (count == Terminal::kTryAgain) continue;
    if (count == 0) return {ByteStatus::kEnd};
    if (count < 0) return {ByteStatus::kFailed};
    line_.assign(piece, static_cast<std::size_t>(count));
    linePosition_ = 0;
    // A read returns at most one line; a full piece may hold only its start.
    lineComplete_ = line_.size() < sizeof piece || line_.back() == kLF;
  }
}

void InputReader::dropRestOfLine() {
  while (!lineComplete_ && nextLineByte(kWithoutLimit).status == ByteStatus::kByte) {
    linePosition_ = line_.size();
  }
  line_.clear();
  linePosition_ = 0;
  lineComplete_ = true;
}

}  // namespace quorle

#include "console/console_services.h"

#include <algorithm>

#include "console/control_sequences.h"

namespace quorle {
namespace {

// Positions are 8-bit, so a larger window is used as if it were the largest.
std::uint8_t screenSide(int measured, std::uint8_t fallback) {
  if (measured <= 0) return fallback;
  return static_cast<std::uint8_t>(std::min(measured, kLargestScreenSide));
}

ScreenGeometry terminalScreen(const std::optional<WindowSize>& size, TerminalCharset charset) {
  const ScreenGeometry standard;
  ScreenGeometry screen{true, standard.width, standard.height, charset};
  if (size) {
    screen.width = screenSide(size->columns, standard.width);
    screen.height = screenSide(size->rows, standard.height);
  }
  return screen;
}

// A long run of repeated bytes goes to the terminal as one block of whole
// copies of at most this size, handed over as many times as it fits in the
// run, between what was buffered before it and what is buffered after it;
// the rest of the run, and a run shorter than the block, join the buffer. A
// larger block would take fewer entries, but the rest, copied into the
// buffer, would grow with it.
constexpr std::size_t kRepeatBlockSize = std::size_t{4} * 1024;

}  // namespace

ConsoleServices::ConsoleServices(Terminal& terminal) : terminal_(terminal), keys_(terminal) {}

ConsoleServices::~ConsoleServices() { consoleStop(); }

void ConsoleServices::consoleStart() {
  const bool inputTerminal = terminal_.inputIsTerminal();
  inputIsOtherSessions_ = inputTerminal && terminal_.inputIsOtherSessionsTerminal();
  // The terminal's own keys to get out, as they are set before raw mode.
  const std::string getOut = inputTerminal ? terminal_.getOutCharacters() : std::string();
  if (terminal_.outputIsTerminal()) {
    startOnTerminal(inputTerminal, getOut);
    return;
  }
  // Output to a file or pipe: the standard screen, and the terminal (if
  // standard input is one) keeps its line mode.
  cursor_ = ScreenCursor(ScreenGeometry{});
  keys_.setSource(inputTerminal, inputTerminal, getOut);
}

// A terminal that is not made raw (a run outside the terminal's foreground
// job, a failing terminal) keeps its line mode: a key counts only after
// Enter, so the answer is read as a line, and the cursor position is not
// asked, since the reply would wait in the line, echoed, for the shell.
void ConsoleServices::startOnTerminal(bool inputTerminal, std::string_view getOut) {
  rawMode_ = terminal_.enterRawMode();
  keys_.setSource(inputTerminal, inputTerminal && !rawMode_, getOut);
  cursor_ = ScreenCursor(terminalScreen(terminal_.windowSize(), terminal_.textCharset()));
  findCursorPosition(inputTerminal && rawMode_ && !inputIsOtherSessions_);
  buffer_ += kResetAttributes;
}

// Asks the terminal where the cursor stands, when it can answer. Without an
// answer the output starts at the top-left corner.
void ConsoleServices::findCursorPosition(bool terminalCanAnswer) {
  std::optional<CursorPosition> position;
  if (terminalCanAnswer) {
    buffer_ += kQueryCursorPosition;
    flush();
    // A slow terminal's reply may come later: the reader drops it then.
    position = keys_.readPositionReply();
  }
  if (position) {
    cursor_.placeAt(*position);
  } else {
    cursor_.placeAt({1, 1});
    buffer_ += kCursorHome;
  }
}

void ConsoleServices::consoleStop() {
  flush();
  // Still in raw mode: a reply read now does not reach the shell.
  keys_.dropArrivedReply();
  if (!rawMode_) return;
  rawMode_ = false;
  terminal_.restoreMode();
}

void ConsoleServices::writeLine(std::string_view text) {
  cursor_.writeText(text, buffer_);
  cursor_.lineEnd(buffer_);
  drainIfFull();
}

void ConsoleServices::writeText(std::string_view text) {
  cursor_.writeText(text, buffer_);
  drainIfFull();
}

std::uint8_t ConsoleServices::cursorColumn() const { return cursor_.position().column; }

std::uint8_t ConsoleServices::cursorRow() const { return cursor_.position().row; }

void ConsoleServices::moveCursor(std::uint8_t column, std::uint8_t row) {
  cursor_.moveTo(column, row, buffer_);
  drainIfFull();
}

// What is typed on another session's terminal is meant for the programs of
// that session (the shell a run was started from with setsid): no answer
// can be read there.
KeyPress ConsoleServices::readKey() {
  flush();
  if (inputIsOtherSessions_) return {KeyPress::Kind::kReadFailed, 0};
  return keys_.readKey();
}

void ConsoleServices::flush() {
  if (heldRun_.times > 0) {
    // The run with the text in front of it and behind it: one call.
    terminal_.writeOutputAroundRepeated(heldRun_.lead, heldRun_.block, heldRun_.times, buffer_);
    heldRun_.lead.clear();
    heldRun_.times = 0;
  } else if (!buffer_.empty()) {
    terminal_.writeOutput(buffer_);
  } else {
    return;
  }
  buffer_.clear();
  ++drainCount_;
}

void ConsoleServices::drainIfFull() {
  if (!recording_ && buffer_.size() >= kDrainSize) flush();
}

void ConsoleServices::repeat(std::uint64_t times, const std::function<void()>& update) {
  std::string unit;
  while (times > 0) {
    --times;
    if (runRecorded(update, unit)) {
      repeatUnit(unit, times);
      return;
    }
  }
}

// Runs `update` once; true when it left the cursor where it found it, with
// the bytes it wrote in `unit`.
bool ConsoleServices::runRecorded(const std::function<void()>& update, std::string& unit) {
  const CursorPosition before = cursor_.position();
  const std::size_t start = buffer_.size();
  const std::uint64_t drainsBefore = drainCount_;
  recording_ = true;
  update();
  recording_ = false;
  // An explicit flush inside `update` took its bytes away: nothing to repeat.
  const bool stationary = cursor_.position() == before && drainCount_ == drainsBefore;
  if (stationary) unit.assign(buffer_, start);
  drainIfFull();
  return stationary;
}

// Sends `unit` `times` times, in order after what is buffered. A long run
// is held as one prepared block of copies, repeated, with what was buffered
// in front of it; what is left of it, less than a block, starts the buffer
// again like a short run. The next flush hands the run over with the text
// on both sides in one call; a second long run first flushes the one held.
void ConsoleServices::repeatUnit(const std::string& unit, std::uint64_t times) {
  if (unit.empty() || times == 0) return;
  const bool longRun = times * unit.size() >= kRepeatBlockSize;
  // One run is held at a time, and its block lives in repeated_, which the
  // copies of another unit replace.
  if (heldRun_.times > 0 && (longRun || unit != heldRun_.unit)) flush();
  if (longRun) {
    const std::string_view block = repeated_.copiesOf(unit, times, kRepeatBlockSize);
    const std::size_t copiesPerBlock = block.size() / unit.size();
    heldRun_.lead.swap(buffer_);  // keeps both strings' memory for the next runs
    buffer_.clear();
    heldRun_.unit = unit;
    heldRun_.block = block;
    heldRun_.times = times / copiesPerBlock;
    times %= copiesPerBlock;
  }
  if (times == 0) return;
  buffer_ += repeated_.copiesOf(unit, times, kRepeatBlockSize);
  drainIfFull();
}

}  // namespace quorle

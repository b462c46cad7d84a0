#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/terminal.h"

namespace quorle::testing {

/// A Terminal for tests: standard input follows a script, everything sent to
/// standard output and every call that matters is recorded.
class ScriptedTerminal final : public Terminal {
 public:
  bool outputTerminal = true;
  bool inputTerminal = true;
  std::optional<WindowSize> size = WindowSize{80, 25};
  /// How the terminal reads the bytes from 0x80 up.
  TerminalCharset charset = TerminalCharset::utf8;
  bool rawModeChanges = true;
  /// What standard input does once the script is used up: reach its end
  /// (true) or stay silent, so that every wait runs out (false).
  bool inputEnds = false;
  /// Standard input is non-blocking: a read during a silence fails at once
  /// (as with EAGAIN) instead of waiting for the next bytes.
  bool nonBlockingInput = false;
  /// The terminal's own interrupt, quit, suspend and end-of-file characters.
  std::string getOut;
  /// Keep the bytes written (false: only count them).
  bool keepOutput = true;

  std::string output;
  std::uint64_t bytesWritten = 0;
  /// "raw", "restore", "write", "write repeated", "wait <ms>", "read", in
  /// call order.
  std::vector<std::string> events;

  /// Bytes that arrive at once; a read takes at most one piece.
  void type(std::string bytes) { script_.push_back({std::move(bytes), false}); }
  /// Silence for longer than any wait: the next wait runs out.
  void pause() { script_.push_back({{}, true}); }
  /// The next read fails (as with EIO or EBADF).
  void failRead() { script_.push_back({{}, false, true}); }
  /// A wait ends, but the next read finds nothing yet (another reader took
  /// the byte from a non-blocking input: EAGAIN).
  void readFindsNothing() { script_.push_back({{}, false, false, true}); }
  /// Types each piece in turn; an empty piece stands for a wait that runs out.
  void play(const std::vector<std::string>& pieces) {
    for (const std::string& piece : pieces) {
      if (piece.empty()) {
        pause();
      } else {
        type(piece);
      }
    }
  }
  /// Bytes of the script not read yet.
  std::size_t unreadBytes() const {
    std::size_t count = 0;
    for (const Piece& piece : script_) count += piece.bytes.size();
    return count;
  }
  int writeCalls() const { return writeCalls_; }

  bool outputIsTerminal() override { return outputTerminal; }
  bool inputIsTerminal() override { return inputTerminal; }
  std::optional<WindowSize> windowSize() override { return size; }
  TerminalCharset textCharset() override { return charset; }
  std::string getOutCharacters() override { return getOut; }
  bool enterRawMode() override {
    events.emplace_back("raw");
    return rawModeChanges;
  }
  void restoreMode() override { events.emplace_back("restore"); }

  bool waitForInput(int milliseconds) override {
    events.emplace_back("wait " + std::to_string(milliseconds));
    // A wait without limit sits out any silence.
    while (milliseconds < 0 && !script_.empty() && script_.front().isPause) script_.pop_front();
    if (!script_.empty() && script_.front().isPause) {
      script_.pop_front();
      return false;
    }
    if (!script_.empty() || inputEnds) return true;
    if (milliseconds < 0) ADD_FAILURE() << "waits for ever on silent input";
    return milliseconds < 0;
  }

  std::int64_t readInput(char* buffer, std::size_t size) override {
    events.emplace_back("read");
    if (nonBlockingInput && !script_.empty() && script_.front().isPause) return kTryAgain;
    // A blocking read sits out any silence.
    while (!script_.empty() && script_.front().isPause) script_.pop_front();
    if (script_.empty()) {
      if (!inputEnds) ADD_FAILURE() << "blocks for ever on silent input";
      return 0;
    }
    if (script_.front().isFailure || script_.front().findsNothing) {
      const bool failure = script_.front().isFailure;
      script_.pop_front();
      return failure ? -1 : kTryAgain;
    }
    std::string& bytes = script_.front().bytes;
    const std::size_t count = std::min(size, bytes.size());
    bytes.copy(buffer, count);
    bytes.erase(0, count);
    if (bytes.empty()) script_.pop_front();
    return static_cast<std::int64_t>(count);
  }

  void writeOutput(std::string_view bytes) override {
    events.emplace_back("write");
    ++writeCalls_;
    bytesWritten += bytes.size();
    if (keepOutput) output += bytes;
  }

  /// Records the lead, every copy and the tail, and counts the call as one
  /// write.
  void writeOutputAroundRepeated(std::string_view lead, std::string_view block, std::uint64_t times,
                                 std::string_view tail) override {
    events.emplace_back("write repeated");
    ++writeCalls_;
    bytesWritten += lead.size() + block.size() * times + tail.size();
    if (!keepOutput) return;
    output.reserve(output.size() + lead.size() + block.size() * times + tail.size());
    output += lead;
    for (; times > 0; --times) output += block;
    output += tail;
  }

 private:
  struct Piece {
    std::string bytes;
    bool isPause = false;
    bool isFailure = false;
    bool findsNothing = false;
  };
  std::deque<Piece> script_;
  int writeCalls_ = 0;
};

}  // namespace quorle::testing

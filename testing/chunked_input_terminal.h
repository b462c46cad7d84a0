#pragma once

#include <algorithm>
#include <deque>
#include <string>

#include "testing/redirected_terminal.h"

namespace quorle::testing {

/// A terminal in raw mode whose standard input delivers a script of pieces,
/// each read taking at most one piece; for the fuzz target, which links no
/// test framework. A pause is a silence longer than any wait with a limit:
/// such a wait runs out on it, a wait without limit sits it out. Once the
/// script is used up the input stays silent, and a wait without limit
/// comes back empty-handed (standard input cannot be waited on), so that
/// every read of a key ends.
class ChunkedInputTerminal final : public RedirectedTerminal {
 public:
  /// Bytes that arrive at once.
  void type(std::string bytes) { script_.push_back({std::move(bytes), false, false}); }
  /// A silence: the next wait with a limit runs out.
  void pause() { script_.push_back({{}, true, false}); }
  /// A wait ends, but the read finds nothing yet: another reader took the
  /// byte from a non-blocking input.
  void readFindsNothing() { script_.push_back({{}, false, true}); }

  std::size_t unreadBytes() const {
    std::size_t count = 0;
    for (const Piece& piece : script_) count += piece.bytes.size();
    return count;
  }

  bool outputIsTerminal() override { return true; }
  bool inputIsTerminal() override { return true; }
  bool enterRawMode() override { return true; }

  bool waitForInput(int milliseconds) override {
    while (milliseconds < 0 && !script_.empty() && script_.front().isPause) script_.pop_front();
    if (script_.empty()) return false;
    if (script_.front().isPause) {
      script_.pop_front();
      return false;
    }
    return true;
  }

  std::int64_t readInput(char* buffer, std::size_t size) override {
    // Waited for first: the front is bytes, or a read that finds nothing.
    if (script_.empty() || script_.front().isPause) return kTryAgain;
    Piece& piece = script_.front();
    if (piece.findsNothing) {
      script_.pop_front();
      return kTryAgain;
    }
    const std::size_t count = std::min(size, piece.bytes.size());
    piece.bytes.copy(buffer, count);
    piece.bytes.erase(0, count);
    if (piece.bytes.empty()) script_.pop_front();
    return static_cast<std::int64_t>(count);
  }

 private:
  struct Piece {
    std::string bytes;
    bool isPause;
    bool findsNothing;
  };
  std::deque<Piece> script_;
};

}  // namespace quorle::testing

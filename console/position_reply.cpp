/*
 * Sends nothing itself: it reads the answer to a cursor position query byte by byte and recognises
 * such answers among other input. The read loop feeds a small state machine until that reports a
 * position, a malformed reply or a wait that ran out. In the last case the bytes of a begun reply
 * are handed back, so that the caller can drop the rest when it arrives.
 */
#include "console/position_reply.h"

#include <algorithm>
#include <charconv>

#include "console/control_sequences.h"
#include "text/byte_names.h"

namespace quorle {
namespace {

// The whole text must be one number: "7;9" stops at the ';' and is refused. from_chars accepts a
// minus sign, so "-5" is parsed and then fails the range check, which has to come before the
// narrowing cast.
std::optional<std::uint8_t> coordinate(std::string_view digits) {
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  if (value < 1 || value > kLargestScreenSide) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

}  // namespace

PositionReplyParser::Result PositionReplyParser::feed(char byte) {
  // An Escape restarts the match in any state, so a reply that follows a broken-off sequence is
  // still found.
  if (byte == kEsc) {
    state_ = State::kAfterEscape;
    return Result::kNeedMore;
  }
  switch (state_) {
    case State::kScanning:
      break;
    case State::kAfterEscape:
      state_ = byte == '[' ? State::kInSequence : State::kScanning;
      parameters_.clear();
      break;
    case State::kInSequence:
      if (isFinalByte(byte)) {
        state_ = State::kScanning;
        return finishSequence(byte);
      }
      // After one parameter byte too many the parser is scanning again, so the 'R' that follows is
      // passed over and not reported as malformed.
      if (!isParameterOrIntermediate(byte) || parameters_.size() >= kMaxReplyParameterBytes) {
        state_ = State::kScanning;
      } else {
        parameters_ += byte;
      }
      break;
  }
  return Result::kNeedMore;
}

PositionReplyParser::Result PositionReplyParser::finishSequence(char final) {
  // Any other sequence is a key typed ahead of the reply: lost, keep waiting.
  if (final != 'R') return Result::kNeedMore;
  const std::string_view text = parameters_;
  const std::size_t separator = text.find(';');
  if (separator == std::string_view::npos) return Result::kMalformed;
  const auto row = coordinate(text.substr(0, separator));
  const auto column = coordinate(text.substr(separator + 1));
  if (!row || !column) return Result::kMalformed;
  // The reply names the row first, the position the column: "5;7" is stored as {7, 5}.
  position_ = {*column, *row};
  return Result::kFound;
}

std::optional<std::string> PositionReplyParser::unfinishedReply() const {
  switch (state_) {
    case State::kScanning:
      return std::nullopt;
    case State::kAfterEscape:
      return std::string();
    case State::kInSequence:
      if (!isReplyParameters(parameters_)) return std::nullopt;
      return "[" + parameters_;
  }
  return std::nullopt;
}

PositionReplyRead readPositionReply(Terminal& terminal) {
  PositionReplyParser parser;
  for (int count = 0; count < kMaxBytesBeforeReply; ++count) {
    // Each byte gets a fresh wait, so the whole read can last longer than one wait.
    if (!terminal.waitForInput(kReplyWaitMilliseconds)) return {{}, parser.unfinishedReply()};
    char byte = 0;
    if (terminal.readInput(&byte, 1) != 1) return {};
    switch (parser.feed(byte)) {
      case PositionReplyParser::Result::kNeedMore:
        break;
      case PositionReplyParser::Result::kFound:
        return {parser.position(), std::nullopt};
      case PositionReplyParser::Result::kMalformed:
        return {};
    }
  }
  return {};
}

bool isReplyParameters(std::string_view parameters) {
  return parameters.size() <= kMaxReplyParameterBytes &&
         std::all_of(parameters.begin(), parameters.end(),
                     [](char byte) { return (byte >= '0' && byte <= '9') || byte == ';'; });
}

bool isPositionReport(std::string_view afterEscape) {
  if (afterEscape.size() < 2 || afterEscape.front() != '[' || afterEscape.back() != 'R') {
    return false;
  }
  const std::string_view parameters = afterEscape.substr(1, afterEscape.size() - 2);
  const std::size_t separator = parameters.find(';');
  // Both numbers must be present and there must be just one ';': "[;5R" and "[1;2;3R" are refused.
  // Their range is not checked, so "[0;0R" still counts as a report.
  return separator != std::string_view::npos && separator > 0 &&
         separator + 1 < parameters.size() && isReplyParameters(parameters) &&
         parameters.find(';', separator + 1) == std::string_view::npos;
}

}  // namespace quorle

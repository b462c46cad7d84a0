/*
 * Splits raw fuzz bytes at the first LF into a header of words and the file. decodeFuzzCase keeps
 * plain words as switches in their order and passes words starting with '@' to applyFault, which
 * has faultValue read the number. A malformed fault is dropped, so every input decodes to a case.
 */
#include "fuzz/fuzz_case.h"

#include <charconv>
#include <optional>

namespace quorle::fuzz {
namespace {

/// Fault sizes stay small: the fuzzer's inputs are a few kilobytes.
constexpr std::int64_t kLargestFaultValue = 1 << 20;

std::optional<std::int64_t> faultValue(std::string_view digits) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end check refuses trailing characters: "12x" parses as 12 but stops early, so it gives
  // nothing.
  if (error != std::errc{} || end != digits.data() + digits.size() || value < 0 ||
      value > kLargestFaultValue)
    return std::nullopt;
  return value;
}

/// Applies a fault word; words that name no fault are ignored.
void applyFault(std::string_view word, FuzzCase& fuzzCase) {
  if (word == "@u") {
    fuzzCase.sizeUnknown = true;
    return;
  }
  if (word.size() < 3) return;
  const std::optional<std::int64_t> value = faultValue(word.substr(2));
  if (!value) return;
  switch (word[1]) {
    case 'r':
      fuzzCase.readableBytes = *value;
      break;
    case 'e':
      fuzzCase.failingFrom = *value;
      break;
    case 's':
      // Zero becomes 1 because a largestRead of 0 stands for no limit.
      fuzzCase.largestRead = static_cast<std::size_t>(*value == 0 ? 1 : *value);
      break;
    case 'w':
      fuzzCase.outputCapacity = *value;
      break;
    case 'b':
      fuzzCase.blockSize = static_cast<std::size_t>(*value == 0 ? 1 : *value);
      break;
    default:
      break;
  }
}

}  // namespace

FuzzCase decodeFuzzCase(std::string_view data) {
  FuzzCase fuzzCase;
  const std::size_t lineEnd = data.find('\n');
  if (lineEnd == std::string_view::npos) {
    fuzzCase.file = data;
    return fuzzCase;
  }
  fuzzCase.file = data.substr(lineEnd + 1);
  std::string_view header = data.substr(0, lineEnd);
  while (true) {
    const std::size_t space = header.find(' ');
    const std::string_view word = header.substr(0, space);
    if (!word.empty() && word[0] == '@') {
      applyFault(word, fuzzCase);
    } else {
      fuzzCase.switches.emplace_back(word);
    }
    // Must come before remove_prefix: npos + 1 wraps to 0, which would remove nothing and repeat
    // the last word forever.
    if (space == std::string_view::npos) break;
    header.remove_prefix(space + 1);
  }
  return fuzzCase;
}

}  // namespace quorle::fuzz

#include "convert/input_probes.h"

#include <array>
#include <cstring>
#include <span>
#include <string_view>

#include "convert/input_window.h"
#include "text/ascii_case.h"
#include "text/byte_names.h"

namespace quorle {
namespace {

/// Reads into all of `buffer` from `offset`, taking short reads in turn;
/// returns how many bytes came before the end of the file or a failure.
std::size_t readUpTo(InputFile& input, std::int64_t offset, std::span<char> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const std::int64_t delivered =
        input.readAt(offset + static_cast<std::int64_t>(filled), buffer.subspan(filled));
    if (delivered <= 0) break;
    filled += static_cast<std::size_t>(delivered);
  }
  return filled;
}

bool isPipeCode(std::span<const char, kPipeCodeSize> bytes, char first, char second) {
  return bytes[0] == kPipeBar && toLowerAscii(bytes[1]) == first &&
         toLowerAscii(bytes[2]) == second;
}

/// True when the three bytes at `offset` are there and form the code.
bool pipeCodeAt(InputFile& input, std::int64_t offset, char first, char second) {
  std::array<char, kPipeCodeSize> bytes{};
  return readUpTo(input, offset, bytes) == bytes.size() && isPipeCode(bytes, first, second);
}

}  // namespace

bool SauceProbe(InputFile& input) {
  const std::optional<std::int64_t> size = input.size();
  if (!size || *size < static_cast<std::int64_t>(kSauceSize)) return false;
  // Only the identifier at the start of the record is looked at.
  std::array<char, kSauceId.size()> identifier{};
  const std::int64_t recordStart = *size - static_cast<std::int64_t>(kSauceSize);
  return readUpTo(input, recordStart, identifier) == identifier.size() &&
         std::string_view(identifier.data(), identifier.size()) == kSauceId;
}

CarriageReturnAnswer CarriageReturnProbe(InputFile& input, const PassTuning& tuning) {
  const std::optional<std::int64_t> size = input.size();
  if (!size) return CarriageReturnAnswer::readError;
  InputWindow window(input, tuning.blockSize);
  for (std::int64_t position = 0; position < *size; position = window.end()) {
    if (!window.load(position, *size)) return CarriageReturnAnswer::readError;
    if (std::memchr(window.data(), kCR, window.length()) != nullptr) {
      return CarriageReturnAnswer::present;
    }
  }
  return CarriageReturnAnswer::absent;
}

std::int64_t PipeCodeLocator(InputFile& input, char first, char second) {
  for (const std::int64_t offset : {std::int64_t{0}, static_cast<std::int64_t>(kPipeCodeSize)}) {
    if (pipeCodeAt(input, offset, first, second)) return offset;
  }
  return kCodeAbsent;
}

PipeCodeOffsets LocatePipeCodes(InputFile& input) {
  return {PipeCodeLocator(input, 'c', 'l'), PipeCodeLocator(input, 'p', 'o')};
}

}  // namespace quorle

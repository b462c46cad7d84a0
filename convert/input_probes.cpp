/*
 * Answers questions about an input without changing it: whether it ends in a record, whether it
 * holds a CR and where the two pipe codes stand. The small fixed reads go through readUpTo, which
 * tells a failed read from a file that just ends, so a short file gives a plain no. The CR scan
 * goes through an InputWindow instead and reports a window that does not load as a read error.
 */
#include "convert/input_probes.h"

#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "convert/input_window.h"
#include "convert/pass_buffers.h"
#include "text/ascii_case.h"
#include "text/byte_names.h"

namespace quorle {
namespace {

/// Reads into all of `buffer` from `offset`, taking short reads in turn;
/// returns how many bytes came before the end of the file, or nothing when
/// a read failed.
std::optional<std::size_t> readUpTo(InputFile& input, std::int64_t offset, std::span<char> buffer) {
  std::size_t filled = 0;
  // Each turn asks only for what is still missing: with 3 bytes wanted and 1 delivered, the next
  // read starts one byte further on and asks for 2.
  while (filled < buffer.size()) {
    const std::int64_t delivered =
        input.readAt(offset + static_cast<std::int64_t>(filled), buffer.subspan(filled));
    if (delivered < 0) return std::nullopt;
    // Zero is the end of the file; without leaving here the loop would ask for the same bytes
    // forever.
    if (delivered == 0) break;
    filled += static_cast<std::size_t>(delivered);
  }
  return filled;
}

// Only the bytes from the file are folded, so `first` and `second` must be given in lower case to
// match.
bool isPipeCode(std::span<const char, kPipeCodeSize> bytes, char first, char second) {
  return bytes[0] == kPipeBar && toLowerAscii(bytes[1]) == first &&
         toLowerAscii(bytes[2]) == second;
}

/// True when the three bytes at `offset` are there and form the code.
ProbeResult<bool> pipeCodeAt(InputFile& input, std::int64_t offset, char first, char second) {
  std::array<char, kPipeCodeSize> bytes{};
  const std::optional<std::size_t> read = readUpTo(input, offset, bytes);
  if (!read) return {IoOutcome::readError};
  return {IoOutcome::ok, *read == bytes.size() && isPipeCode(bytes, first, second)};
}

}  // namespace

ProbeResult<bool> SauceProbe(InputFile& input) {
  const std::optional<std::int64_t> size = input.size();
  if (!size) return {IoOutcome::readError};
  if (*size < static_cast<std::int64_t>(kSauceSize)) return {IoOutcome::ok, false};
  // Only the identifier at the start of the record is looked at.
  std::array<char, kSauceId.size()> identifier{};
  // A file of 1000 bytes has its record start at 872. The size check above keeps this from going
  // negative.
  const std::int64_t recordStart = *size - static_cast<std::int64_t>(kSauceSize);
  const std::optional<std::size_t> read = readUpTo(input, recordStart, identifier);
  if (!read) return {IoOutcome::readError};
  return {IoOutcome::ok, *read == identifier.size() &&
                             std::string_view(identifier.data(), identifier.size()) == kSauceId};
}

ProbeResult<bool> CarriageReturnProbe(InputFile& input, std::span<char> block) {
  const std::optional<std::int64_t> size = input.size();
  if (!size) return {IoOutcome::readError};
  InputWindow window(input, block);
  // Goes on from wherever the window ended. An empty file loads nothing and holds no CR.
  for (std::int64_t position = 0; position < *size; position = window.end()) {
    if (!window.load(position, *size)) return {IoOutcome::readError};
    if (std::memchr(window.data(), kCR, window.length()) != nullptr) return {IoOutcome::ok, true};
  }
  return {IoOutcome::ok, false};
}

ProbeResult<std::int64_t> PipeCodeLocator(InputFile& input, char first, char second) {
  // Offset 3 is where a code stands behind another one, as |CL does in "|PO|CLtext". When the code
  // stands at both places, 0 is the answer.
  for (const std::int64_t offset : {std::int64_t{0}, static_cast<std::int64_t>(kPipeCodeSize)}) {
    const ProbeResult<bool> found = pipeCodeAt(input, offset, first, second);
    if (found.outcome != IoOutcome::ok) return {found.outcome};
    if (found.answer) return {IoOutcome::ok, offset};
  }
  return {IoOutcome::ok, kCodeAbsent};
}

ProbeResult<PipeCodeOffsets> LocatePipeCodes(InputFile& input) {
  const ProbeResult<std::int64_t> clearScreen = PipeCodeLocator(input, 'c', 'l');
  if (clearScreen.outcome != IoOutcome::ok) return {clearScreen.outcome};
  const ProbeResult<std::int64_t> noPause = PipeCodeLocator(input, 'p', 'o');
  if (noPause.outcome != IoOutcome::ok) return {noPause.outcome};
  return {IoOutcome::ok, {clearScreen.answer, noPause.answer}};
}

}  // namespace quorle

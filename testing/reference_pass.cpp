/*
 * Finds a trailing record, a carriage return and two pipe codes by plain comparison, and copies a
 * file held in a string byte by byte. The offsets found by the code probe go into the copy as an
 * argument. The copy writes the added codes first, then steps over removed ones, converts line
 * ends and notes the progress and how far it had to read.
 */
#include "testing/reference_pass.h"

#include <algorithm>

#include "text/ascii_case.h"
#include "text/byte_names.h"

namespace quorle::testing {
namespace {

bool isPipeCode(std::string_view three, char first, char second) {
  return three.size() == kPipeCodeSize && three[0] == kPipeBar && toLowerAscii(three[1]) == first &&
         toLowerAscii(three[2]) == second;
}

/// Moves the position over the codes the options remove, in either order.
std::int64_t skipRemovedCodes(std::int64_t position, const ConversionOptions& options,
                              PipeCodeOffsets codes) {
  // An absent code has offset -1, which never equals a position. With |PO at 0 and |CL at 3, both
  // removed, the loop goes 0, 3, 6.
  while ((options.removeClearScreen && position == codes.clearScreen) ||
         (options.removeNoPause && position == codes.noPause))
    position += static_cast<std::int64_t>(kPipeCodeSize);
  return position;
}

}  // namespace

bool referenceSauce(std::string_view file) {
  return file.size() >= kSauceSize && file.substr(file.size() - kSauceSize, 5) == kSauceId;
}

bool referenceCarriageReturn(std::string_view file) {
  return file.find(kCR) != std::string_view::npos;
}

std::int64_t referencePipeCode(std::string_view file, char first, char second) {
  // Offsets 0 and 3 alone count: "abc|CL" gives 3, while "a|CL" gives -1.
  if (file.size() >= 3 && isPipeCode(file.substr(0, 3), first, second)) return 0;
  if (file.size() >= 6 && isPipeCode(file.substr(3, 3), first, second)) return 3;
  return -1;
}

PipeCodeOffsets referencePipeCodes(std::string_view file) {
  return {referencePipeCode(file, 'c', 'l'), referencePipeCode(file, 'p', 'o')};
}

ReferenceCopy referencePass(std::string_view file, const ConversionOptions& options,
                            PipeCodeOffsets codes) {
  ReferenceCopy copy;
  if (options.addClearScreen) copy.output += "|CL";
  if (options.addNoPause) copy.output += "|PO";
  const auto size = static_cast<std::int64_t>(file.size());
  copy.endOffset = options.removeSauce ? size - static_cast<std::int64_t>(kSauceSize) : size;
  std::int64_t lineCount = 0;
  std::int64_t position = 0;
  const auto lineLimitReached = [&] {
    ++lineCount;
    return options.maxLines && lineCount == *options.maxLines;
  };
  while (position < copy.endOffset) {
    position = skipRemovedCodes(position, options, codes);
    if (position >= copy.endOffset) break;
    const char byte = file[static_cast<std::size_t>(position++)];
    copy.bytesNeeded = position;
    if (byte == kLF) {
      copy.output += options.lineEnding == LineEndingMode::crlf ? "\r\n" : "\n";
      if (lineLimitReached()) break;
    } else if (byte == kCR && options.lineEnding == LineEndingMode::lf) {
      copy.output += kLF;
      if (position < copy.endOffset) {
        // The byte after a CR must be read to tell whether an LF belongs to it, even when it turns
        // out to be ordinary text.
        copy.bytesNeeded = position + 1;
        if (file[static_cast<std::size_t>(position)] == kLF) ++position;
      }
      if (lineLimitReached()) break;
    } else {
      copy.output += byte;
    }
    // The percent is of the whole file, a left-out record included. A CR LF pair joined into one
    // LF gives one update, and the line that reaches the limit gives none.
    copy.updates.push_back(static_cast<int>(position * 100 / size));
  }
  return copy;
}

}  // namespace quorle::testing

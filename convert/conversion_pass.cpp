#include "convert/conversion_pass.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "convert/buffered_output.h"
#include "convert/input_window.h"
#include "convert/line_end_kernels.h"
#include "convert/progress_counter.h"
#include "text/byte_names.h"

namespace quorle {
namespace {

constexpr std::int64_t kNowhere = std::numeric_limits<std::int64_t>::max();
constexpr std::string_view kClearScreenCode = "|CL";
constexpr std::string_view kNoPauseCode = "|PO";

/// Finds one byte value in [from, limit) and remembers where, so that each
/// byte of a span is searched once however often the caller asks.
class ByteSearch {
 public:
  ByteSearch(char byte, bool wanted, const char* limit)
      : byte_(byte), wanted_(wanted), limit_(limit), found_(limit) {}

  /// The first occurrence at or after `from` (from < limit), or limit.
  const char* nextFrom(const char* from) {
    if (!wanted_) return limit_;
    if (!searched_ || found_ < from) {
      const void* hit = std::memchr(from, byte_, static_cast<std::size_t>(limit_ - from));
      found_ = hit != nullptr ? static_cast<const char*>(hit) : limit_;
      searched_ = true;
    }
    return found_;
  }

 private:
  char byte_;
  bool wanted_;
  const char* limit_;
  const char* found_;
  bool searched_ = false;
};

/// The kernel that does the line-end work of `options`, or null where the
/// pass copies run by run itself. With a line limit the copy ends within the
/// first 25 lines, so counting them one by one costs nothing worth a kernel.
LineEndKernel kernelFor(const ConversionOptions& options, const LineEndKernels& kernels) {
  if (options.maxLines) return nullptr;
  if (options.lineEnding == LineEndingMode::lf) return kernels.toLf;
  if (options.lineEnding == LineEndingMode::crlf) return kernels.toCrlf;
  return nullptr;  // nothing to convert: each chunk is copied whole
}

/// One run of the pass: one walk over the ranges of the input the output
/// keeps (the removed codes left out), each range a block at a time. A
/// block goes to the output either by the output file's own copy, where the
/// body keeps its bytes and no line limit needs them counted, or through
/// this process: within a block, a line-end kernel copies whole vectors of
/// bytes, or runs of ordinary bytes are copied whole between the CR and LF
/// bytes that need attention, and every step advances the progress exactly
/// as copying byte by byte would: one update per byte, one for a CR LF pair
/// that becomes LF, none for a skipped pipe code or for the line end that
/// reaches the line limit.
class Pass {
 public:
  Pass(InputFile& input, OutputFile& output, const ConversionOptions& options,
       PipeCodeOffsets codes, ProgressSink& sink, const PassBuffers& buffers,
       const LineEndKernels& lineEnds)
      : options_(options),
        codes_(codes),
        inputFile_(input),
        input_(input, buffers.input.span()),
        output_(output, buffers.output.span()),
        progress_(sink),
        crMatters_(options.lineEnding == LineEndingMode::lf),
        lfMatters_(options.lineEnding == LineEndingMode::crlf || options.maxLines),
        kernel_(kernelFor(options, lineEnds)),
        bodyKeepsItsBytes_(options.lineEnding == LineEndingMode::none && !options.maxLines),
        blockSize_(static_cast<std::int64_t>(buffers.input.span().size())) {}

  IoOutcome run(std::int64_t size);

 private:
  enum class Step { goOn, lineLimitReached, crAtWindowEnd, readFailed };

  void writePrefix();
  IoOutcome copyBody();
  bool outputCopiedBlock(std::int64_t rangeEnd);
  std::int64_t afterRemovedCodes(std::int64_t position) const;
  std::int64_t nextRemovedCodeAfter(std::int64_t position) const;
  Step copyChunk(std::int64_t chunkEnd);
  const char* copyWithKernel(const char* cursor, const char* limit);
  Step finishCarriageReturn();
  void writeLineEnd();
  bool countLineEnd();
  std::int64_t positionOf(const char* byte) const {
    return input_.start() + (byte - input_.data());
  }

  const ConversionOptions& options_;
  const PipeCodeOffsets codes_;
  InputFile& inputFile_;
  InputWindow input_;
  BufferedOutput output_;
  ProgressCounter progress_;
  const bool crMatters_;
  const bool lfMatters_;
  const LineEndKernel kernel_;
  /// No line end changes and none is counted: the output file may copy
  /// the body itself.
  const bool bodyKeepsItsBytes_;
  const std::int64_t blockSize_;
  std::int64_t position_ = 0;
  std::int64_t endOffset_ = 0;
  std::int16_t lineCount_ = 0;
};

IoOutcome Pass::run(std::int64_t size) {
  writePrefix();
  endOffset_ = options_.removeSauce ? size - static_cast<std::int64_t>(kSauceSize) : size;
  progress_.begin(size);
  IoOutcome outcome = copyBody();
  // Whatever was copied before a failure still reaches the file.
  if (!output_.flush() && outcome == IoOutcome::ok) outcome = IoOutcome::writeError;
  progress_.finish();
  return outcome;
}

void Pass::writePrefix() {
  if (options_.addClearScreen) output_.append(kClearScreenCode.data(), kClearScreenCode.size());
  if (options_.addNoPause) output_.append(kNoPauseCode.data(), kNoPauseCode.size());
}

/// The walk: the removed codes are skipped here and nowhere else, and each
/// step copies the rest of a kept range, or of the block that holds it.
/// Bytes the window holds already go out from it.
IoOutcome Pass::copyBody() {
  while (position_ < endOffset_) {
    position_ = afterRemovedCodes(position_);
    if (position_ >= endOffset_) break;
    const std::int64_t rangeEnd = std::min(endOffset_, nextRemovedCodeAfter(position_));
    if (bodyKeepsItsBytes_ && !input_.holds(position_)) {
      const bool copied = outputCopiedBlock(rangeEnd);
      // A refused write ends the pass before anything more is read.
      if (output_.failed()) return IoOutcome::writeError;
      if (copied) continue;
    }
    if (!input_.holds(position_)) {
      progress_.flush();  // show the progress before waiting for the next block
      if (!input_.load(position_, endOffset_)) return IoOutcome::readError;
    }
    Step step = copyChunk(std::min(input_.end(), rangeEnd));
    if (output_.failed()) return IoOutcome::writeError;
    if (step == Step::crAtWindowEnd) step = finishCarriageReturn();
    if (step == Step::readFailed) return IoOutcome::readError;
    if (step == Step::lineLimitReached) return IoOutcome::ok;
  }
  return IoOutcome::ok;
}

/// Offers the output file the next block of the range to copy itself
/// (OutputFile::appendCopyOf); true when it copied all of it. Where it
/// declined or stopped short, the rest goes through this process, whose
/// reads and writes meet and report any failure that lasts.
bool Pass::outputCopiedBlock(std::int64_t rangeEnd) {
  const std::int64_t blockEnd = std::min(rangeEnd, position_ + blockSize_);
  progress_.flush();  // show the progress before the copy waits on the input
  const std::int64_t copied = output_.appendCopyOf(inputFile_, position_, blockEnd - position_);
  progress_.addRange(position_ + 1, position_ + copied);
  position_ += copied;
  return position_ == blockEnd;
}

/// A removed code is skipped where a step starts exactly at its offset;
/// repeating the tests leaves out both codes whatever their order.
std::int64_t Pass::afterRemovedCodes(std::int64_t position) const {
  for (bool moved = true; moved;) {
    moved = false;
    if (options_.removeClearScreen && position == codes_.clearScreen) {
      position += static_cast<std::int64_t>(kPipeCodeSize);
      moved = true;
    }
    if (options_.removeNoPause && position == codes_.noPause) {
      position += static_cast<std::int64_t>(kPipeCodeSize);
      moved = true;
    }
  }
  return position;
}

std::int64_t Pass::nextRemovedCodeAfter(std::int64_t position) const {
  std::int64_t next = kNowhere;
  if (options_.removeClearScreen && codes_.clearScreen > position) next = codes_.clearScreen;
  if (options_.removeNoPause && codes_.noPause > position) next = std::min(next, codes_.noPause);
  return next;
}

/// Copies the input from position_ up to `chunkEnd` (inside the window).
/// A CR may take the LF behind it even when that LF lies at or past
/// chunkEnd: the look-ahead is bounded by the end offset only.
Pass::Step Pass::copyChunk(std::int64_t chunkEnd) {
  const char* cursor = input_.data() + (position_ - input_.start());
  const char* const limit = input_.data() + (chunkEnd - input_.start());
  const char* const windowLimit = input_.data() + input_.length();
  ByteSearch carriageReturns(kCR, crMatters_, limit);
  ByteSearch lineFeeds(kLF, lfMatters_, limit);
  while (cursor < limit) {
    if (kernel_ != nullptr) {
      cursor = copyWithKernel(cursor, limit);
      if (cursor == limit) break;
    }
    const char* special = std::min(carriageReturns.nextFrom(cursor), lineFeeds.nextFrom(cursor));
    output_.append(cursor, static_cast<std::size_t>(special - cursor));
    progress_.addRange(positionOf(cursor) + 1, positionOf(special));
    cursor = special;
    if (cursor == limit) break;
    if (*cursor++ == kLF) {
      writeLineEnd();
    } else {
      output_.put(kLF);
      if (cursor == windowLimit && positionOf(cursor) < endOffset_) {
        position_ = positionOf(cursor);
        return Step::crAtWindowEnd;
      }
      if (cursor < windowLimit && *cursor == kLF) ++cursor;
    }
    if (countLineEnd()) return Step::lineLimitReached;
    progress_.add(positionOf(cursor));
  }
  position_ = positionOf(cursor);
  return Step::goOn;
}

/// Lets the kernel copy from `cursor` towards `limit` straight into the
/// output buffer, in pieces that stay within one percent so that the updates
/// of a piece are counted in one go. Returns where the kernel stopped: at
/// `limit`, or at a byte the caller handles (a CR whose LF may lie beyond the
/// piece, or a line end that does not fit into a tiny buffer).
const char* Pass::copyWithKernel(const char* cursor, const char* limit) {
  while (cursor < limit) {
    const std::int64_t before = positionOf(cursor);
    const std::int64_t stop =
        std::min(positionOf(limit), progress_.lastPositionShowingPercentOf(before + 1));
    const std::span<char> room = output_.freeSpace();
    const LineEndCopy done =
        kernel_(cursor, static_cast<std::size_t>(stop - before), room.data(), room.size());
    if (done.consumed == 0) break;
    output_.commit(done.produced);
    // -lf writes one byte per update (a CR LF pair is one); -crlf updates once per input byte.
    const std::size_t updates = crMatters_ ? done.produced : done.consumed;
    progress_.addRange(before + 1, before + static_cast<std::int64_t>(updates));
    cursor += done.consumed;
  }
  return cursor;
}

/// The CR that ended the window has become LF; the next block tells whether
/// an LF follows that belongs to it.
Pass::Step Pass::finishCarriageReturn() {
  progress_.flush();
  if (!input_.load(position_, endOffset_)) return Step::readFailed;
  if (*input_.data() == kLF) ++position_;
  if (countLineEnd()) return Step::lineLimitReached;
  progress_.add(position_);
  return Step::goOn;
}

void Pass::writeLineEnd() {
  if (options_.lineEnding == LineEndingMode::crlf) output_.put(kCR);
  output_.put(kLF);
}

/// Counts one line end; true when it is the last one the options allow.
bool Pass::countLineEnd() {
  ++lineCount_;
  return options_.maxLines && lineCount_ == *options_.maxLines;
}

}  // namespace

IoOutcome ConversionPass(InputFile& input, OutputFile& output, const ConversionOptions& options,
                         PipeCodeOffsets codes, ProgressSink& progress, const PassBuffers& buffers,
                         const LineEndKernels& lineEnds) {
  const std::optional<std::int64_t> size = input.size();
  if (!size) return IoOutcome::readError;
  Pass pass(input, output, options, codes, progress, buffers, lineEnds);
  return pass.run(*size);
}

}  // namespace quorle

// The conversions that change only the ends of the file (codes in front or
// left out, the SAUCE record left behind) offer the output the body to copy
// itself; these tests hold that path, and the fallback to the pass's own
// reads and writes, to the reference copy. A line limit is counted by the
// pass's own walk, with or without a line-end change.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/conversion_pass.h"
#include "testing/fixtures.h"
#include "testing/memory_files.h"
#include "testing/recording_progress.h"
#include "testing/reference_pass.h"
#include "testing/tuned_pass.h"

namespace quorle {
namespace {

using testing::MemoryInputFile;
using testing::MemoryOutputFile;
using testing::RecordingProgress;

constexpr std::size_t kBlock = 256;

/// How the output's system copy behaves.
struct SystemCopy {
  const char* name;
  bool copies;
  std::int64_t stopsAfter;  ///< bytes in all before it stops short (-1: never)
};

const SystemCopy kSystemCopies[] = {
    {"no system copy", false, -1},
    {"the system copies everything", true, -1},
    {"it stops short after 1 byte", true, 1},
    {"it stops short inside the first block", true, 100},
    {"it stops short at a block edge", true, kBlock},
    {"it stops short in a later block", true, 3 * kBlock + 7},
};

void give(MemoryOutputFile& out, const SystemCopy& system) {
  out.systemCopies = system.copies;
  if (system.stopsAfter >= 0) out.systemCopyLimit = system.stopsAfter;
}

ConversionOptions endsOnly(bool removeSauce, bool addClearScreen, bool addNoPause, bool removeCodes,
                           std::optional<std::int16_t> maxLines) {
  ConversionOptions options;
  options.removeSauce = removeSauce;
  options.addClearScreen = addClearScreen;
  options.addNoPause = addNoPause;
  options.removeClearScreen = options.removeNoPause = removeCodes;
  options.maxLines = maxLines;
  return options;
}

TEST(ConversionPassSystemCopy, EndOnlyConversionsMatchTheReferenceWhateverTheSystemTakes) {
  const std::string art = "|PO|CL" + testing::crlfLines(300) + testing::sauceRecord();
  const std::string fewLines = "|CLone\ntwo\r\nthree" + testing::sauceRecord();
  struct Case {
    const char* why;
    std::string input;
    ConversionOptions options;
    bool offered;  ///< the body keeps its bytes: the output is offered the copy
  };
  const Case cases[] = {
      {"--sauce", art, endsOnly(true, false, false, false, {}), true},
      {"-cl", art, endsOnly(false, true, false, false, {}), true},
      {"-cl -po --sauce", art, endsOnly(true, true, true, false, {}), true},
      {"--cl --po", art, endsOnly(false, false, false, true, {}), true},
      {"--cl --po --sauce -cl", art, endsOnly(true, true, false, true, {}), true},
      {"--cl --po -cl -po, as many bytes in front", art, endsOnly(false, true, true, true, {}),
       true},
      {"-24", art, endsOnly(false, false, false, false, 24), false},
      {"-24 --cl --po -po", art, endsOnly(false, false, true, true, 24), false},
      {"-250, a limit in a later block", art, endsOnly(false, false, false, false, 250), false},
      {"-23 with fewer lines", fewLines, endsOnly(false, false, false, false, 23), false},
      {"-23 --sauce --cl with fewer lines", fewLines, endsOnly(true, false, false, true, 23),
       false},
      {"nothing changes", fewLines, endsOnly(false, false, false, false, {}), true},
      {"only the SAUCE record", testing::sauceRecord(), endsOnly(true, false, false, false, {}),
       true},
      {"an empty input", "", endsOnly(false, true, true, false, 24), false},
  };
  for (const Case& c : cases) {
    const PipeCodeOffsets codes = testing::referencePipeCodes(c.input);
    const testing::ReferenceCopy expected = testing::referencePass(c.input, c.options, codes);
    for (const SystemCopy& system : kSystemCopies) {
      SCOPED_TRACE(std::string(c.why) + ", " + system.name);
      MemoryInputFile in(c.input);
      std::vector<std::int64_t> readOffsets;
      in.onRead = [&](std::int64_t offset) { readOffsets.push_back(offset); };
      MemoryOutputFile out;
      give(out, system);
      RecordingProgress progress;
      EXPECT_EQ(
          testing::tunedConversionPass(in, out, c.options, codes, progress, {.blockSize = kBlock}),
          IoOutcome::ok);
      // The body is read once: each read begins past the one before.
      EXPECT_TRUE(std::adjacent_find(readOffsets.begin(), readOffsets.end(),
                                     std::greater_equal<>()) == readOffsets.end());
      EXPECT_TRUE(out.bytes == expected.output);
      EXPECT_TRUE(progress.updates() == expected.updates);
      EXPECT_TRUE(progress.wellFormed);
      // The body is the output's to copy where it keeps its bytes and the
      // output takes it; a line limit is found by reading the body once.
      if (system.copies && system.stopsAfter < 0 && !expected.output.empty()) {
        EXPECT_EQ(out.systemCopied > 0, c.offered);
      }
      if (!c.offered) {
        EXPECT_EQ(out.systemCopyCalls, 0);
      }
    }
  }
}

/// The failures meet the system's copy as they meet the pass's own reads
/// and writes, and are reported the same: the copy declines, and the pass's
/// read or write that follows finds the failure.
TEST(ConversionPassSystemCopy, FailuresAreReportedAsWithoutIt) {
  const std::string art = "|CL" + testing::crlfLines(300) + testing::sauceRecord();
  struct Case {
    const char* why;
    ConversionOptions options;
    std::int64_t inputFailsFrom;
    int failedRead;
    std::int64_t claimedExtra;  ///< the input shrank by this much after its size was taken
    std::size_t outputCapacity;
    int refusedWrite;
    IoOutcome outcome;
  };
  const auto none = std::numeric_limits<std::int64_t>::max();
  const auto room = std::numeric_limits<std::size_t>::max();
  const ConversionOptions sauce = endsOnly(true, false, false, false, {});
  const ConversionOptions codesAndLimit = endsOnly(false, true, false, true, 200);
  const Case cases[] = {
      {"the input fails at the start", sauce, 0, 0, 0, room, 0, IoOutcome::readError},
      {"the input fails inside", sauce, 1000, 0, 0, room, 0, IoOutcome::readError},
      {"the input fails while the limit is sought", codesAndLimit, 1000, 0, 0, room, 0,
       IoOutcome::readError},
      {"the input shrank", sauce, none, 0, 500, room, 0, IoOutcome::readError},
      {"the output fills up", sauce, none, 0, 0, 1000, 0, IoOutcome::writeError},
      {"the output fills up, codes in front", codesAndLimit, none, 0, 0, 600, 0,
       IoOutcome::writeError},
      {"the output refuses the codes in front", codesAndLimit, none, 0, 0, room, 1,
       IoOutcome::writeError},
  };
  for (const Case& c : cases) {
    const PipeCodeOffsets codes = testing::referencePipeCodes(art);
    // The copy of the file as large as it was when its size was taken.
    const std::string claimed = art + std::string(static_cast<std::size_t>(c.claimedExtra), 'x');
    const std::string whole = testing::referencePass(claimed, c.options, codes).output;
    for (const SystemCopy& system : kSystemCopies) {
      SCOPED_TRACE(std::string(c.why) + ", " + system.name);
      MemoryInputFile in(art);
      in.failFrom = c.inputFailsFrom;
      in.failedRead = c.failedRead;
      if (c.claimedExtra > 0)
        in.reportedSize = static_cast<std::int64_t>(art.size()) + c.claimedExtra;
      MemoryOutputFile out;
      give(out, system);
      out.capacity = c.outputCapacity;
      out.refusedWrite = c.refusedWrite;
      RecordingProgress progress;
      EXPECT_EQ(
          testing::tunedConversionPass(in, out, c.options, codes, progress, {.blockSize = kBlock}),
          c.outcome);
      // Nothing but the copy, without a gap: nothing is appended after a refusal.
      EXPECT_TRUE(out.bytes == whole.substr(0, out.bytes.size()));
      EXPECT_EQ(progress.finishes, 1);
    }
  }
}

/// The progress shows before the system's copy waits on the input, as it
/// does before a read.
TEST(ConversionPassSystemCopy, ProgressIsHandedOverBeforeEachCopy) {
  MemoryInputFile in(std::string(1000, 'x'));
  MemoryOutputFile out;
  out.systemCopies = true;
  RecordingProgress progress;
  std::vector<std::pair<std::int64_t, std::uint64_t>> reads;
  in.onRead = [&](std::int64_t offset) { reads.emplace_back(offset, progress.updateCount()); };
  EXPECT_EQ(testing::tunedConversionPass(in, out, ConversionOptions{}, {}, progress,
                                         {.blockSize = kBlock}),
            IoOutcome::ok);
  const std::vector<std::pair<std::int64_t, std::uint64_t>> expected = {
      {0, 0}, {256, 256}, {512, 512}, {768, 768}};
  EXPECT_EQ(reads, expected);
  EXPECT_EQ(out.systemCopied, 1000);
}

}  // namespace
}  // namespace quorle

/*
 * Checks three questions asked of an input file: whether a SAUCE record starts 128 bytes before
 * its end, whether it holds a carriage return, and where two-letter pipe codes stand near its
 * start. The tests build in-memory files, some with a false size, short reads or a failing read,
 * then compare the probe's answer or outcome. An absent item must come back with outcome ok and a
 * failed read as readError, so that the two stay distinct. Carriage return cases can shrink the
 * block size so that small inputs span several blocks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "convert/input_probes.h"
#include "testing/memory_files.h"
#include "testing/recording_progress.h"
#include "testing/tuned_pass.h"

namespace quorle {
namespace {

using testing::MemoryInputFile;

/// `length` bytes of filler whose last 128 bytes (or whose start, when the
/// file is shorter) begin with `identifier`.
std::string fileWithIdentifier(std::size_t length, const std::string& identifier) {
  std::string bytes(length, 'x');
  const std::size_t at = length >= 128 ? length - 128 : 0;
  // The count is clipped to the bytes left, because a longer replacement would lengthen the
  // string: length 3 with "SAUCE00" gives "SAU", still 3 bytes.
  bytes.replace(at, std::min(identifier.size(), length - at), identifier, 0, length - at);
  return bytes;
}

TEST(SauceProbe, RecordFoundOnlyInFilesOfAtLeast128Bytes) {
  // Lengths 5 to 127 hold the whole word SAUCE at offset 0 and must still be refused.
  for (std::size_t length = 0; length <= 300; ++length) {
    MemoryInputFile file(fileWithIdentifier(length, "SAUCE00"));
    EXPECT_EQ(SauceProbe(file).answer, length >= 128) << "length " << length;
  }
}

TEST(SauceProbe, IdentifierMustBeExactUpperCaseAtRecordStart) {
  // In a 200-byte file the record starts at 200 - 128 = 72, so 73 or 71 bytes of filler put the
  // word one place off.
  struct Case {
    const char* why;
    std::string bytes;
    bool found;
  };
  // clang-format off
  const Case cases[] = {
      {"lower case", fileWithIdentifier(200, "sauce00"), false},
      {"mixed case", fileWithIdentifier(200, "SAUCe00"), false},
      {"one byte too late", std::string(73, 'x') + "SAUCE" + std::string(122, 'x'), false},
      {"one byte too early", std::string(71, 'x') + "SAUCE" + std::string(124, 'x'), false},
      {"127 bytes beginning SAUCE", "SAUCE" + std::string(122, 'x'), false},
      {"128 bytes beginning SAUCE", "SAUCE" + std::string(123, 'x'), true},
      {"record behind an end-of-file marker", "text\x1A" + std::string("SAUCE") + std::string(123, ' '), true},
  };
  // clang-format on
  for (const Case& c : cases) {
    MemoryInputFile file(c.bytes);
    const ProbeResult<bool> found = SauceProbe(file);
    EXPECT_EQ(found.outcome, IoOutcome::ok) << c.why;
    EXPECT_EQ(found.answer, c.found) << c.why;
  }
}

TEST(SauceProbe, ShortAndShrunkFilesHaveNoRecord) {
  MemoryInputFile shrunk(fileWithIdentifier(300, "SAUCE"));
  // The probe is sent to 400 - 128 = 272, where the 300 real bytes hold only filler; that counts
  // as no record, not as a failure.
  shrunk.reportedSize = 400;  // the record the size points at is gone
  const ProbeResult<bool> gone = SauceProbe(shrunk);
  EXPECT_EQ(gone.outcome, IoOutcome::ok);
  EXPECT_FALSE(gone.answer);

  MemoryInputFile trickling(fileWithIdentifier(300, "SAUCE"));
  // Five letters at two bytes a read take at least three reads.
  trickling.maxChunk = 2;  // short reads are taken in turn, not a failure
  EXPECT_TRUE(SauceProbe(trickling).answer);
}

TEST(CarriageReturnProbe, FindsACrAnywhereIncludingTheRecord) {
  for (std::size_t length : {1u, 127u, 128u, 300u}) {
    for (std::size_t at = 0; at < length; at += (at < 4 || at + 4 > length) ? 1 : 37) {
      // LF as filler makes the probe tell the two line-end bytes apart.
      std::string bytes(length, '\n');
      bytes[at] = '\r';
      MemoryInputFile file(bytes);
      EXPECT_TRUE(testing::tunedCarriageReturnProbe(file, {.blockSize = 16}).answer)
          << length << " " << at;
    }
  }
  // The record starts at offset 5 and the CR is at offset 12, inside it.
  MemoryInputFile crInRecord("text\n" + std::string("SAUCE00\r") + std::string(120, ' '));
  EXPECT_TRUE(testing::tunedCarriageReturnProbe(crInRecord).answer);
  MemoryInputFile empty("");
  EXPECT_FALSE(testing::tunedCarriageReturnProbe(empty).answer);
  // 0x8D is CR (0x0D) with the high bit set, and 0x0C and 0x0E are its neighbours; a loose
  // comparison would take one of them for a CR.
  MemoryInputFile unix("a\nb\n\x8D\x0C\x0E" + std::string(1000, '\n'));
  EXPECT_FALSE(testing::tunedCarriageReturnProbe(unix, {.blockSize = 16}).answer);
}

TEST(CarriageReturnProbe, CrOnEitherSideOfABlockBoundary) {
  // These are the last byte of the first block, the first of the second and the last of the third.
  for (std::size_t at : {kBlockSize - 1, kBlockSize, 3 * kBlockSize - 1}) {
    std::string bytes(3 * kBlockSize + 5, 'x');
    bytes[at] = '\r';
    MemoryInputFile file(bytes);
    EXPECT_TRUE(testing::tunedCarriageReturnProbe(file).answer) << at;
  }
  MemoryInputFile none(std::string(3 * kBlockSize + 5, 'x'));
  EXPECT_FALSE(testing::tunedCarriageReturnProbe(none).answer);
  // Three full blocks and a rest of 5 bytes make four reads.
  EXPECT_LE(none.reads, 4);  // read in blocks, not a byte at a time
}

TEST(CarriageReturnProbe, ReadFailuresAndShrunkFilesAreErrors) {
  MemoryInputFile failing(std::string(100, 'x') + "\r");
  // The CR at offset 100 lies behind the failure, so the probe cannot know the answer.
  failing.failFrom = 50;
  EXPECT_EQ(testing::tunedCarriageReturnProbe(failing, {.blockSize = 16}).outcome,
            IoOutcome::readError);

  MemoryInputFile shrunk(std::string(100, 'x'));
  // One promised byte is missing and could have been a CR, so "no CR" would be a guess.
  shrunk.reportedSize = 101;
  EXPECT_EQ(testing::tunedCarriageReturnProbe(shrunk, {.blockSize = 16}).outcome,
            IoOutcome::readError);

  MemoryInputFile sizeless("\r");
  sizeless.sizeUnknown = true;
  EXPECT_EQ(testing::tunedCarriageReturnProbe(sizeless).outcome, IoOutcome::readError);

  MemoryInputFile trickling(std::string(100, 'x') + "\r");
  // The next read must go on where the last one ended: stepping a whole block after 3 bytes would
  // look at 96 to 98 and miss the CR at 100.
  trickling.maxChunk = 3;
  EXPECT_TRUE(testing::tunedCarriageReturnProbe(trickling, {.blockSize = 16}).answer);
}

TEST(PipeCodeLocator, CodesCountAtOffsetsZeroAndThreeOnly) {
  // Expected values are file offsets, with -1 for an absent code. Letters match in either case,
  // and each code is looked for on its own, so their order does not matter.
  struct Case {
    std::string bytes;
    std::int64_t clearScreen;
    std::int64_t noPause;
  };
  // clang-format off
  const Case cases[] = {
      {"|CL|POtext", 0, 3},
      {"|PO|CLtext", 3, 0},
      {"|cL|pO", 0, 3},
      {"|Cl", 0, -1},
      {"abc|CL", 3, -1},
      {"a|CL", -1, -1},        // offset 1 does not count
      {"|CL|PO|CL", 0, 3},
      {"|PO|PO|CL", -1, 0},    // offset 6 does not count
      {"!CL|PO", -1, 3},       // the bar must be the bar
      {"|CX|PO", -1, 3},
      {"|C", -1, -1},
      {"|CL|P", 0, -1},        // fewer than three bytes behind offset 3
      {"xyz|PO", -1, 3},
      {"|CLx", 0, -1},
      {"|CLxy", 0, -1},
      {"|\xE3L", -1, -1},      // a high byte is no letter c
  };
  // clang-format on
  for (const Case& c : cases) {
    MemoryInputFile file(c.bytes);
    EXPECT_EQ(PipeCodeLocator(file, 'c', 'l').answer, c.clearScreen) << c.bytes;
    EXPECT_EQ(PipeCodeLocator(file, 'p', 'o').answer, c.noPause) << c.bytes;
  }
}

TEST(PipeCodeLocator, ShortFilesHaveNoCode) {
  // Too few bytes for a code is a normal answer with outcome ok, not a read error.
  for (const std::string bytes : {"", "|", "|C", "||", "xx|"}) {
    MemoryInputFile file(bytes);
    const ProbeResult<std::int64_t> located = PipeCodeLocator(file, 'c', 'l');
    EXPECT_EQ(located.outcome, IoOutcome::ok) << bytes;
    EXPECT_EQ(located.answer, kCodeAbsent) << bytes;
  }
}

TEST(PipeCodeLocator, TricklingInputIsReadInTurn) {
  MemoryInputFile trickling("|PO|CL");
  trickling.maxChunk = 1;
  EXPECT_EQ(PipeCodeLocator(trickling, 'c', 'l').answer, 3);
}

// A read that fails once (a soft network mount, a reconnecting device) is a
// read error in every probe, at its first read and at a later one: never
// "no record", "no CR" or "no code", which would decide the run wrongly.
TEST(Probes, AFailedReadAtAnyReadIsAReadError) {
  // Every probe has something to find here: codes at 0 and 3, a CR at 7, and the record at 209 -
  // 128 = 81.
  const std::string withAll = "|CL|POa\r\n" + fileWithIdentifier(200, "SAUCE00");
  struct Probe {
    const char* name;
    std::function<IoOutcome(MemoryInputFile&)> run;
    // For the CR probe, 4-byte blocks put the CR at offset 7 into the second read, so a failure
    // there comes before the answer is known.
    std::size_t largestRead;  // small enough that the probe reads at least twice
  };
  const Probe probes[] = {
      {"SAUCE", [](MemoryInputFile& in) { return SauceProbe(in).outcome; }, 2},
      {"carriage return",
       [](MemoryInputFile& in) {
         return testing::tunedCarriageReturnProbe(in, {.blockSize = 4}).outcome;
       },
       4},
      {"pipe codes", [](MemoryInputFile& in) { return LocatePipeCodes(in).outcome; }, 3},
  };
  for (const Probe& probe : probes) {
    for (int failing : {1, 2}) {
      MemoryInputFile file(withAll);
      file.failedRead = failing;
      file.maxChunk = probe.largestRead;
      EXPECT_EQ(probe.run(file), IoOutcome::readError) << probe.name << ", read " << failing;
    }
  }
  // The record's place is counted from the end of the file, so without a size there is nowhere to
  // look.
  MemoryInputFile sizeless(withAll);
  sizeless.sizeUnknown = true;
  EXPECT_EQ(SauceProbe(sizeless).outcome, IoOutcome::readError);
  EXPECT_EQ(testing::tunedCarriageReturnProbe(sizeless).outcome, IoOutcome::readError);
}

}  // namespace
}  // namespace quorle

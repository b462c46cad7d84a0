/*
 * Runs the conversion pass over in-memory files and compares the bytes written, the outcome, the
 * progress updates and the order of reads and writes with what is expected. The plain cases go
 * through runPass, which locates the pipe codes, runs the pass and checks that its progress was
 * well formed and finished once. Tests that make a read or a write fail, or that watch single
 * reads, build the files themselves, and many choose small blocks so that the block edges can be
 * worked out by hand. Where the expected bytes are long, a reference pass supplies them.
 */
#include "convert/conversion_pass.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/memory_files.h"
#include "testing/recording_progress.h"
#include "testing/reference_pass.h"
#include "testing/tuned_pass.h"

namespace quorle {
namespace {

using testing::MemoryInputFile;
using testing::MemoryOutputFile;
using testing::RecordingProgress;
using Advance = RecordingProgress::Advance;

// What one run leaves for a test to look at. The outcome has no initial value, so a run must be
// filled in by runPass before it is read.
struct PassRun {
  IoOutcome outcome;
  std::string output;
  RecordingProgress progress;
};

/// Runs the pass with the code offsets the reference locator finds.
PassRun runPass(const std::string& input, const ConversionOptions& options,
                std::size_t blockSize = kBlockSize) {
  MemoryInputFile in(input);
  MemoryOutputFile out;
  PassRun run;
  // The pass is handed the offsets of the codes and does not get them from the options, so they
  // must be located in the same input it is about to convert.
  const PipeCodeOffsets codes = testing::referencePipeCodes(input);
  // The recorder inside the result is passed by reference, so the updates are still there for the
  // caller after both files have gone out of scope.
  run.outcome =
      testing::tunedConversionPass(in, out, options, codes, run.progress, {.blockSize = blockSize});
  run.output = out.bytes;
  // Checked here and not in the tests, so each case that uses this helper also proves that
  // progress ends exactly once, an empty input included.
  EXPECT_TRUE(run.progress.wellFormed);
  EXPECT_EQ(run.progress.finishes, 1);
  return run;
}

// Leaving out maxLines means no limit. A limit works with mode none as well, where lines are
// counted but their endings stay as they are.
ConversionOptions lineEnding(LineEndingMode mode, std::optional<std::int16_t> maxLines = {}) {
  ConversionOptions options;
  options.lineEnding = mode;
  options.maxLines = maxLines;
  return options;
}

// The last line gets its ending too, so the text holds exactly `count` endings. The numbers make
// each line differ, so a cut one line too early or late changes the expected bytes.
std::string lines(int count, const std::string& ending) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + ending;
  return text;
}

TEST(ConversionPass, OutputBytes) {
  ConversionOptions addBoth;
  addBoth.addClearScreen = addBoth.addNoPause = true;
  ConversionOptions addClearScreen;
  addClearScreen.addClearScreen = true;
  ConversionOptions removeBoth;
  removeBoth.removeClearScreen = removeBoth.removeNoPause = true;
  ConversionOptions removeNoPause;
  removeNoPause.removeNoPause = true;
  ConversionOptions removeClearScreen;
  removeClearScreen.removeClearScreen = true;
  ConversionOptions removeSauce;
  removeSauce.removeSauce = true;
  ConversionOptions lfWithSauce = lineEnding(LineEndingMode::lf);
  lfWithSauce.removeSauce = true;
  // Seven bytes and 121 CRs make the 128 bytes of a whole record.
  const std::string sauce = "SAUCE00" + std::string(121, '\r');

  // Each case gives the whole expected output. In "\r\r\n\n" the first CR stands alone, the second
  // pairs with the LF behind it and the last LF stands alone, which makes three LFs. In the last
  // case the final 128 bytes begin with an LF and not with the identifier, yet they are still
  // dropped: the option alone decides, and the CR just before them must become an LF without
  // looking past the end of the body.
  struct Case {
    const char* why;
    std::string input;
    ConversionOptions options;
    std::string output;
  };
  // clang-format off
  const Case cases[] = {
      {"empty input, code added", "", addClearScreen, "|CL"},
      {"both codes added in order", "text", addBoth, "|CL|POtext"},
      {"code alone removed", "|CL", removeClearScreen, ""},
      {"PO then CL both removed", "|PO|CLtext", removeBoth, "text"},
      {"CL then PO both removed", "|CL|POtext", removeBoth, "text"},
      {"PO removed behind CL", "|CL|POtext", removeNoPause, "|CLtext"},
      {"codes in either letter case removed", "|cL|PoText", removeBoth, "Text"},
      {"CL removed behind other bytes", "abc|CLd", removeClearScreen, "abcd"},
      {"CR LF pairs become LF", "a\r\nb\r\n", lineEnding(LineEndingMode::lf), "a\nb\n"},
      {"lone CR becomes LF", "a\rb", lineEnding(LineEndingMode::lf), "a\nb"},
      {"CR CR LF", "\r\r\n\n", lineEnding(LineEndingMode::lf), "\n\n\n"},
      {"LF becomes CR LF", "a\nb\n", lineEnding(LineEndingMode::crlf), "a\r\nb\r\n"},
      {"mode none copies", "a\r\nb\rc\n", ConversionOptions{}, "a\r\nb\rc\n"},
      {"30 LF lines cut at 25", lines(30, "\n"), lineEnding(LineEndingMode::none, 25), lines(25, "\n")},
      {"30 CR LF lines cut at 25", lines(30, "\r\n"), lineEnding(LineEndingMode::none, 25), lines(25, "\r\n")},
      {"lone CR is no line in mode none", lines(30, "\r"), lineEnding(LineEndingMode::none, 23), lines(30, "\r")},
      {"30 CR LF lines to LF cut at 25", lines(30, "\r\n"), lineEnding(LineEndingMode::lf, 25), lines(25, "\n")},
      {"LF lines to CR LF cut at 24", lines(30, "\n"), lineEnding(LineEndingMode::crlf, 24), lines(24, "\r\n")},
      {"fewer lines than the limit", lines(22, "\n"), lineEnding(LineEndingMode::none, 23), lines(22, "\n")},
      {"record left behind", "art\r\n" + sauce, removeSauce, "art\r\n"},
      {"CR before the record takes no LF from it", "art\r" + std::string("\nAUCE") + std::string(123, 'x'),
       lfWithSauce, "art\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const PassRun run = runPass(c.input, c.options);
    EXPECT_EQ(run.outcome, IoOutcome::ok) << c.why;
    EXPECT_EQ(run.output, c.output) << c.why;
  }
}

// The percentage is the input position behind the consumed bytes, divided by the input size and
// rounded down. For the six bytes "a\r\nb\r\n" the positions 1, 3, 4 and 6 give 16, 50, 66 and
// 100. Skipped codes count as position though they make no update: in "|CL|POab" the first update
// comes at 7 of 8 bytes, which is 87.
TEST(ConversionPass, ProgressStreams) {
  struct Case {
    const char* why;
    std::string input;
    ConversionOptions options;
    std::vector<Advance> advances;
  };
  // clang-format off
  const Case cases[] = {
      {"empty input: no update", "", ConversionOptions{}, {}},
      {"a CR LF pair is one update", "a\r\nb\r\n", lineEnding(LineEndingMode::lf),
       {{16, 1}, {50, 1}, {66, 1}, {100, 1}}},
      {"skipped codes make no update", "|CL|POab", [] {
         ConversionOptions o;
         o.removeClearScreen = o.removeNoPause = true;
         return o;
       }(),
       {{87, 1}, {100, 1}}},
      {"the line end at the limit makes no update", "ab\ncd\nef\n", lineEnding(LineEndingMode::none, 2),
       {{11, 1}, {22, 1}, {33, 1}, {44, 1}, {55, 1}}},
      {"CR LF in mode none is two updates", "\r\n", lineEnding(LineEndingMode::none, 5),
       {{50, 1}, {100, 1}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const PassRun run = runPass(c.input, c.options);
    EXPECT_EQ(run.progress.joined(), c.advances) << c.why;
    // Progress begins once even when the input is empty and no update follows.
    EXPECT_EQ(run.progress.begins, 1) << c.why;
  }
}

TEST(ConversionPass, ThousandByteFileWithoutItsRecordEndsAt87Percent) {
  ConversionOptions options;
  options.removeSauce = true;
  // 872 + 5 + 123 bytes make 1000, so each percent covers ten bytes and the record takes the last
  // 128.
  const std::string input = std::string(872, 'a') + "SAUCE" + std::string(123, ' ');
  const PassRun run = runPass(input, options);
  EXPECT_EQ(run.output, std::string(872, 'a'));
  // Positions 1 to 9 are still 0 percent, hence nine updates and not ten. Positions 870, 871 and
  // 872 give the three at 87, and 9 + 86 * 10 + 3 is 872, one update for each byte copied. The
  // percentage is taken of the whole file, record included, so it does not reach 100.
  std::vector<Advance> expected{{0, 9}};
  for (int percent = 1; percent <= 86; ++percent) expected.push_back({percent, 10});
  expected.push_back({87, 3});
  EXPECT_EQ(run.progress.joined(), expected);
}

TEST(ConversionPass, ProgressIsBatchedNotPerByte) {
  const PassRun run = runPass(lines(20000, "\r\n"), lineEnding(LineEndingMode::lf));
  // The percentages 0 to 100 allow 101 batches. The two to spare leave room for a percent whose
  // updates arrive in parts, since what is pending is handed over before each read.
  EXPECT_LE(run.progress.advances.size(), 101u + 2);
  EXPECT_EQ(run.progress.joined().back().percent, 100);
}

/// Inputs larger than a block, with the interesting bytes placed at its edges.
TEST(ConversionPass, BlockBoundaries) {
  const std::size_t block = kBlockSize;
  // The x bytes fill all but the last place of the block, so the CR appended next lands exactly
  // there. The CR at the very end of the input has no byte behind it at all.
  std::string pairAcross(block - 1, 'x');
  pairAcross += "\r\nyy\r";  // CR last in the first block, its LF first in the next
  std::string crAtBlockEndAlone(block - 1, 'x');
  crAtBlockEndAlone += "\ryy";
  // The first LF stands at index block - 2 and the second at index block, the first byte of the
  // next block. Written as CR LF, the first line end brings the output to exactly one block, which
  // is where the limit of one line stops it.
  std::string limitAcross = std::string(block - 2, 'x') + "\nz\n" + lines(5, "\n");
  struct Case {
    const char* why;
    std::string input;
    ConversionOptions options;
  };
  const Case cases[] = {
      {"CR LF split by the block end", pairAcross, lineEnding(LineEndingMode::lf)},
      {"CR LF split, limit reached at it", pairAcross, lineEnding(LineEndingMode::lf, 1)},
      {"lone CR at the block end", crAtBlockEndAlone, lineEnding(LineEndingMode::lf)},
      {"limit at the first byte of a block", limitAcross, lineEnding(LineEndingMode::none, 2)},
      {"limit at the last byte of a block", limitAcross, lineEnding(LineEndingMode::crlf, 1)},
      {"limit in the third block", lines(block / 4, "\r\n"), lineEnding(LineEndingMode::lf, 25000)},
  };
  for (const Case& c : cases) {
    const PassRun run = runPass(c.input, c.options);
    const testing::ReferenceCopy expected = testing::referencePass(c.input, c.options, {});
    EXPECT_EQ(run.outcome, IoOutcome::ok) << c.why;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, each about a block
    // long or longer, when they differ.
    EXPECT_TRUE(run.output == expected.output) << c.why;
    EXPECT_TRUE(run.progress.updates() == expected.updates) << c.why;
  }
}

TEST(ConversionPass, ReadFailureStopsThePass) {
  const std::string input = lines(1000, "\r\n");
  // The input is 9893 bytes long, so each of these offsets lies inside it and the failure is met
  // before the end. Offsets 1, 4000 and 9000 are no multiples of the 1024-byte block, so they fall
  // within a block.
  for (const std::int64_t failFrom : {0, 1, 4000, 9000}) {
    MemoryInputFile in(input);
    in.failFrom = failFrom;
    MemoryOutputFile out;
    RecordingProgress progress;
    EXPECT_EQ(testing::tunedConversionPass(in, out, lineEnding(LineEndingMode::lf), {}, progress,
                                           {.blockSize = 1024}),
              IoOutcome::readError);
    const std::string whole =
        testing::referencePass(input, lineEnding(LineEndingMode::lf), {}).output;
    // Strictly shorter, since a complete output would mean that the failure was never met.
    EXPECT_LT(out.bytes.size(), whole.size());
    EXPECT_EQ(out.bytes, whole.substr(0, out.bytes.size())) << "what came is written";
    EXPECT_TRUE(progress.wellFormed);
    EXPECT_EQ(progress.finishes, 1);
  }
}

TEST(ConversionPass, ShrunkInputIsAReadError) {
  // All sizes are below the reported 1024. With blocks of 100 bytes, 700 ends exactly at a block
  // edge, while 1 and 1023 end inside a block; in each case the bytes that did come must still be
  // written.
  for (const std::size_t held : {0u, 1u, 700u, 1023u}) {
    MemoryInputFile in(std::string(held, 'x'));
    in.reportedSize = 1024;
    MemoryOutputFile out;
    RecordingProgress progress;
    EXPECT_EQ(testing::tunedConversionPass(in, out, ConversionOptions{}, {}, progress,
                                           {.blockSize = 100}),
              IoOutcome::readError)
        << held;
    EXPECT_EQ(out.bytes, std::string(held, 'x'));
  }
}

TEST(ConversionPass, CrAtBlockEndFollowedByAFailedRead) {
  MemoryInputFile in("abc\rdef");
  // The first block is "abc\r" and the read at offset 4 fails. The CR is waiting to learn whether
  // an LF follows, and it must still come out as an LF instead of being lost with the failed read.
  in.failFrom = 4;
  MemoryOutputFile out;
  RecordingProgress progress;
  EXPECT_EQ(testing::tunedConversionPass(in, out, lineEnding(LineEndingMode::lf), {}, progress,
                                         {.blockSize = 4}),
            IoOutcome::readError);
  EXPECT_EQ(out.bytes, "abc\n");
}

TEST(ConversionPass, UnknownSizeTouchesNothing) {
  MemoryInputFile in("text");
  in.sizeUnknown = true;
  MemoryOutputFile out;
  RecordingProgress progress;
  ConversionOptions options;
  // With a prefix to add there would be something to write before any read, so this shows that the
  // size is asked for before the prefix goes out and before progress begins.
  options.addClearScreen = true;
  EXPECT_EQ(testing::tunedConversionPass(in, out, options, {}, progress), IoOutcome::readError);
  EXPECT_EQ(out.writes, 0);
  EXPECT_EQ(progress.begins, 0);
}

/// A refused write ends the reading at once: the block read last is the one
/// being copied when the output refused, and no read follows the refusal.
TEST(ConversionPass, WriteFailureStopsThePassAtOnce) {
  ConversionOptions addClearScreen;
  addClearScreen.addClearScreen = true;
  ConversionOptions addClearScreenToLf = lineEnding(LineEndingMode::lf);
  addClearScreenToLf.addClearScreen = true;
  const std::string plain(std::size_t{64} * 1024, 'x');
  // The CR is byte 255, the last of the first 256-byte block, so the pass would need the next
  // block to settle it.
  const std::string crAtBlockEnd = std::string(255, 'x') + '\r' + std::string(700, 'x');
  // The capacity is in output bytes, the prefix of three included, and lastRead is the offset of
  // the last read, or -1 when there was none. With a capacity of 1000, the prefix and three blocks
  // take 3 + 768 = 771 bytes; the fourth would reach 1027, so it is refused after the read at 768.
  struct Case {
    const char* why;
    const std::string& input;
    ConversionOptions options;
    std::size_t capacity;
    std::int64_t lastRead;
  };
  // Blocks of 256 bytes. The prefix goes out before the output is offered
  // the unchanged body to copy itself, or when the first block of a
  // converted body does not fit beside it; from then on each whole block
  // goes to the file as it is read.
  const Case cases[] = {
      {"nothing fits", plain, addClearScreen, 0, -1},
      {"part of the prefix fits", plain, addClearScreen, 2, -1},
      {"the prefix fits, the first block not", plain, addClearScreen, 3, 0},
      {"refused in the fourth block", plain, addClearScreen, 1000, 768},
      {"refused in the last block", plain, addClearScreen, 64 * 1024 - 1, 64 * 1024 - 256},
      {"refused while a CR waits for the next block", crAtBlockEnd, addClearScreenToLf, 0, 0},
  };
  for (const Case& c : cases) {
    MemoryInputFile in(c.input);
    MemoryOutputFile out;
    out.capacity = c.capacity;
    std::int64_t lastRead = -1;
    in.onRead = [&](std::int64_t offset) {
      EXPECT_EQ(out.refusals, 0) << c.why << ": read at " << offset << " after a refused write";
      lastRead = offset;
    };
    RecordingProgress progress;
    EXPECT_EQ(testing::tunedConversionPass(in, out, c.options, {}, progress, {.blockSize = 256}),
              IoOutcome::writeError)
        << c.why;
    const std::string copy = testing::referencePass(c.input, c.options, {}).output;
    // The output keeps the part of a refused write that fitted, so the bytes are the correct copy
    // cut at the capacity.
    EXPECT_EQ(out.bytes, copy.substr(0, c.capacity)) << c.why;
    EXPECT_EQ(lastRead, c.lastRead) << c.why;
    EXPECT_EQ(progress.finishes, 1) << c.why;
  }
}

/// A write the output refuses ends the copy for good, even when the output
/// would take the next one again: no bytes after a gap, no ok.
TEST(ConversionPass, RefusedWriteIsFinal) {
  const std::string plain(std::size_t{4} * 1024, 'x');
  struct Case {
    const char* why;
    std::string input;
    // Counted from 1. The refused write is counted in out.writes too, so the two numbers being
    // equal means that no write was tried afterwards.
    int refusedWrite;
  };
  const Case cases[] = {
      {"the only write, at the end", "abc", 1},
      {"the first of many", plain, 1},
      {"a later one", plain, 3},
  };
  for (const Case& c : cases) {
    MemoryInputFile in(c.input);
    MemoryOutputFile out;
    out.refusedWrite = c.refusedWrite;
    RecordingProgress progress;
    EXPECT_EQ(testing::tunedConversionPass(in, out, ConversionOptions{}, {}, progress,
                                           {.blockSize = 256}),
              IoOutcome::writeError)
        << c.why;
    EXPECT_EQ(out.writes, c.refusedWrite) << c.why << ": written after the refusal";
    // Only a matching start is asked for, whatever the length; a block written after a skipped one
    // would fail here if its bytes differed.
    EXPECT_EQ(out.bytes, c.input.substr(0, out.bytes.size())) << c.why;
    EXPECT_EQ(progress.finishes, 1) << c.why;
  }
}

/// Every update made before a read has reached the sink when the read
/// starts, so that the progress shows while a slow read waits.
TEST(ConversionPass, ProgressIsHandedOverBeforeEachRead) {
  // One read as the input sees it: where it starts and how many updates the sink had received by
  // then.
  struct ReadSeen {
    std::int64_t offset;
    std::uint64_t updatesHandedOver;
    bool operator==(const ReadSeen&) const = default;
  };
  // Here each byte makes one update, so the count before a read normally equals its offset. With a
  // CR as byte 255, only 255 updates are out when the read at 256 starts; the byte that arrives is
  // an x, the CR turns out to be alone, and the count is level again at 512.
  struct Case {
    const char* why;
    std::string input;
    ConversionOptions options;
    std::vector<ReadSeen> reads;
  };
  const Case cases[] = {
      {"a block of plain bytes",
       std::string(1000, 'x'),
       ConversionOptions{},
       {{0, 0}, {256, 256}, {512, 512}, {768, 768}}},
      // The CR's own update waits for the byte behind it.
      {"a CR last in its block",
       std::string(255, 'x') + '\r' + std::string(744, 'x'),
       lineEnding(LineEndingMode::lf),
       {{0, 0}, {256, 255}, {512, 512}, {768, 768}}},
  };
  for (const Case& c : cases) {
    MemoryInputFile in(c.input);
    MemoryOutputFile out;
    RecordingProgress progress;
    std::vector<ReadSeen> reads;
    // The count is taken as the read starts, before any of its bytes are delivered, so updates
    // held back until after the read would show as a lower number.
    in.onRead = [&](std::int64_t offset) { reads.push_back({offset, progress.updateCount()}); };
    EXPECT_EQ(testing::tunedConversionPass(in, out, c.options, {}, progress, {.blockSize = 256}),
              IoOutcome::ok)
        << c.why;
    EXPECT_TRUE(reads == c.reads) << c.why;
  }
}

TEST(ConversionPass, OutputThatTakesEverythingIsOk) {
  MemoryInputFile in("abc");
  MemoryOutputFile out;
  // Exactly the size of the output: being full after the last byte must not count as a refusal.
  out.capacity = 3;
  RecordingProgress progress;
  EXPECT_EQ(testing::tunedConversionPass(in, out, ConversionOptions{}, {}, progress),
            IoOutcome::ok);
  EXPECT_EQ(out.bytes, "abc");
}

TEST(ConversionPass, FewLargeReadsAndWrites) {
  MemoryInputFile in(lines(100000, "\r\n"));
  MemoryOutputFile out;
  RecordingProgress progress;
  EXPECT_EQ(testing::tunedConversionPass(in, out, lineEnding(LineEndingMode::lf), {}, progress),
            IoOutcome::ok);
  // The division drops a partly filled last block, which the added one counts again. The limits
  // below allow one more call than that, so reading or writing line by line would exceed them by
  // far.
  const auto blocks = static_cast<int>(in.bytes.size() / kBlockSize) + 1;
  EXPECT_LE(in.reads, blocks + 1);
  EXPECT_LE(out.writes, blocks + 1);
}

}  // namespace
}  // namespace quorle

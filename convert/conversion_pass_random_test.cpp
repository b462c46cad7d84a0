// The block-wise pass against the byte-at-a-time reference, over many random
// small inputs made of the bytes that matter, every option combination, tiny
// blocks and reads that deliver a few bytes at a time, so that CR LF pairs,
// pipe codes and line limits fall on every kind of block boundary. Every
// line-end path of the build that this machine runs takes the same rounds;
// with the real block size and whole reads, runs of ordinary bytes long
// enough for the vector steps come in as well.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "convert/conversion_pass.h"
#include "convert/input_probes.h"
#include "convert/line_end_kernels.h"
#include "testing/memory_files.h"
#include "testing/recording_progress.h"
#include "testing/reference_pass.h"
#include "testing/tuned_pass.h"

namespace quorle {
namespace {

using testing::MemoryInputFile;
using testing::MemoryOutputFile;
using testing::RecordingProgress;

std::string randomInput(std::mt19937& random) {
  // Mostly bytes that matter; now and then long runs of ordinary ones.
  static constexpr std::string_view kDense = "\r\n\r\n|||CLPOclpox";
  static constexpr std::string_view kSparse =
      "\r\nabcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz";
  const std::string_view alphabet = std::bernoulli_distribution(0.25)(random) ? kSparse : kDense;
  static constexpr std::string_view kStarts[] = {"",       "|CL",   "|PO",  "|CL|PO",
                                                 "|PO|CL", "ab|cl", "|\r\n"};
  // Now and then an input long enough that one percent of it spans several
  // vectors: the pass hands the kernels one percent at a time.
  std::uniform_int_distribution<int> lengthKind(0, 99);
  const int kind = lengthKind(random) % 50;
  const int maxLength = kind == 0 ? 40000 : kind % 4 == 0 ? 8 : kind % 4 == 1 ? 40 : 300;
  std::string input(kStarts[std::uniform_int_distribution<std::size_t>(0, 6)(random)]);
  const int length = std::uniform_int_distribution<int>(0, maxLength)(random);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int i = 0; i < length; ++i) input += alphabet[pick(random)];
  return input;
}

ConversionOptions randomOptions(std::mt19937& random) {
  static constexpr std::optional<std::int16_t> kLimits[] = {{}, {}, {}, {}, 1, 2, 3, 5, 23, 25};
  std::bernoulli_distribution coin(0.5);
  ConversionOptions options;
  options.addClearScreen = coin(random);
  options.addNoPause = coin(random);
  options.removeClearScreen = coin(random);
  options.removeNoPause = coin(random);
  options.removeSauce = std::bernoulli_distribution(0.2)(random);
  options.lineEnding =
      static_cast<LineEndingMode>(std::uniform_int_distribution<int>(0, 2)(random));
  options.maxLines = kLimits[std::uniform_int_distribution<std::size_t>(0, 9)(random)];
  return options;
}

/// The block size of a round: tiny blocks with reads of a few bytes; blocks just over a vector
/// step, so that the output buffer fills in the middle of the vector work; or the real block size.
/// The last two read whole blocks.
std::size_t randomBlocks(std::mt19937& random, MemoryInputFile& in) {
  const int kind = std::uniform_int_distribution<int>(0, 4)(random);
  if (kind <= 2) {
    in.maxChunk = std::uniform_int_distribution<std::size_t>(1, 40)(random);
    return std::uniform_int_distribution<std::size_t>(1, 17)(random);
  }
  if (kind == 3) return std::uniform_int_distribution<std::size_t>(65, 200)(random);
  return kBlockSize;
}

class ConversionPassRandom : public ::testing::TestWithParam<LineEndKernels> {};

TEST_P(ConversionPassRandom, MatchesByteAtATimeCopy) {
  std::mt19937 random(20261215);
  for (int round = 0; round < 40000; ++round) {
    const std::string input = randomInput(random);
    const ConversionOptions options = randomOptions(random);
    MemoryInputFile in(input);
    PipeCodeOffsets codes = testing::referencePipeCodes(input);
    if (round % 5 == 0) {  // offsets anywhere, to hold the skip rule to the letter
      codes.clearScreen = std::uniform_int_distribution<std::int64_t>(-1, 12)(random);
      codes.noPause = std::uniform_int_distribution<std::int64_t>(-1, 12)(random);
    }
    const std::size_t blockSize = randomBlocks(random, in);
    MemoryOutputFile out;
    RecordingProgress progress;

    const IoOutcome outcome = testing::tunedConversionPass(
        in, out, options, codes, progress, {.blockSize = blockSize, .lineEnds = GetParam()});

    const testing::ReferenceCopy expected = testing::referencePass(input, options, codes);
    ASSERT_EQ(outcome, IoOutcome::ok);
    ASSERT_EQ(out.bytes, expected.output) << "round " << round << " block " << blockSize;
    ASSERT_EQ(progress.updates(), expected.updates) << "round " << round << " block " << blockSize;
    ASSERT_TRUE(progress.wellFormed);
    ASSERT_EQ(progress.finishes, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLineEndPath, ConversionPassRandom,
                         ::testing::ValuesIn(AvailableLineEndKernels().begin(),
                                             AvailableLineEndKernels().end()),
                         [](const ::testing::TestParamInfo<LineEndKernels>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quorle

// The block-wise pass against the byte-at-a-time reference, over many random
// small inputs made of the bytes that matter, every option combination, tiny
// blocks and reads that deliver a few bytes at a time, so that CR LF pairs,
// pipe codes and line limits fall on every kind of block boundary.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "convert/block_sizes.h"
#include "convert/input_probes.h"
#include "testing/reference_pass.h"
#include "testing/memory_files.h"
#include "testing/recording_progress.h"

namespace quorle {
namespace {

using testing::MemoryInputFile;
using testing::MemoryOutputFile;
using testing::RecordingProgress;

std::string randomInput(std::mt19937& random) {
  static constexpr std::string_view kAlphabet = "\r\n\r\n|||CLPOclpox";
  static constexpr std::string_view kStarts[] = {"",       "|CL",   "|PO",  "|CL|PO",
                                                 "|PO|CL", "ab|cl", "|\r\n"};
  std::uniform_int_distribution<int> lengthKind(0, 3);
  const int kind = lengthKind(random);
  const int maxLength = kind == 0 ? 8 : kind == 1 ? 40 : 300;
  std::string input(kStarts[std::uniform_int_distribution<std::size_t>(0, 6)(random)]);
  const int length = std::uniform_int_distribution<int>(0, maxLength)(random);
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  for (int i = 0; i < length; ++i) input += kAlphabet[pick(random)];
  return input;
}

ConversionOptions randomOptions(std::mt19937& random) {
  static constexpr std::int16_t kLimits[] = {-1, -1, -1, 0, 1, 2, 3, 5, 23, -7};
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

TEST(ConversionPassRandom, MatchesByteAtATimeCopy) {
  std::mt19937 random(20261215);
  for (int round = 0; round < 40000; ++round) {
    const std::string input = randomInput(random);
    const ConversionOptions options = randomOptions(random);
    MemoryInputFile in(input);
    std::int64_t clearScreen = PipeCodeLocator(in, 'c', 'l');
    std::int64_t noPause = PipeCodeLocator(in, 'p', 'o');
    if (round % 5 == 0) {  // offsets anywhere, to hold the skip rule to the letter
      clearScreen = std::uniform_int_distribution<std::int64_t>(-1, 12)(random);
      noPause = std::uniform_int_distribution<std::int64_t>(-1, 12)(random);
    }
    in.maxChunk = std::uniform_int_distribution<std::size_t>(1, 40)(random);
    const std::size_t blockSize = std::uniform_int_distribution<std::size_t>(1, 17)(random);
    MemoryOutputFile out;
    RecordingProgress progress;

    const IoOutcome outcome =
        ConversionPassInBlocks(in, out, options, clearScreen, noPause, progress, blockSize);

    const testing::ReferenceCopy expected =
        testing::referencePass(input, options, clearScreen, noPause);
    ASSERT_EQ(outcome, IoOutcome::ok);
    ASSERT_EQ(out.bytes, expected.output) << "round " << round << " block " << blockSize;
    ASSERT_EQ(progress.updates(), expected.updates) << "round " << round << " block " << blockSize;
    ASSERT_TRUE(progress.wellFormed);
    ASSERT_EQ(progress.finishes, 1);
  }
}

}  // namespace
}  // namespace quorle

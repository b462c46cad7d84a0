// Each vector kernel on its own, into output rooms of every size: what it
// writes is the conversion of what it took, it stays inside the room and the
// input, and it stops only where its contract lets it. The pass always offers
// the kernels rooms and spans of its own choosing; these cases hold the edges.

#include "convert/line_end_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testing/reference_pass.h"
#include "text/byte_names.h"

namespace quorle {
namespace {

/// What the reference pass makes of `in` with only the line ends changed:
/// the one yardstick of the conversion, for the kernels as for the pass.
std::string converted(std::string_view in, LineEndingMode mode) {
  return testing::referencePass(in, {.lineEnding = mode}, PipeCodeOffsets{}).output;
}

/// Long runs of ordinary bytes with CR and LF among them and short lines; or
/// lines all of one length, so that a line end falls on every lane of a
/// vector at every room size.
std::string randomLines(std::mt19937& random) {
  static constexpr std::string_view kEnds[] = {"\r\n", "\n", "\r"};
  std::string text;
  if (std::bernoulli_distribution(0.5)(random)) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 140)(random);
    const std::string_view end = kEnds[std::uniform_int_distribution<std::size_t>(0, 2)(random)];
    while (text.size() < 400) text += std::string(length, 'x') + std::string(end);
    return text;
  }
  static constexpr std::string_view kOrdinary = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, kOrdinary.size() - 1);
  std::bernoulli_distribution special(0.1);
  std::bernoulli_distribution cr(0.5);
  const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 400)(random);
  for (std::size_t i = 0; i < size; ++i) {
    text += special(random) ? (cr(random) ? kCR : kLF) : kOrdinary[pick(random)];
  }
  return text;
}

class LineEndKernel : public ::testing::TestWithParam<LineEndKernels> {};

TEST_P(LineEndKernel, ConvertsWhatItTakesAndStaysInsideTheRoom) {
  constexpr char kGuard = '#';
  constexpr std::size_t kGuardSize = 160;
  std::mt19937 random(20261216);
  for (int round = 0; round < 300; ++round) {
    const std::string text = randomLines(random);
    const std::vector<char> in(text.begin(), text.end());  // exactly the span, for the sanitizers
    for (const bool toLf : {true, false}) {
      const quorle::LineEndKernel kernel = toLf ? GetParam().toLf : GetParam().toCrlf;
      for (std::size_t room = 1; room <= 2 * in.size() + 2; room += room < 200 ? 1 : 37) {
        std::vector<char> out(room + kGuardSize, kGuard);
        const LineEndCopy done = kernel(in.data(), in.size(), out.data(), room);
        const std::string_view taken(text.data(), done.consumed);
        const std::string why = (toLf ? "-lf" : "-crlf") + std::string(" round ") +
                                std::to_string(round) + " room " + std::to_string(room);

        ASSERT_LE(done.consumed, in.size()) << why;
        ASSERT_LE(done.produced, room) << why;
        ASSERT_EQ(std::string(out.data(), done.produced),
                  converted(taken, toLf ? LineEndingMode::lf : LineEndingMode::crlf))
            << why;
        ASSERT_EQ(std::string(out.data() + room, kGuardSize), std::string(kGuardSize, kGuard))
            << why << ": wrote past the room";
        if (toLf && done.consumed > 0 && text[done.consumed - 1] == kCR) {
          // Only the next byte tells what a CR becomes: it is never the last one taken.
          ASSERT_LT(done.consumed, in.size()) << why << ": took the CR at the end";
          ASSERT_NE(text[done.consumed], kLF) << why << ": a CR LF pair was split";
        }
        if (done.consumed == in.size()) continue;
        const char next = text[done.consumed];
        const bool crAtEnd = toLf && next == kCR && done.consumed + 1 == in.size();
        const bool roomFull =
            done.produced == room || (!toLf && next == kLF && room - done.produced < 2);
        ASSERT_TRUE(crAtEnd || roomFull) << why << ": stopped early at " << done.consumed;
      }
    }
  }
}

/// The widest path this processor runs, from its features read the way the
/// selection reads them.
std::string widestPathHere() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2") &&
      __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt")) {
    return "avx512";
  }
  return __builtin_cpu_supports("avx2") ? "avx2" : "sse2";
#elif defined(__aarch64__)
  return "neon";
#else
  return "scalar";
#endif
}

// A selection that quietly falls back to a slower path gives the same bytes,
// so only the name shows it.
TEST(LineEndPath, TheWidestPathTheProcessorRunsIsSelected) {
  EXPECT_EQ(SelectedLineEndKernels().name, widestPathHere());
  EXPECT_EQ(AvailableLineEndKernels().back().name, widestPathHere());
  EXPECT_EQ(std::string(AvailableLineEndKernels().front().name), "scalar");
}

std::vector<LineEndKernels> vectorKernels() {
  std::vector<LineEndKernels> kernels;
  for (const LineEndKernels& k : AvailableLineEndKernels()) {
    if (k.toLf != nullptr) kernels.push_back(k);
  }
  return kernels;
}

INSTANTIATE_TEST_SUITE_P(EveryVectorPath, LineEndKernel, ::testing::ValuesIn(vectorKernels()),
                         [](const ::testing::TestParamInfo<LineEndKernels>& info) {
                           return std::string(info.param.name);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LineEndKernel);

}  // namespace
}  // namespace quorle

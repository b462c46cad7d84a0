// An input past 4 GiB, made up on the fly, so that offsets, the end offset
// and the percent arithmetic are seen to be 64-bit all the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "convert/conversion_pass.h"
#include "testing/memory_files.h"
#include "testing/recording_progress.h"
#include "testing/tuned_pass.h"

namespace quorle {
namespace {

constexpr std::int64_t k2GiB = std::int64_t{1} << 31;
constexpr std::int64_t k4GiB = std::int64_t{1} << 32;

/// A file of `size` bytes of 'x' except for a few placed bytes.
class GeneratedInputFile final : public InputFile {
 public:
  GeneratedInputFile(std::int64_t size, std::map<std::int64_t, std::string> placed)
      : size_(size), placed_(std::move(placed)) {}

  std::optional<std::int64_t> size() override { return size_; }

  std::int64_t readAt(std::int64_t offset, std::span<char> buffer) override {
    const std::int64_t count =
        std::min<std::int64_t>(size_ - offset, static_cast<std::int64_t>(buffer.size()));
    if (count <= 0) return 0;
    std::memset(buffer.data(), 'x', static_cast<std::size_t>(count));
    for (const auto& [at, bytes] : placed_) {
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::int64_t position = at + static_cast<std::int64_t>(i);
        if (position >= offset && position < offset + count)
          buffer[static_cast<std::size_t>(position - offset)] = bytes[i];
      }
    }
    return count;
  }

 private:
  std::int64_t size_;
  std::map<std::int64_t, std::string> placed_;
};

/// Keeps the number of bytes written and the last few of them.
class TailOutputFile final : public OutputFile {
 public:
  bool write(std::span<const char> bytes) override {
    total += bytes.size();
    const std::size_t kept = std::min<std::size_t>(bytes.size(), kTail);
    tail.append(bytes.data() + bytes.size() - kept, kept);
    if (tail.size() > kTail) tail.erase(0, tail.size() - kTail);
    return true;
  }
  static constexpr std::size_t kTail = 128;
  std::uint64_t total = 0;
  std::string tail;
};

TEST(ConversionPassLarge, InputPastFourGibibytes) {
  const std::int64_t size = k4GiB + (std::int64_t{1} << 27);  // 99 % lies past 2^32
  // CR LF pairs straddling 2^31 and 2^32, a lone CR past 2^32, the record at the end.
  GeneratedInputFile input(
      size,
      {{k2GiB - 1, "\r\n"}, {k4GiB - 1, "\r\n"}, {size - 200, "\rend"}, {size - 128, "SAUCE"}});
  TailOutputFile output;
  testing::RecordingProgress progress;
  ConversionOptions options;
  options.lineEnding = LineEndingMode::lf;
  options.removeSauce = true;

  ASSERT_EQ(testing::tunedConversionPass(input, output, options, {}, progress), IoOutcome::ok);

  const std::int64_t endOffset = size - 128;
  EXPECT_EQ(output.total, static_cast<std::uint64_t>(endOffset - 2));
  const std::string lastBytes = "\nend" + std::string(endOffset - (size - 196), 'x');
  EXPECT_EQ(output.tail, std::string(TailOutputFile::kTail - lastBytes.size(), 'x') + lastBytes);

  // Every position from 1 to the end offset ends one update, except the two
  // positions where a CR LF pair became one LF.
  std::map<int, std::uint64_t> expected;
  for (std::int64_t position : {k2GiB, k4GiB}) --expected[static_cast<int>(position * 100 / size)];
  for (int percent = 0; percent <= 100; ++percent) {
    // positions x with x * 100 / size == percent: x < (percent + 1) * size / 100, rounded up
    const std::int64_t below = std::min(endOffset, ((percent + 1) * size - 1) / 100);
    const std::int64_t upTo = percent == 0 ? 0 : std::min(endOffset, (percent * size - 1) / 100);
    if (below > upTo) expected[percent] += static_cast<std::uint64_t>(below - upTo);
  }
  std::vector<testing::RecordingProgress::Advance> expectedRuns;
  for (const auto& [percent, updates] : expected) {
    if (updates > 0) expectedRuns.push_back({percent, updates});
  }
  EXPECT_TRUE(progress.joined() == expectedRuns);
  EXPECT_TRUE(progress.wellFormed);
  EXPECT_EQ(progress.joined().back().percent, 99);
}

}  // namespace
}  // namespace quorle

/*
 * Checks the two decisions behind a request for copies: how many whole units fit, and whether the
 * text already held can serve again.
 */
#include "console/repeated_text.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fixtures.h"

namespace quorle {
namespace {

using testing::copies;

// The limit rounds down to whole units: 4096 / 13 gives 315 copies, and 4 / 7 gives 0, raised to
// one.
TEST(RepeatedText, HoldsWholeCopiesUpToTheLargestSize) {
  struct Case {
    std::string unit;
    std::size_t copies;
    std::size_t largest;
    std::size_t expectedCopies;
  };
  // clang-format off
  const Case cases[] = {
      {"x", 1, 64, 1},           {"abc", 5, 1000, 5},
      {" 42%", 300, 65536, 300}, {"\x1b[4D  7%", 100000, 65536, 8192},
      {"1234567", 50000, 65536, 9362},  // 65536 is no multiple of 7
      {"0123456789abc", 2000, 4096, 315}, {"toolong", 3, 4, 1},
  };
  // clang-format on
  RepeatedText repeated;
  for (const Case& c : cases) {
    EXPECT_EQ(repeated.copiesOf(c.unit, c.copies, c.largest), copies(c.unit, c.expectedCopies))
        << c.unit << " x" << c.copies;
  }
}

TEST(RepeatedText, FollowsTheUnitAndGrowsWhenMoreIsAsked) {
  RepeatedText repeated;
  EXPECT_EQ(repeated.copiesOf(" 1%", 2, 100), " 1% 1%");
  EXPECT_EQ(repeated.copiesOf(" 2%", 3, 100), " 2% 2% 2%");
  // Fewer copies of the same unit are a prefix of the held text.
  EXPECT_EQ(repeated.copiesOf(" 2%", 1, 100), " 2%");
  EXPECT_EQ(repeated.copiesOf(" 2%", 30, 100), copies(" 2%", 30));
  // The held 90 bytes would be long enough; only the changed unit forces the rebuild.
  EXPECT_EQ(repeated.copiesOf(" 1%", 2, 100), " 1% 1%");
}

}  // namespace
}  // namespace quorle

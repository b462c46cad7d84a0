#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace quorle::testing {

/// Checks the four-line failure report on standard error: two lines naming
/// the same 16-digit failing point around the class and message (which may
/// hold any byte of a path, a newline included), then an empty line.
inline void expectReport(const std::string& standardError, const std::string& classAndMessage) {
  static const std::regex kReport(
      "An unhandled exception occurred at \\$([0-9A-F]{16}):\n([\\s\\S]*)\n  "
      "\\$([0-9A-F]{16})\n\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(standardError, match, kReport)) << standardError;
  EXPECT_EQ(match[1], match[3]);
  EXPECT_EQ(match[2], classAndMessage);
}

}  // namespace quorle::testing

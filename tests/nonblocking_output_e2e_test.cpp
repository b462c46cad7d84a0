// The console on a standard output that a parent left non-blocking: a full
// pipe makes writes fail with EAGAIN, and the tool must wait for the reader
// instead of dropping the rest of its text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

/// About 110 KB of art lines with CR LF ends. Through a pipe the progress
/// field grows by four bytes per input byte, so the console text is some
/// 430 KiB: many times what a pipe holds while its reader waits.
std::string largeCrLfArt() {
  std::string art;
  for (int line = 0; art.size() < 110'000; ++line) {
    art += "\x1b[1;3" + std::to_string(line % 8) + "mline " + std::to_string(line) +
           " of the art, drawn with blocks \xdb\xdb\xb2\xb1\xb0\r\n";
  }
  return art;
}

std::string withLfEnds(const std::string& art) {
  std::string converted;
  for (const char byte : art) {
    if (byte != '\r') converted += byte;
  }
  return converted;
}

TEST(NonBlockingStandardOutput, EveryConsoleByteArrivesInOrder) {
  TempDir dir;
  const std::string art = largeCrLfArt();
  dir.write("in.ans", art);
  const ProcessRequest blocking{.arguments = {"in.ans", "out.ans", "-lf"},
                                .workingDirectory = dir.path()};
  const ProcessResult expected = runTool(blocking);
  ASSERT_EQ(expected.exitStatus, 0);
  ASSERT_GT(expected.standardOutput.size(), 400'000u);
  ASSERT_EQ(dir.read("out.ans"), withLfEnds(art));
  ASSERT_TRUE(std::remove(dir.file("out.ans").c_str()) == 0);

  ProcessRequest slowReader = blocking;
  slowReader.slowNonBlockingStandardOutput = true;
  const ProcessResult result = runTool(slowReader);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(result.standardOutput.size(), expected.standardOutput.size());
  EXPECT_TRUE(result.standardOutput == expected.standardOutput)
      << "the console text differs from a blocking run's";
  EXPECT_EQ(dir.read("out.ans"), withLfEnds(art));
}

}  // namespace
}  // namespace quorle::testing

// The console as the built tool shows it: through a pipe, and under a
// pseudo-terminal in raw mode with its cursor position query.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "testing/console_texts.h"
#include "testing/fixtures.h"
#include "testing/terminal_input.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

// The usage text, one entry per line, as the tool prints it.
std::vector<std::string> usageLines() {
  std::vector<std::string> lines;
  std::string_view rest = goldenUsageText();
  for (std::size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    lines.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return lines;
}

const std::string kQuery = input::kPositionQuery;
const std::string kHome = "\x1b[H";
const std::string kReset = "\x1b[m";

// ---- Through a pipe: plain text, LF line ends, nothing else ----

TEST(ConsoleThroughPipeTest, UsageText) {
  const ProcessResult result = runTool({.arguments = {"in", "out"}});
  EXPECT_EQ(result.standardOutput, goldenUsageText());
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(result.exitStatus, 0);
}

TEST(ConsoleThroughPipeTest, MessageLine) {
  const ProcessResult result = runTool({.arguments = {"a", "b", "-x"}});
  EXPECT_EQ(result.standardOutput, texts::unknownSwitch("-x") + "\n");
  EXPECT_EQ(result.exitStatus, 0);
}

TEST(ConsoleThroughPipeTest, LongLinesWrapAt80Columns) {
  const std::string argument(100, 'x');
  const ProcessResult result = runTool({.arguments = {"a", "b", argument}});
  const std::string line = texts::unknownSwitch(argument);
  EXPECT_EQ(result.standardOutput, line.substr(0, 80) + "\n" + line.substr(80) + "\n");
}

TEST(ConsoleThroughPipeTest, ClosedStandardStreams) {
  const ProcessResult result = runTool({.arguments = {"a", "b", "-x"},
                                        .input = StandardStream::closed(),
                                        .output = StandardStream::closed(),
                                        .error = StandardStream::closed()});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.termSignal, 0);
}

// ---- Under a pseudo-terminal ----

// The usage text from row 10 of a 25-row screen: a line ending in column 1
// goes one row down, other lines end with CR LF, and from line 16 on the
// cursor stands on the bottom row, where each line end is LF CR.
std::string usageFromRowTen() {
  std::string expected;
  int row = 10;
  for (const std::string& line : usageLines()) {
    expected += line;
    if (row == 25) {
      expected += "\n\r";
    } else {
      expected += line.empty() ? "\x1b[1B" : "\r\n";
      ++row;
    }
  }
  return expected;
}

TEST(ConsoleUnderPtyTest, UsageTextInRawMode) {
  const PtyResult result =
      runToolUnderPty({.arguments = {"in", "out"}, .script = {{kQuery, "\x1b[10;1R"}}});
  EXPECT_EQ(result.output, kQuery + kReset + usageFromRowTen());
  EXPECT_EQ(result.stepsDone, 1u);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.settingsRestored);
  EXPECT_EQ(result.standardError, "");
}

TEST(ConsoleUnderPtyTest, UsageTextLineEndsSpelledOut) {
  // The same stream as above, written out for a few lines, so that the
  // helper building it is checked as well.
  const PtyResult result =
      runToolUnderPty({.arguments = {"in", "out"}, .script = {{kQuery, "\x1b[10;1R"}}});
  const std::string start =
      kQuery + kReset + "\x1b[1B" + "Tarvex  v1.0\r\n" + "\x1b[1B" + "  Usage:\r\n";
  const std::string end = "         -25     : keep only 25 lines\n\r" + std::string("\n\r") +
                          " quorle prepares ANSI art for BBS screens; written by the quorle "
                          "developers.\n\r" +
                          "\n\r";
  EXPECT_EQ(result.output.substr(0, start.size()), start);
  ASSERT_GE(result.output.size(), end.size());
  EXPECT_EQ(result.output.substr(result.output.size() - end.size()), end);
}

TEST(ConsoleUnderPtyTest, WrapOnTheBottomRowOfANarrowScreen) {
  const std::string argument(60, 'x');
  const std::string line = texts::unknownSwitch(argument);
  const PtyResult result = runToolUnderPty(
      {.arguments = {"a", "b", argument}, .script = {{kQuery, "\x1b[25;1R"}}, .columns = 40});
  EXPECT_EQ(result.output, kQuery + kReset + line.substr(0, 40) + "\n\r" + line.substr(40, 40) +
                               "\n\r" + line.substr(80) + "\n\r");
  EXPECT_TRUE(result.settingsRestored);
}

TEST(ConsoleUnderPtyTest, ReplyWithKeysTypedAhead) {
  const PtyResult result =
      runToolUnderPty({.arguments = {"a", "b", "-x"}, .script = {{kQuery, "n\x1b[A\x1b[3;7R"}}});
  // Column 7 on row 3: the line ends with CR LF.
  EXPECT_EQ(result.output, kQuery + kReset + texts::unknownSwitch("-x") + "\r\n");
  EXPECT_TRUE(result.settingsRestored);
}

TEST(ConsoleUnderPtyTest, NoReplyFallsBackToTheTopLeftCorner) {
  // Nobody answers the query: after a second the cursor is sent home.
  const PtyResult result = runToolUnderPty({.arguments = {"a", "b", "-x"}});
  EXPECT_EQ(result.output, kQuery + kHome + kReset + texts::unknownSwitch("-x") + "\r\n");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.settingsRestored);
}

TEST(ConsoleUnderPtyTest, MalformedReplyFallsBack) {
  const PtyResult result =
      runToolUnderPty({.arguments = {"a", "b", "-x"}, .script = {{kQuery, "\x1b[25R"}}});
  EXPECT_EQ(result.output, kQuery + kHome + kReset + texts::unknownSwitch("-x") + "\r\n");
  EXPECT_TRUE(result.settingsRestored);
}

TEST(ConsoleUnderPtyTest, InputNotATerminalIsNotAsked) {
  const PtyResult result =
      runToolUnderPty({.arguments = {"a", "b", "-x"}, .input = PtyStream::null});
  EXPECT_EQ(result.output, kHome + kReset + texts::unknownSwitch("-x") + "\r\n");
  EXPECT_TRUE(result.settingsRestored);
}

TEST(ConsoleUnderPtyTest, OutputRedirectedLeavesTheTerminalAlone) {
  const PtyResult result =
      runToolUnderPty({.arguments = {"a", "b", "-x"}, .output = PtyStream::pipe});
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.standardOutput, texts::unknownSwitch("-x") + "\n");
  EXPECT_TRUE(result.settingsRestored);
}

}  // namespace
}  // namespace quorle::testing

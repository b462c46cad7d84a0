// The console at the edges of what it can track, under a pseudo-terminal:
// windows one row or one column in size, a cursor reported in row or
// column 255, the window size taken from standard output's terminal when
// standard input is not one, and a progress line wider than the screen.
// Each case checks every byte the tool sends to the terminal.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "testing/console_texts.h"
#include "testing/terminal_input.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

const std::string kQuery = input::kPositionQuery;
const std::string kHome = "\x1b[H";
const std::string kReset = "\x1b[m";

/// What `a b -x` prints: one message line of 40 columns.
const std::vector<std::string> kUnknownSwitch = {"a", "b", "-x"};
const std::string kMessage = texts::unknownSwitch("-x");

/// An unknown switch whose message line is 67 columns wide.
const std::string kLongSwitch(30, 'x');
const std::vector<std::string> kLongUnknownSwitch = {"a", "b", kLongSwitch};
const std::string kLongMessage = texts::unknownSwitch(kLongSwitch);

/// Converts "a\r\nb": three progress updates, 25 %, 75 % and 100 %.
const std::vector<std::string> kConversion = {"in.ans", "out.ans", "-lf"};

/// Every byte of `text` written on the bottom row of a one-column screen:
/// each one fills the row, and the console ends the line with LF CR.
std::string oneColumnOnBottomRow(const std::string& text) {
  std::string bytes;
  for (const char byte : text) bytes += std::string(1, byte) + "\n\r";
  return bytes;
}

struct ScreenEdge {
  const char* name;
  int columns, rows;
  std::string reply;  // answer to the position query; empty: standard input from /dev/null
  std::vector<std::string> arguments;
  std::string expected;  // every byte on the terminal
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const ScreenEdge& edge, std::ostream* out) { *out << edge.name; }

const ScreenEdge kScreenEdges[] = {
    // One row: the only row is the bottom row, so the line end is LF CR.
    {"OneRow", 80, 1, "\x1b[1;1R", kUnknownSwitch, kQuery + kReset + kMessage + "\n\r"},
    // One column, cursor on row 24: the first byte wraps onto row 25 with
    // CR LF, every later one with LF CR; the final line end starts in
    // column 1 of the bottom row.
    {"OneColumn", 1, 25, "\x1b[24;1R", kUnknownSwitch,
     kQuery + kReset + "U\r\n" + oneColumnOnBottomRow(kMessage.substr(1)) + "\n\r"},
    {"ReplyInRow255", 255, 255, "\x1b[255;1R", kUnknownSwitch, kQuery + kReset + kMessage + "\n\r"},
    // Column 255 is the last one: the first byte fills it and wraps.
    {"ReplyInColumn255", 255, 255, "\x1b[1;255R", kUnknownSwitch,
     kQuery + kReset + "U\r\n" + kMessage.substr(1) + "\r\n"},
    // Nothing answers on /dev/null, so the cursor is sent home; the line
    // still wraps at the 40 columns of the terminal on standard output.
    {"WidthFromOutputWithInputFromNull", 40, 25, "", kLongUnknownSwitch,
     kHome + kReset + kLongMessage.substr(0, 40) + "\r\n" + kLongMessage.substr(40) + "\r\n"},
    // "Progress: ..." is 13 columns. On 11, 12 and 13 columns it wraps and
    // the cursor stands in column 3, 2 or 1; the first move back of the
    // field aims at column 255, 254 or 253 (8-bit), beyond the screen, and
    // is not sent. On 13 columns the next move back reaches column 1: CR.
    {"ProgressLineOn11Columns", 11, 25, input::kPositionReply, kConversion,
     kQuery + kReset + "\x1b[1B" + "Progress: .\r\n.." + " 25%" + "\x1b[4D 75%" + "\x1b[4D100%" +
         "\r\n\x1b[1B"},
    {"ProgressLineOn12Columns", 12, 25, input::kPositionReply, kConversion,
     kQuery + kReset + "\x1b[1B" + "Progress: ..\r\n." + " 25%" + "\x1b[4D 75%" + "\x1b[4D100%" +
         "\r\n\x1b[1B"},
    {"ProgressLineOn13Columns", 13, 25, input::kPositionReply, kConversion,
     kQuery + kReset + "\x1b[1B" + "Progress: ...\r\n" + " 25%" + "\r 75%" + "\r100%" +
         "\r\n\x1b[1B"},
};

class ScreenEdges : public ::testing::TestWithParam<ScreenEdge> {};

TEST_P(ScreenEdges, SendsExactBytes) {
  const ScreenEdge& edge = GetParam();
  TempDir dir;
  dir.write("in.ans", "a\r\nb");
  PtyRequest request{.arguments = edge.arguments,
                     .workingDirectory = dir.path(),
                     .columns = edge.columns,
                     .rows = edge.rows,
                     .input = edge.reply.empty() ? PtyStream::null : PtyStream::terminal};
  if (!edge.reply.empty()) request.script = {{kQuery, edge.reply}};
  const PtyResult result = runToolUnderPty(request);
  EXPECT_EQ(result.output, edge.expected);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_TRUE(result.settingsRestored);
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreenEdges, ::testing::ValuesIn(kScreenEdges),
                         [](const ::testing::TestParamInfo<ScreenEdge>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quorle::testing

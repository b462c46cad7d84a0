// The complete tool on a terminal: the raw-mode byte stream of a refusal, of
// a conversion and of the overwrite question, and the terminal's settings
// put back after each kind of exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/console_texts.h"
#include "testing/report_check.h"
#include "testing/terminal_input.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

/// What the tool sends before its own first line: the position query and
/// the attribute reset.
const std::string kStart = input::kPositionQuery + "\x1b[m";

TEST(RunSequenceOnTerminal, RefusalUsesRawLineEnds) {
  TempDir dir;
  dir.write("in.ans", "a\nb\n");
  const PtyResult result = runToolUnderPty({.arguments = {"in.ans", "out.ans", "-lf"},
                                            .script = {kCursorReply},
                                            .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 0);
  // The message ends in column 54: CR LF; the empty line then starts in
  // column 1, so its line end is a one-row cursor move.
  EXPECT_EQ(result.output, kStart + std::string(texts::kAlreadyLf) + "\r\n\x1b[1B");
  EXPECT_TRUE(result.settingsRestored);
  EXPECT_FALSE(dir.exists("out.ans"));
}

TEST(RunSequenceOnTerminal, ProgressFieldIsRewrittenInPlace) {
  TempDir dir;
  dir.write("in.ans", "a\r\nb");
  const PtyResult result = runToolUnderPty({.arguments = {"in.ans", "out.ans", "-lf"},
                                            .script = {kCursorReply},
                                            .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, kStart + "\x1b[1B" + "Progress: ..." + "\x1b[4D 25%" + "\x1b[4D 75%" +
                               "\x1b[4D100%" + "\r\n\x1b[1B");
  EXPECT_EQ(dir.read("out.ans"), "a\nb");
  EXPECT_TRUE(result.settingsRestored);
}

TEST(RunSequenceOnTerminal, OverwriteQuestionTakesOneKeyWithoutEcho) {
  for (const char* key : {"n", "y", "\x03"}) {
    TempDir dir;
    dir.write("in.ans", "ab");
    dir.write("out.ans", "old");
    const PtyResult result =
        runToolUnderPty({.arguments = {"in.ans", "out.ans", "-25"},
                         .script = {kCursorReply, {input::kQuestionPrompt, key}},
                         .workingDirectory = dir.path()});
    EXPECT_EQ(result.exitStatus, 0);
    const std::string question =
        kStart + "\x1b[1B" + std::string(texts::kOverwriteQuestion) + "\r\n";
    if (key[0] != 'y') {  // n, and the interrupt key, which aborts like n
      EXPECT_EQ(result.output, question + std::string(texts::kAborting) + "\r\n\x1b[1B") << key;
      EXPECT_EQ(dir.read("out.ans"), "old");
    } else {
      EXPECT_EQ(result.output, question + "Progress: ...\x1b[4D 50%\x1b[4D100%\r\n\x1b[1B") << key;
      EXPECT_EQ(dir.read("out.ans"), "ab");
    }
    EXPECT_TRUE(result.settingsRestored);
  }
}

TEST(RunSequenceOnTerminal, LatePositionReplyIsNoAnswer) {
  // A slow link: the reply to the position query comes after the start-up
  // wait, whole or with its rest after the question shows. Only the n typed
  // after it answers.
  struct Case {
    const char* name;
    std::vector<PtyStep> script;
  };
  const Case cases[] = {
      {"whole reply", {{input::kQuestionPrompt, "\x1b[12;1Rn"}}},
      {"rest of a reply cut short",
       {{input::kPositionQuery, "\x1b[7"}, {input::kQuestionPrompt, ";3Rn"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("in.ans", "ab");
    dir.write("out.ans", "old");
    const PtyResult result = runToolUnderPty({.arguments = {"in.ans", "out.ans", "-25"},
                                              .script = c.script,
                                              .workingDirectory = dir.path()});
    EXPECT_EQ(result.stepsDone, c.script.size());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.output.find(std::string(texts::kOverwriteQuestion) + "\r\n" +
                                 std::string(texts::kAborting) + "\r\n"),
              std::string::npos);
    EXPECT_EQ(dir.read("out.ans"), "old");
    EXPECT_TRUE(result.settingsRestored);
  }
}

TEST(RunSequenceOnTerminal, FileSizeLimitIsAWriteFailure) {
  // The output may not grow past 100 blocks; the input is ten times that or more.
  TempDir dir;
  std::string art;
  while (art.size() < std::size_t{1024} * 1024) art += "a line of the art\r\n";
  dir.write("in.ans", art);
  std::vector<std::string> command = {"sh", "-c", R"(ulimit -f 100 && exec "$0" "$@")"};
  for (const std::string& word : toolCommand()) command.push_back(word);
  const PtyResult result = runCommandUnderPty(command, {.arguments = {"in.ans", "out.ans", "-lf"},
                                                        .script = {kCursorReply},
                                                        .workingDirectory = dir.path(),
                                                        .timeoutSeconds = 60});
  EXPECT_EQ(result.termSignal, 0);
  EXPECT_EQ(result.exitStatus, 217);
  expectReport(result.standardError, "EWriteError: Unable to write file \"out.ans\"");
  EXPECT_TRUE(result.settingsRestored);
}

TEST(RunSequenceOnTerminal, FailureReportFollowsTheRestoredTerminal) {
  TempDir dir;
  const PtyResult result = runToolUnderPty({.arguments = {".", "out.ans", "-lf"},
                                            .script = {kCursorReply},
                                            .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 217);
  EXPECT_EQ(result.output, kStart);
  EXPECT_NE(result.standardError.find("EFOpenError: Unable to open file \".\"\n"),
            std::string::npos);
  EXPECT_TRUE(result.settingsRestored);
}

// A name from a downloaded art pack may hold control sequences: set the
// window title, clear the screen, turn red on. On a terminal the report
// shows them as '?'; to a pipe it gives the name exactly, as a caller reads it.
TEST(RunSequenceOnTerminal, ReportShowsControlBytesOfANameOnlyOnATerminal) {
  const std::string hostile = "missing/\x1b]0;pwned\x07\x1b[2J\x1b[31mred.ans";
  TempDir dir;
  dir.write("in.ans", "a\r\n");
  for (const bool toTerminal : {true, false}) {
    const PtyResult result =
        runToolUnderPty({.arguments = {"in.ans", hostile, "-lf"},
                         .script = {kCursorReply},
                         .workingDirectory = dir.path(),
                         .error = toTerminal ? PtyStream::terminal : PtyStream::pipe});
    EXPECT_EQ(result.exitStatus, 217);
    const std::string& report = toTerminal ? result.output : result.standardError;
    const std::string name = toTerminal ? "missing/?]0;pwned??[2J?[31mred.ans" : hostile;
    EXPECT_NE(report.find("EFOpenError: Unable to open file \"" + name + "\""), std::string::npos)
        << report;
    if (toTerminal) {
      EXPECT_EQ(result.output.find("\x1b]"), std::string::npos);
    }
    EXPECT_TRUE(result.settingsRestored);
  }
}

}  // namespace
}  // namespace quorle::testing

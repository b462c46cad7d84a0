// The overwrite question on a pseudo-terminal: terminal reports, whole or in
// pieces, a late reply on a slow line, the get-out keys, the end-of-file key
// in line mode, and a run that may not read its terminal at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "io/write_all.h"
#include "testing/console_texts.h"
#include "testing/terminal_input.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

const std::string kPrompt = input::kQuestionPrompt;
const std::string kOld = "old";
const std::string kConverted = "a\nb\n";

/// Puts in.ans to convert with -lf and out.ans, already there, in `dir`.
void putFilesToAskAbout(TempDir& dir) {
  dir.write("in.ans", "a\r\nb\r\n");
  dir.write("out.ans", kOld);
}

bool aborted(const PtyResult& result) {
  return result.output.find(std::string(texts::kAborting)) != std::string::npos;
}

/// Types `bytes` one at a time, `gap` apart.
std::function<void(int)> typedSlowly(std::string bytes, std::chrono::milliseconds gap) {
  return [bytes = std::move(bytes), gap](int master) {
    for (const char byte : bytes) {
      std::this_thread::sleep_for(gap);
      writeAll(master, std::string_view(&byte, 1));
    }
  };
}

struct ReportCase {
  std::string name;
  std::string report;
  char key;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class ReportAtTheQuestion : public ::testing::TestWithParam<ReportCase> {};

// A report arrives at the question (a wheel step with mouse reporting left
// on, a focus change, an answer to some other program's query): it is
// dropped, and the key after it decides.
TEST_P(ReportAtTheQuestion, IsDroppedAndTheKeyDecides) {
  const ReportCase& c = GetParam();
  TempDir dir;
  putFilesToAskAbout(dir);
  const PtyResult result =
      runToolUnderPty({.arguments = {"in.ans", "out.ans", "-lf"},
                       .script = {kCursorReply, {kPrompt, c.report + std::string(1, c.key)}},
                       .workingDirectory = dir.path()});
  EXPECT_EQ(result.stepsDone, 2u);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(aborted(result), c.key == 'n') << result.output;
  EXPECT_EQ(dir.read("out.ans"), c.key == 'n' ? kOld : kConverted);
  EXPECT_TRUE(result.settingsRestored);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Reports, ReportAtTheQuestion,
    ::testing::Values(
        ReportCase{"X10MouseWheelThenN", input::kX10MouseWheel, 'n'},
        ReportCase{"X10MouseWheelThenY", "\x1b[Ma!!", 'y'},
        ReportCase{"SgrMouseWheelThenN", "\x1b[<64;10;5M", 'n'},
        ReportCase{"SgrMouseReleaseThenN", "\x1b[<0;10;5m", 'n'},
        ReportCase{"UrxvtMouseThenN", "\x1b[96;10;5M", 'n'},
        ReportCase{"FocusInThenN", "\x1b[I", 'n'},
        ReportCase{"FocusOutThenN", "\x1b[O", 'n'},
        ReportCase{"DeviceAttributesThenN", input::kDeviceAttributes, 'n'},
        ReportCase{"ColourEndedByBelThenN", "\x1b]11;rgb:0000/0000/0000\x07", 'n'},
        ReportCase{"ColourEndedByStThenN", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\", 'n'},
        ReportCase{"ColourThenY", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\", 'y'}),
    [](const auto& info) { return info.param.name; });
// clang-format on

struct EncodedKeyCase {
  std::string name;
  std::string typed;
  bool keeps;
};

void PrintTo(const EncodedKeyCase& c, std::ostream* os) { *os << c.name; }

class EncodedKeyAtTheQuestion : public ::testing::TestWithParam<EncodedKeyCase> {};

// A terminal left in a keyboard protocol (xterm's modifyOtherKeys, CSI u) or
// in bracketed-paste mode by a program that was killed: each key means what
// it means typed plainly, and a paste is no answer.
TEST_P(EncodedKeyAtTheQuestion, MeansTheKeyItEncodes) {
  const EncodedKeyCase& c = GetParam();
  TempDir dir;
  putFilesToAskAbout(dir);
  const PtyResult result = runToolUnderPty({.arguments = {"in.ans", "out.ans", "-lf"},
                                            .script = {kCursorReply, {kPrompt, c.typed}},
                                            .workingDirectory = dir.path()});
  EXPECT_EQ(result.stepsDone, 2u);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(aborted(result), c.keeps) << result.output;
  EXPECT_EQ(dir.read("out.ans"), c.keeps ? kOld : kConverted);
  EXPECT_TRUE(result.settingsRestored);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Keys, EncodedKeyAtTheQuestion,
    ::testing::Values(
        EncodedKeyCase{"ModifyOtherKeysCtrlC", "\x1b[27;5;99~", true},
        EncodedKeyCase{"ModifyOtherKeysCtrlD", "\x1b[27;5;100~", true},
        EncodedKeyCase{"ModifyOtherKeysCtrlBackslash", "\x1b[27;5;92~", true},
        EncodedKeyCase{"ModifyOtherKeysCtrlZ", "\x1b[27;5;122~", true},
        EncodedKeyCase{"CsiUCtrlC", "\x1b[99;5u", true},
        EncodedKeyCase{"CsiUCtrlD", "\x1b[100;5u", true},
        EncodedKeyCase{"CsiUCtrlBackslash", "\x1b[92;5u", true},
        EncodedKeyCase{"CsiUCtrlZ", "\x1b[122;5u", true},
        EncodedKeyCase{"CsiUN", "\x1b[110u", true},
        EncodedKeyCase{"CsiUShiftN", "\x1b[110;2u", true},
        EncodedKeyCase{"CsiUReleaseOfYThenN", "\x1b[121;1:3u\x1b[110u", true},
        EncodedKeyCase{"CsiUY", "\x1b[121u", false},
        EncodedKeyCase{"PasteOfYThenN", "\x1b[200~y\x1b[201~n", true},
        EncodedKeyCase{"PasteOfACommandLineThenN", "\x1b[200~ls -l\r\x1b[201~n", true},
        EncodedKeyCase{"PasteThenY", "\x1b[200~n\x1b[201~y", false}),
    [](const auto& info) { return info.param.name; });
// clang-format on

class GetOutKeyAtTheQuestion : public ::testing::TestWithParam<char> {};

// A key pressed to get out is never consent.
TEST_P(GetOutKeyAtTheQuestion, Aborts) {
  TempDir dir;
  putFilesToAskAbout(dir);
  const PtyResult result =
      runToolUnderPty({.arguments = {"in.ans", "out.ans", "-lf"},
                       .script = {kCursorReply, {kPrompt, std::string(1, GetParam())}},
                       .workingDirectory = dir.path()});
  EXPECT_EQ(result.stepsDone, 2u);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.termSignal, 0);
  EXPECT_TRUE(aborted(result)) << result.output;
  EXPECT_EQ(dir.read("out.ans"), kOld);
  EXPECT_TRUE(result.settingsRestored);
}

INSTANTIATE_TEST_SUITE_P(DefaultKeys, GetOutKeyAtTheQuestion,
                         ::testing::Values('\x03', '\x1c', '\x1a', '\x04'),
                         [](const auto& info) { return "Byte" + std::to_string(info.param); });

TEST(OverwriteAnswerOnTerminal, TerminalsOwnInterruptKeyAborts) {
  // stty made Ctrl-X the interrupt key: it gets out; Ctrl-C still does.
  for (const char key : {'\x18', '\x03'}) {
    TempDir dir;
    putFilesToAskAbout(dir);
    std::vector<std::string> command = {"sh", "-c", R"(stty intr '^X' && exec "$0" "$@")"};
    for (const std::string& word : toolCommand()) command.push_back(word);
    const PtyResult result =
        runCommandUnderPty(command, {.arguments = {"in.ans", "out.ans", "-lf"},
                                     .script = {kCursorReply, {kPrompt, std::string(1, key)}},
                                     .workingDirectory = dir.path()});
    EXPECT_EQ(result.stepsDone, 2u) << int{key};
    EXPECT_EQ(result.exitStatus, 0) << int{key};
    EXPECT_TRUE(aborted(result)) << int{key} << result.output;
    EXPECT_EQ(dir.read("out.ans"), kOld) << int{key};
  }
}

TEST(OverwriteAnswerOnTerminal, ReportSplitAcrossReadsIsDropped) {
  // The query goes unanswered at start-up; at the question a mouse report
  // comes in three pieces over a slow line, then n.
  TempDir dir;
  putFilesToAskAbout(dir);
  const PtyResult result =
      runToolUnderPty({.arguments = {"in.ans", "out.ans", "-lf"},
                       .script = {{kPrompt, "\x1b[<64;1"},
                                  {"", "",
                                   [](int master) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(30));
                                     writeAll(master, std::string_view("0;5"));
                                     std::this_thread::sleep_for(std::chrono::milliseconds(30));
                                     writeAll(master, std::string_view("Mn"));
                                   }}},
                       .workingDirectory = dir.path()});
  EXPECT_EQ(result.stepsDone, 2u);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(aborted(result)) << result.output;
  EXPECT_EQ(dir.read("out.ans"), kOld);
  EXPECT_TRUE(result.settingsRestored);
}

TEST(OverwriteAnswerOnTerminal, SlowLateReplyIsNoAnswer) {
  // The reply to the position query starts after the start-up wait and
  // comes one byte every 34 ms (300 baud); only the n after it answers.
  TempDir dir;
  putFilesToAskAbout(dir);
  const PtyResult result = runToolUnderPty(
      {.arguments = {"in.ans", "out.ans", "-lf"},
       .script = {{kPrompt, "", typedSlowly("\x1b[12;1Rn", std::chrono::milliseconds(34))}},
       .workingDirectory = dir.path()});
  EXPECT_EQ(result.stepsDone, 1u);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(aborted(result)) << result.output;
  EXPECT_EQ(dir.read("out.ans"), kOld);
  EXPECT_TRUE(result.settingsRestored);
}

TEST(OverwriteAnswerOnTerminal, EndOfFileKeyInLineModeAborts) {
  // Standard output goes to a pipe, so the terminal keeps its line mode:
  // the end-of-file key at the start of a line ends its input. A typed line
  // still answers.
  for (const std::string& typed : std::vector<std::string>{"\x04", "y\n"}) {
    TempDir dir;
    putFilesToAskAbout(dir);
    const PtyResult result = runToolUnderPty({.arguments = {"in.ans", "out.ans", "-lf"},
                                              .script = {{"", typed}},
                                              .workingDirectory = dir.path(),
                                              .output = PtyStream::pipe});
    const bool gotOut = typed == "\x04";
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.standardOutput.find(texts::kOverwriteQuestion), std::string::npos);
    EXPECT_EQ(result.standardOutput.find(texts::kAborting) != std::string::npos, gotOut)
        << result.standardOutput;
    EXPECT_EQ(dir.read("out.ans"), gotOut ? kOld : kConverted);
    EXPECT_TRUE(result.settingsRestored);
  }
}

TEST(OverwriteAnswerOnTerminal, OrphanedJobThatCannotReadItsTerminalAborts) {
  // `(quorle ... &)` from an interactive shell: the kernel refuses the run
  // its terminal's settings and input (EIO) instead of stopping it. A line
  // typed for the shell wakes the wait; the read fails, and that is no
  // answer.
  TempDir dir;
  putFilesToAskAbout(dir);
  const PtyResult result = runToolUnderPty({.arguments = {"in.ans", "out.ans", "-lf"},
                                            .script = {{kPrompt, "ls\n"}},
                                            .workingDirectory = dir.path(),
                                            .asOrphanedJob = true});
  EXPECT_EQ(result.stepsDone, 1u);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(aborted(result)) << result.output;
  EXPECT_EQ(dir.read("out.ans"), kOld);
  EXPECT_TRUE(result.settingsRestored);
}

}  // namespace
}  // namespace quorle::testing

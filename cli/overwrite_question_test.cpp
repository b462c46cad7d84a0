// What arrives at the overwrite question and what it means, through the
// whole run in process on the scripted terminal: only a person's key other
// than n (or the end of a pipe or a file) replaces the file; a key pressed to
// get out, a failed read and a terminal's end of input abort; a terminal
// report is dropped and the key after it decides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_sequence.h"
#include "testing/console_texts.h"
#include "testing/in_process_run.h"
#include "testing/memory_file_system.h"
#include "testing/scripted_terminal.h"
#include "testing/terminal_input.h"

namespace quorle {
namespace {

namespace texts = testing::texts;

/// Where standard input comes from.
enum class Input {
  kRawTerminal,   ///< both on a terminal, raw mode, the position query answered
  kSlowTerminal,  ///< the same, but the reply comes only after the start-up wait
  kPipe,          ///< a pipe or a file (standard output redirected too)
  kLineTerminal,  ///< a terminal left in line mode: standard output is redirected
};

// One row of the tables below. The name becomes part of the test's name, so it must be unique
// within its suite and hold only characters a test name allows.
struct AnswerCase {
  std::string name;
  Input input;
  std::vector<std::string> pieces;  // typed at the question; "" stands for a wait that runs out
  bool replaces;
  bool readFails = false;  // after the pieces, a read fails
  std::string getOut{};    // the terminal's own get-out characters
};

// GoogleTest finds this by overload and prints the name in place of the raw bytes of the case,
// which hold escape sequences.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class OverwriteAnswer : public ::testing::TestWithParam<AnswerCase> {};

// Plays one case through a whole run and judges it by the console text and the files left behind.
TEST_P(OverwriteAnswer, MeansWhatThePersonMeant) {
  const AnswerCase& c = GetParam();
  testing::ScriptedTerminal terminal;
  // Both terminal flags are set apart: line mode is input from a terminal with output redirected,
  // so it counts as a terminal for input only.
  const bool onTerminal = c.input == Input::kRawTerminal || c.input == Input::kSlowTerminal;
  terminal.outputTerminal = onTerminal;
  terminal.inputTerminal = c.input != Input::kPipe;
  // Input ends once the script is used up, so a case without pieces tests the end of input itself,
  // unless readFails puts a failed read there first.
  terminal.inputEnds = true;
  terminal.getOut = c.getOut;
  // Answers the start-up position query with row 3, column 1, ahead of the pieces. In the slow
  // case a pause takes its place, and the reply turns up among the pieces instead.
  if (c.input == Input::kRawTerminal) terminal.type("\x1b[3;1R");
  if (c.input == Input::kSlowTerminal) terminal.pause();
  terminal.play(c.pieces);
  if (c.readFails) terminal.failRead();

  testing::MemoryFileSystem files;
  // The input needs its CRs: with -lf, a file without any is refused before the overwrite question
  // is reached.
  files.addFile("in.ans", "a\r\nb\r\n");
  files.addFile("out.ans", "old");
  const RunOutcome outcome = testing::runInProcess({"in.ans", "out.ans", "-lf"}, terminal, files);

  // Declining is a normal end, so the status is the same for both answers and no report is made;
  // the console text and the output file tell them apart.
  EXPECT_EQ(outcome.exitStatus, kExitDone);
  EXPECT_FALSE(outcome.report);
  // Without this, a run that ended before the question could pass as a declined one, since the old
  // output would be intact.
  EXPECT_NE(terminal.output.find(texts::kOverwriteQuestion), std::string::npos);
  const bool aborted = terminal.output.find(texts::kAborting) != std::string::npos;
  EXPECT_EQ(aborted, !c.replaces) << terminal.output;
  EXPECT_EQ(files.contents("out.ans"), c.replaces ? "a\nb\n" : "old");
  EXPECT_EQ(files.contents("in.ans"), "a\r\nb\r\n");
}

// Reports a terminal sends by itself, which can reach the question ahead of the person's key. The
// SGR and urxvt strings describe the same wheel event at column 10, row 5; urxvt adds 32 to the
// button, so 64 becomes 96. The colour reply appears twice because it may end with BEL or with ESC
// and a backslash.
const std::string kX10Wheel = testing::input::kX10MouseWheel;
const std::string kSgrWheel = "\x1b[<64;10;5M";
const std::string kUrxvt = "\x1b[96;10;5M";
const std::string kFocusIn = "\x1b[I";
const std::string kFocusOut = "\x1b[O";
const std::string kAttributes = testing::input::kDeviceAttributes;
const std::string kColourBel = "\x1b]11;rgb:0000/0000/0000\x07";
const std::string kColourSt = "\x1b]11;rgb:0000/0000/0000\x1b\\";
const std::string kDcs = "\x1bP1$r0m\x1b\\";
const std::string kApc = "\x1b_Gi=1;OK\x1b\\";
const std::string kPosition = "\x1b[12;1R";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Keys, OverwriteAnswer,
    ::testing::Values(
        AnswerCase{"y", Input::kRawTerminal, {"y"}, true},
        AnswerCase{"n", Input::kRawTerminal, {"n"}, false},
        AnswerCase{"N", Input::kRawTerminal, {"N"}, false},
        AnswerCase{"Enter", Input::kRawTerminal, {"\r"}, true},
        AnswerCase{"Escape", Input::kRawTerminal, {"\x1b", ""}, true},
        AnswerCase{"CursorKey", Input::kRawTerminal, {"\x1b[A"}, true},
        AnswerCase{"FunctionKey", Input::kRawTerminal, {"\x1b[15~"}, true},
        AnswerCase{"AltWithN", Input::kRawTerminal, {"\x1bn"}, true}),
    [](const auto& info) { return info.param.name; });

// The byte 0x18 appears twice: it aborts when the terminal names it as a get-out character and
// otherwise is an ordinary key that replaces the file. Control bytes read from a pipe still abort,
// even 0x04; only the real end of a pipe counts as consent.
INSTANTIATE_TEST_SUITE_P(
    GetOutKeys, OverwriteAnswer,
    ::testing::Values(
        AnswerCase{"Interrupt", Input::kRawTerminal, {"\x03"}, false},
        AnswerCase{"Quit", Input::kRawTerminal, {"\x1c"}, false},
        AnswerCase{"Suspend", Input::kRawTerminal, {"\x1a"}, false},
        AnswerCase{"EndOfFile", Input::kRawTerminal, {"\x04"}, false},
        AnswerCase{"TerminalsOwnInterrupt", Input::kRawTerminal, {"\x18"}, false, false, "\x18"},
        AnswerCase{"CtrlXIsAKeyOtherwise", Input::kRawTerminal, {"\x18"}, true},
        AnswerCase{"InterruptFromAPipe", Input::kPipe, {"\x03"}, false},
        AnswerCase{"QuitFromAPipe", Input::kPipe, {"\x1c"}, false},
        AnswerCase{"SuspendFromAPipe", Input::kPipe, {"\x1a"}, false},
        AnswerCase{"EndOfFileByteFromAPipe", Input::kPipe, {"\x04"}, false}),
    [](const auto& info) { return info.param.name; });

// The cases ending in n are the telling ones: were the report's first byte, ESC, taken as the
// answer, it would not be n and the file would be replaced. The cases ending in y show that
// dropping a report does not itself abort. The split case joins to the SGR wheel report followed
// by n, so a report must be recognised across reads.
INSTANTIATE_TEST_SUITE_P(
    ReportsThenAKey, OverwriteAnswer,
    ::testing::Values(
        AnswerCase{"X10MouseThenN", Input::kRawTerminal, {kX10Wheel + "n"}, false},
        AnswerCase{"X10MouseThenY", Input::kRawTerminal, {kX10Wheel + "y"}, true},
        AnswerCase{"SgrMouseThenN", Input::kRawTerminal, {kSgrWheel + "n"}, false},
        AnswerCase{"SgrMouseReleaseThenN", Input::kRawTerminal, {"\x1b[<0;10;5mn"}, false},
        AnswerCase{"UrxvtMouseThenN", Input::kRawTerminal, {kUrxvt + "n"}, false},
        AnswerCase{"FocusInThenN", Input::kRawTerminal, {kFocusIn + "n"}, false},
        AnswerCase{"FocusOutThenN", Input::kRawTerminal, {kFocusOut + "n"}, false},
        AnswerCase{"DeviceAttributesThenN", Input::kRawTerminal, {kAttributes + "n"}, false},
        AnswerCase{"ColourEndedByBelThenN", Input::kRawTerminal, {kColourBel + "n"}, false},
        AnswerCase{"ColourEndedByStThenN", Input::kRawTerminal, {kColourSt + "n"}, false},
        AnswerCase{"DcsThenN", Input::kRawTerminal, {kDcs + "n"}, false},
        AnswerCase{"ApcThenN", Input::kRawTerminal, {kApc + "n"}, false},
        AnswerCase{"PositionReportThenN", Input::kRawTerminal, {kPosition + "n"}, false},
        AnswerCase{"ReportSplitAcrossReadsThenN", Input::kRawTerminal,
                   {"\x1b[<64;1", "0;5", "Mn"}, false},
        AnswerCase{"ManyReportsThenY", Input::kRawTerminal,
                   {kFocusIn + kSgrWheel + kColourBel + kFocusOut + "y"}, true},
        AnswerCase{"ReportThenInterrupt", Input::kRawTerminal, {kSgrWheel + "\x03"}, false},
        AnswerCase{"ReportFromAPipeThenN", Input::kPipe, {kSgrWheel + "n"}, false},
        AnswerCase{"ReportInALineThenN", Input::kLineTerminal, {kFocusIn + "n\n"}, false}),
    [](const auto& info) { return info.param.name; });

// The reply to the start-up query arrives while the question waits and must not answer it. Byte by
// byte, its lone ESC must not be taken for the Escape key. In the case with a second R, the first
// closes the reply and the second is a key, so the file is replaced.
INSTANTIATE_TEST_SUITE_P(
    LateReply, OverwriteAnswer,
    ::testing::Values(
        AnswerCase{"WholeThenN", Input::kSlowTerminal, {kPosition + "n"}, false},
        AnswerCase{"ByteByByteThenN", Input::kSlowTerminal,
                   {"\x1b", "[", "1", "2", ";", "1", "R", "n"}, false},
        AnswerCase{"ThenRIsAKey", Input::kSlowTerminal, {kPosition + "R"}, true},
        AnswerCase{"ThenY", Input::kSlowTerminal, {kPosition, "y"}, true}),
    [](const auto& info) { return info.param.name; });

// The same empty script gives different answers by source: the end of a pipe replaces the file,
// while the end of a terminal's input aborts in raw and line mode alike. A failed read aborts from
// any of these sources. In line mode the first letter decides, so "yes" replaces and "no" does
// not.
INSTANTIATE_TEST_SUITE_P(
    NoAnswer, OverwriteAnswer,
    ::testing::Values(
        AnswerCase{"FailedRead", Input::kRawTerminal, {}, false, true},
        AnswerCase{"ReportThenFailedRead", Input::kRawTerminal, {kFocusIn}, false, true},
        AnswerCase{"FailedReadFromAPipe", Input::kPipe, {}, false, true},
        AnswerCase{"FailedReadInLineMode", Input::kLineTerminal, {}, false, true},
        AnswerCase{"EndOfAPipe", Input::kPipe, {}, true},
        AnswerCase{"EndOfAPipeAfterAReport", Input::kPipe, {kFocusIn}, true},
        AnswerCase{"EndOfFileKeyInLineMode", Input::kLineTerminal, {}, false},
        AnswerCase{"HangUpInRawMode", Input::kRawTerminal, {}, false},
        AnswerCase{"LineModeY", Input::kLineTerminal, {"yes\n"}, true},
        AnswerCase{"LineModeN", Input::kLineTerminal, {"no\n"}, false}),
    [](const auto& info) { return info.param.name; });
// clang-format on

}  // namespace
}  // namespace quorle

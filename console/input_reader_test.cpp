// The reader of standard input as the console drives it: what arrives where
// a key is awaited (keys, get-out keys, reports, failures, the end), a late
// reply to the position query, and what is left of one when the run ends.
#include "console/input_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "console/console_services.h"
#include "testing/redirected_terminal.h"
#include "testing/scripted_terminal.h"
#include "testing/terminal_input.h"

namespace quorle {
namespace {

using testing::ScriptedTerminal;
namespace input = testing::input;

/// A reply cut short before its last digit and the R.
std::string withoutItsLastTwo(const std::string& reply) {
  return reply.substr(0, reply.size() - 2);
}

/// A key press as the tables write it: a printable key as itself, other
/// keys as "key <byte>", "get-out <byte>", "failed", "end".
std::string describe(const KeyPress& press) {
  const int byte = static_cast<unsigned char>(press.byte);
  switch (press.kind) {
    case KeyPress::Kind::kKey:
      if (byte > 0x20 && byte < 0x7F) return std::string(1, press.byte);
      return "key " + std::to_string(byte);
    case KeyPress::Kind::kGetOut:
      return "get-out " + std::to_string(byte);
    case KeyPress::Kind::kReadFailed:
      return "failed";
    case KeyPress::Kind::kEndOfInput:
      return "end";
  }
  return "?";
}

const std::string kEscapeKey = "key 27";
/// The answer to the start-up query: no reply is outstanding afterwards.
const std::string kReply = "\x1b[1;1R";

struct KeyCase {
  std::string name;
  std::vector<std::string> pieces;  // "" stands for a wait that runs out
  std::vector<std::string> presses;
};

/// Starts the console on `terminal`, plays the pieces and reads one press
/// for each expected; every byte of the script is read.
void expectPresses(const KeyCase& test, ScriptedTerminal& terminal) {
  SCOPED_TRACE(test.name);
  terminal.play(test.pieces);
  ConsoleServices console(terminal);
  console.consoleStart();
  std::vector<std::string> presses;
  for (std::size_t index = 0; index < test.presses.size(); ++index) {
    presses.push_back(describe(console.readKey()));
  }
  EXPECT_EQ(presses, test.presses);
  EXPECT_EQ(terminal.unreadBytes(), 0u);
}

/// On a terminal in raw mode whose position query was answered.
void expectOnRawTerminal(const KeyCase& test, const std::string& getOut = "") {
  ScriptedTerminal terminal;
  terminal.getOut = getOut;
  terminal.type(kReply);
  expectPresses(test, terminal);
}

TEST(ReadKeyTest, KeysOnARawTerminal) {
  // clang-format off
  const KeyCase cases[] = {
      {"ordinary byte", {"n"}, {"n"}},
      {"bytes come one at a time", {"Ny"}, {"N", "y"}},
      {"DEL", {"\x7f"}, {"key 127"}},
      {"Enter is CR", {"\r"}, {"key 13"}},
      {"byte from 128 up", {"\xe9"}, {"key 233"}},
      {"lone Escape", {"\x1b", ""}, {kEscapeKey}},
      {"Escape then a key after the wait", {"\x1b", "", "y"}, {kEscapeKey, "y"}},
      {"Escape twice", {"\x1b\x1b", ""}, {kEscapeKey, kEscapeKey}},
      {"cursor up", {"\x1b[A"}, {kEscapeKey}},
      {"cursor keys in application mode", {"\x1bOD"}, {kEscapeKey}},
      {"Ctrl with cursor right", {"\x1b[1;5C"}, {kEscapeKey}},
      {"F1", {"\x1bOP"}, {kEscapeKey}},
      {"F3", {"\x1bOR"}, {kEscapeKey}},
      {"F5", {"\x1b[15~"}, {kEscapeKey}},
      {"F12", {"\x1b[24~"}, {kEscapeKey}},
      {"Delete", {"\x1b[3~"}, {kEscapeKey}},
      {"Shift with F1", {"\x1b[1;2P"}, {kEscapeKey}},
      {"Shift-Tab", {"\x1b[Z"}, {kEscapeKey}},
      {"rxvt Shift with cursor up", {"\x1b[a"}, {kEscapeKey}},
      {"rxvt Ctrl with F1", {"\x1b[11^"}, {kEscapeKey}},
      {"CSI-u key", {"\x1b[110;5u"}, {"key 14"}},
      {"n and N in CSI u", {"\x1b[110u\x1b[110;2u"}, {"n", "N"}},
      {"Shift-N as modifyOtherKeys sends it", {"\x1b[27;2;78~"}, {"N"}},
      {"Alt-n in CSI u is not n", {"\x1b[110;3u"}, {kEscapeKey}},
      {"F2 on the Linux console", {"\x1b[[B"}, {kEscapeKey}},
      {"Alt with a letter", {"\x1bx"}, {kEscapeKey}},
      {"Alt with n is not n", {"\x1bn"}, {kEscapeKey}},
      {"Alt with a digit", {"\x1b" "0"}, {kEscapeKey}},
      {"Alt with [", {"\x1b[", ""}, {kEscapeKey}},
      {"Alt with ]", {"\x1b]", ""}, {kEscapeKey}},
      {"Alt with P", {"\x1bP", ""}, {kEscapeKey}},
      {"unknown numbered key", {"\x1b[99~"}, {kEscapeKey}},
      {"the key after a sequence", {"\x1b[Bn"}, {kEscapeKey, "n"}},
      {"sequence bytes arriving apart", {"\x1b", "[", "2", "1~"}, {kEscapeKey}},
      {"sequence cut short is no key", {"\x1b[1;", "", "y"}, {"y"}},
      {"control byte breaks a sequence off", {"\x1b[1;\ry"}, {"key 13", "y"}},
      {"Escape breaks a sequence off", {"\x1b[1;\x1b[A"}, {kEscapeKey}},
  };
  // clang-format on
  for (const KeyCase& test : cases) {
    ScriptedTerminal terminal;
    terminal.type(kReply);
    expectPresses(test, terminal);
    for (const std::string& event : terminal.events) {
      // Each further byte of a sequence is waited for 10 ms; the first
      // without limit (and the position reply 1 s).
      if (event.rfind("wait", 0) == 0) {
        EXPECT_TRUE(event == "wait 10" || event == "wait -1" || event == "wait 1000") << event;
      }
    }
  }
}

TEST(ReadKeyTest, ReportsAreReadWholeAndDropped) {
  // clang-format off
  const KeyCase cases[] = {
      {"X10 mouse: wheel up", {input::kX10MouseWheel + "n"}, {"n"}},
      {"X10 mouse: bytes from 128 up", {"\x1b[M\xe0\xff\xfen"}, {"n"}},
      {"X10 mouse: coordinate bytes that look like keys", {"\x1b[M#nyn"}, {"n"}},
      {"SGR mouse: press", {"\x1b[<0;10;5Mn"}, {"n"}},
      {"SGR mouse: release", {"\x1b[<0;10;5mn"}, {"n"}},
      {"SGR mouse: wheel far out", {"\x1b[<65;1234;567Mn"}, {"n"}},
      {"urxvt mouse", {"\x1b[96;10;5Mn"}, {"n"}},
      {"focus in", {"\x1b[In"}, {"n"}},
      {"focus out", {"\x1b[On"}, {"n"}},
      {"primary device attributes", {input::kDeviceAttributes + "n"}, {"n"}},
      {"secondary device attributes", {"\x1b[>41;390;0cn"}, {"n"}},
      {"position report", {"\x1b[12;1Rn"}, {"n"}},
      {"position report at the parameter limit",
       {input::kReplyAtTheParameterLimit + "n"}, {"n"}},
      {"R sequence one byte past the limit",
       {input::kReplyOnePastTheLimit + "n"}, {"n"}},
      {"position report of row 0", {input::kReplyOfRowZero + "n"}, {"n"}},
      {"three numbers and R", {input::kThreeNumbersAndR + "n"}, {"n"}},
      {"status report", {"\x1b[0nn"}, {"n"}},
      {"window size report", {"\x1b[8;25;80tn"}, {"n"}},
      {"mode report", {"\x1b[?1;2$yn"}, {"n"}},
      {"keyboard protocol report", {"\x1b[?1un"}, {"n"}},
      {"OSC colour ended by BEL", {"\x1b]11;rgb:0000/0000/0000\x07n"}, {"n"}},
      {"OSC colour ended by ESC \\", {"\x1b]11;rgb:ffff/ffff/ffff\x1b\\n"}, {"n"}},
      {"DCS", {"\x1bP1$r0m\x1b\\n"}, {"n"}},
      {"APC", {"\x1b_Gi=1;OK\x1b\\n"}, {"n"}},
      {"PM", {"\x1b^note\x1b\\n"}, {"n"}},
      {"SOS", {"\x1bXtext\x1b\\n"}, {"n"}},
      {"report split across reads", {"\x1b[<64;1", "0;5", "Mn"}, {"n"}},
      {"string split across reads", {"\x1b]11;rgb:", "0000/0000/0000", "\x07", "n"}, {"n"}},
      {"two reports in a row", {"\x1b[I\x1b[<0;1;1My"}, {"y"}},
      {"key release and repeat in CSI u", {"\x1b[121;1:3u\x1b[121;1:2un"}, {"n"}},
      {"Escape breaks a string off", {"\x1b]11;rgb\x1b[Ay"}, {kEscapeKey, "y"}},
  };
  // clang-format on
  for (const KeyCase& test : cases) expectOnRawTerminal(test);
}

TEST(ReadKeyTest, PastesAreReadWholeAndDropped) {
  // clang-format off
  const KeyCase cases[] = {
      {"paste, then a key", {"\x1b[200~y\x1b[201~n"}, {"n"}},
      {"empty paste", {"\x1b[200~\x1b[201~n"}, {"n"}},
      {"paste of get-out bytes", {"\x1b[200~\x03\x04\x1b[201~n"}, {"n"}},
      {"paste split across reads", {"\x1b[20", "0~y", "es\x1b[2", "01", "~", "n"}, {"n"}},
      {"paste holding sequences", {"\x1b[200~\x1b[A\x1b\x1b[201\x1b[201~y"}, {"y"}},
      {"paste that never ends", {"\x1b[200~y", "", "n"}, {"n"}},
      // An Escape right before the end marker: the paste ends there, and
      // n is the answer (a y after it must not be taken first).
      {"paste ending in Escape, n and y in the same burst",
       {"\x1b[200~yes\x1b\x1b[201~ny"}, {"n", "y"}},
      {"paste ending in a cut-short end marker, n and y in the same burst",
       {"\x1b[200~yes\x1b[20\x1b[201~ny"}, {"n", "y"}},
      {"paste ending in Escape, its end in the next read", {"\x1b[200~yes\x1b", "\x1b[201~ny"},
       {"n", "y"}},
  };
  // clang-format on
  for (const KeyCase& test : cases) expectOnRawTerminal(test);

  // Its pieces may come as far apart as a late reply's bytes (no reply is
  // outstanding here).
  ScriptedTerminal terminal;
  terminal.type(kReply);
  expectPresses({"waits", {"\x1b[200~", "y\x1b[201~n"}, {"n"}}, terminal);
  EXPECT_NE(std::find(terminal.events.begin(), terminal.events.end(), "wait 200"),
            terminal.events.end());
}

TEST(ReadKeyTest, PasteInLineModeGoesOnOverItsLines) {
  const KeyCase cases[] = {
      {"paste of lines, then a key", {"\x1b[200~y\n", "es\n", "\x1b[201~n\n"}, {"n"}},
      {"paste that never ends", {"\x1b[200~y\n", "", "n\n"}, {"n"}},
  };
  for (const KeyCase& test : cases) {
    ScriptedTerminal terminal;
    terminal.outputTerminal = false;
    terminal.inputEnds = true;
    expectPresses(test, terminal);
  }
}

TEST(ReadKeyTest, GetOutKeys) {
  // clang-format off
  const KeyCase defaults[] = {
      {"interrupt", {"\x03"}, {"get-out 3"}},
      {"quit", {"\x1c"}, {"get-out 28"}},
      {"suspend", {"\x1a"}, {"get-out 26"}},
      {"end of file", {"\x04"}, {"get-out 4"}},
      {"after a report", {"\x1b[I\x1a"}, {"get-out 26"}},
      {"breaking a sequence off", {"\x1b[1;\x03"}, {"get-out 3"}},
      {"breaking a string off", {"\x1b]11;rgb\x1c"}, {"get-out 28"}},
      {"not a get-out key: Ctrl-X", {"\x18"}, {"key 24"}},
      {"interrupt as modifyOtherKeys sends it", {"\x1b[27;5;99~"}, {"get-out 3"}},
      {"end of file as modifyOtherKeys sends it", {"\x1b[27;5;100~"}, {"get-out 4"}},
      {"interrupt in CSI u", {"\x1b[99;5u"}, {"get-out 3"}},
      {"quit, suspend, end of file in CSI u", {"\x1b[92;5u", "\x1b[122;5u", "\x1b[100;5u"},
       {"get-out 28", "get-out 26", "get-out 4"}},
      {"Ctrl-X in CSI u", {"\x1b[120;5u"}, {"key 24"}},
  };
  // clang-format on
  for (const KeyCase& test : defaults) expectOnRawTerminal(test);
  // The terminal's own keys (stty intr ^X quit ^B), and the default bytes
  // still.
  const KeyCase own[] = {
      {"own interrupt", {"\x18"}, {"get-out 24"}},
      {"own quit", {"\x02"}, {"get-out 2"}},
      {"default interrupt still", {"\x03"}, {"get-out 3"}},
      {"own interrupt in CSI u", {"\x1b[120;5u"}, {"get-out 24"}},
      {"own quit as modifyOtherKeys sends it", {"\x1b[27;5;98~"}, {"get-out 2"}},
  };
  for (const KeyCase& test : own) expectOnRawTerminal(test, "\x18\x02\x1a\x04");
}

TEST(ReadKeyTest, GetOutBytesFromAPipe) {
  // Only the four default bytes: a pipe has no terminal settings.
  const KeyCase cases[] = {
      {"interrupt", {"\x03"}, {"get-out 3"}}, {"quit", {"\x1c"}, {"get-out 28"}},
      {"suspend", {"\x1a"}, {"get-out 26"}},  {"end of file", {"\x04"}, {"get-out 4"}},
      {"Ctrl-X", {"\x18"}, {"key 24"}},
  };
  for (const KeyCase& test : cases) {
    ScriptedTerminal terminal;
    terminal.inputTerminal = false;
    terminal.getOut.push_back(0x18);  // not asked: standard input is no terminal
    expectPresses(test, terminal);
  }
}

TEST(ReadKeyTest, FailedReadIsNoKeyAndNoEnd) {
  for (const bool onTerminal : {true, false}) {
    for (const KeyCase& test : std::vector<KeyCase>{
             {"at once", {}, {"failed"}},
             {"after a report", {"\x1b[I"}, {"failed"}},
             {"inside a sequence", {"\x1b[<0;1"}, {"failed"}},
         }) {
      ScriptedTerminal terminal;
      terminal.inputTerminal = onTerminal;
      if (onTerminal) terminal.type(kReply);
      terminal.play(test.pieces);
      terminal.failRead();
      expectPresses({test.name, {}, test.presses}, terminal);
    }
  }
}

TEST(ReadKeyTest, UnlimitedWaitThatEndsWithoutInputIsAFailure) {
  // A wait without limit returns only when a byte is there: one that comes
  // back empty-handed means standard input cannot be waited on.
  class EmptyWaits final : public testing::RedirectedTerminal {
   public:
    bool waitForInput(int /*milliseconds*/) override { return false; }
    std::int64_t readInput(char* /*buffer*/, std::size_t /*size*/) override { return kTryAgain; }
  } terminal;
  ConsoleServices console(terminal);
  console.consoleStart();
  EXPECT_EQ(describe(console.readKey()), "failed");
}

TEST(ReadKeyTest, NonBlockingInputIsWaitedOn) {
  // A read that finds nothing yet (EAGAIN) is no key and no failure: the
  // wait is taken again.
  for (const bool inSequence : {false, true}) {
    ScriptedTerminal terminal;
    terminal.nonBlockingInput = true;
    terminal.type(kReply);
    if (inSequence) terminal.type("\x1b[<0;1");
    terminal.readFindsNothing();
    if (!inSequence) terminal.pause();  // a silence, sat out by the wait
    terminal.readFindsNothing();
    expectPresses(
        {inSequence ? "inside a report" : "before the key", {inSequence ? ";1Mn" : "n"}, {"n"}},
        terminal);
  }
}

TEST(ReadKeyTest, EndOfInputFromAPipeOrFile) {
  const KeyCase cases[] = {
      {"nothing at all", {}, {"end", "end"}},
      {"after a key", {"y"}, {"y", "end"}},
      {"right after Escape", {"\x1b"}, {kEscapeKey, "end"}},
      {"right after an introducer", {"\x1b["}, {kEscapeKey, "end"}},
      {"inside a report", {"\x1b[<0;1"}, {"end"}},
  };
  for (const KeyCase& test : cases) {
    ScriptedTerminal terminal;
    terminal.inputTerminal = false;  // e.g. an empty file
    terminal.inputEnds = true;
    expectPresses(test, terminal);
  }
}

TEST(ReadKeyTest, EndOfInputFromATerminalGetsOut) {
  // In line mode only the end-of-file key ends a terminal's input; in raw
  // mode a hang-up does.
  for (const bool lineMode : {true, false}) {
    SCOPED_TRACE(lineMode ? "line mode" : "raw mode");
    ScriptedTerminal terminal;
    terminal.outputTerminal = !lineMode;
    terminal.inputEnds = true;
    if (!lineMode) terminal.type(kReply);
    expectPresses({"end", {}, {"get-out 0"}}, terminal);
  }
}

TEST(ReadKeyTest, LineModeWhenOnlyOutputIsRedirected) {
  // clang-format off
  const KeyCase cases[] = {
      {"first byte of the line", {"no\n"}, {"n"}},
      {"empty line", {"\n"}, {"key 10"}},
      {"DEL", {"\x7f\n"}, {"key 127"}},
      {"long line is read to its end",
       {std::string(256, 'x'), std::string(300, 'y') + "\n"}, {"x"}},
      {"each line gives one key", {"yes\n", "no\n"}, {"y", "n"}},
      {"line of exactly one read piece", {std::string(255, 'x') + "\n", "no\n"}, {"x", "n"}},
      {"report in the line, then the key", {"\x1b[I\x1b[<0;3;4Mn\n"}, {"n"}},
      {"report across read pieces", {"\x1b]11;" + std::string(251, '0'), "\x07y\n"}, {"y"}},
      {"Escape at the end of the line", {"\x1b"}, {kEscapeKey}},
      {"cursor key in the line", {"\x1b[A\n"}, {kEscapeKey}},
      {"interrupt byte typed with -isig", {"\x03\n"}, {"get-out 3"}},
      {"end-of-file key", {}, {"get-out 0"}},
  };
  // clang-format on
  for (const KeyCase& test : cases) {
    ScriptedTerminal terminal;
    terminal.outputTerminal = false;
    terminal.inputEnds = true;
    expectPresses(test, terminal);
    EXPECT_EQ(terminal.output, "");
  }
}

// ---- A late reply to the position query ----

TEST(ReadKeyTest, LatePositionReportIsNoKey) {
  // No reply within the start-up wait; the reply, or its rest, then comes
  // while a key is awaited.
  // clang-format off
  const KeyCase cases[] = {
      {"whole reply", {"", "\x1b[12;1R", "n"}, {"n"}},
      {"whole reply and a key at once", {"", "\x1b[12;1Rn"}, {"n"}},
      {"rest of a reply cut short", {"\x1b[7", "", ";3R", "n"}, {"n"}},
      {"rest arriving apart", {"\x1b[7;", "", "3", "", "R", "N"}, {"N"}},
      {"rest after the Escape alone", {"\x1b", "", "[7;3R", "n"}, {"n"}},
      {"rest after ESC [", {"\x1b[", "", "7;3R", "n"}, {"n"}},
      {"key instead of the rest", {"\x1b[7", "", "y"}, {"y"}},
      {"R that cannot end the rest", {"\x1b[7", "", "R"}, {"R"}},
      {"cursor key instead of the rest", {"\x1b[7", "", "\x1b[A"}, {kEscapeKey}},
      {"cursor key after the reply", {"", "\x1b[12;1R\x1b[A"}, {kEscapeKey}},
      {"R typed right after the reply", {"", "\x1b[12;1RR"}, {"R"}},
      {"R typed right after the rest", {"\x1b[7", "", ";3RR"}, {"R"}},
      {"get-out key after the reply", {"", "\x1b[12;1R\x03"}, {"get-out 3"}},
      {"rest that reaches the parameter limit",
       {withoutItsLastTwo(input::kReplyAtTheParameterLimit), "", "2R", "y"}, {"y"}},
      {"rest that goes one byte past it",
       {withoutItsLastTwo(input::kReplyOnePastTheLimit), "", "2R"}, {"2", "R"}},
      {"reply arriving a byte at a time", {"", "\x1b", "[", "1", "2", ";", "1", "R", "n"}, {"n"}},
      {"Escape key while the reply is awaited", {"", "\x1b", "", "y"}, {kEscapeKey, "y"}},
  };
  // clang-format on
  for (const KeyCase& test : cases) {
    ScriptedTerminal terminal;
    expectPresses(test, terminal);
  }
}

TEST(ReadKeyTest, RestOfAReplyAfterAFailedReadIsNoKey) {
  // A read fails inside the reply (EIO on a terminal being taken over):
  // the start-up read gives up, and the reply's rest, when it comes, still
  // ends the sequence it began instead of being typed.
  ScriptedTerminal terminal;
  terminal.type("\x1b[3");
  terminal.failRead();
  terminal.type(";1Rn");
  expectPresses({"rest after the failure", {}, {"n"}}, terminal);
}

TEST(ReadKeyTest, SequenceBytesAreWaitedForLongerWhileAReplyIsAwaited) {
  // A reply that starts late on a 300-baud line: each byte after its Escape
  // comes 33 ms after the one before. Once it is in, Escape costs 10 ms again.
  ScriptedTerminal terminal;
  terminal.play({"", "\x1b", "[", "1", "2", ";", "1", "R", "\x1b", ""});
  ConsoleServices console(terminal);
  console.consoleStart();
  EXPECT_EQ(describe(console.readKey()), kEscapeKey);
  std::vector<std::string> waits;
  for (const std::string& event : terminal.events) {
    if (event.rfind("wait", 0) == 0) waits.push_back(event);
  }
  const std::vector<std::string> expected = {"wait 1000",  // the start-up wait runs out
                                             "wait -1",   "wait 200", "wait 200",
                                             "wait 200",  "wait 200", "wait 200",
                                             "wait 200",  "wait -1",  "wait 10"};
  EXPECT_EQ(waits, expected);
}

// ---- What is left of a late reply when the run ends ----

struct LeftCase {
  std::string name;
  std::vector<std::string> pieces;  // "" stands for a wait that runs out
  std::size_t left;                 // bytes still unread after the stop
};

TEST(ConsoleStopTest, LateReplyThatArrivedIsDroppedOtherTypeAheadStays) {
  // clang-format off
  const LeftCase cases[] = {
      {"whole reply", {"", "\x1b[12;1R"}, 0},
      {"rest of a reply cut short", {"\x1b[7", "", ";3R"}, 0},
      {"rest after the Escape alone", {"\x1b", "", "[7;3R"}, 0},
      {"reply, then keys typed ahead", {"", "\x1b[12;1Rls\r"}, 3},
      {"nothing arrived", {""}, 0},
      {"keys typed ahead, no reply: the first is read", {"", "ls\r"}, 2},
      {"rest that does not fit: the first byte is read", {"\x1b[7", "", "ls\r"}, 2},
      {"Alt-] typed ahead: Escape and ] are read", {"", "\x1b]ls\r"}, 3},
      {"Alt-] instead of the rest: Escape and ] are read", {"\x1b[7", "", "\x1b]ls\r"}, 3},
      {"reply that came in time: nothing is read", {"\x1b[12;1R", "ls\r"}, 3},
  };
  // clang-format on
  for (const LeftCase& test : cases) {
    SCOPED_TRACE(test.name);
    ScriptedTerminal terminal;
    terminal.play(test.pieces);
    ConsoleServices console(terminal);
    console.consoleStart();
    console.consoleStop();
    EXPECT_EQ(terminal.unreadBytes(), test.left);
    // Read while the raw settings are in effect, and only once.
    EXPECT_EQ(terminal.events.back(), "restore");
    const std::size_t events = terminal.events.size();
    console.consoleStop();
    EXPECT_EQ(terminal.events.size(), events);
  }
}

TEST(ConsoleStopTest, LateReplyIsReadBeforeTheSettingsGoBack) {
  ScriptedTerminal terminal;
  terminal.play({"", "\x1b[12;1R"});
  ConsoleServices console(terminal);
  console.consoleStart();
  console.consoleStop();
  const std::vector<std::string> tail(terminal.events.end() - 3, terminal.events.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"wait 200", "read", "restore"}));
}

// Other readers of the same terminal take every byte a wait announces: each
// read after a wait finds nothing. The wait for the reply is taken again
// for the time that is left, and ends once it has run out, instead of
// starting again in full for ever.
TEST(ReadPositionReplyTest, ReadsLostToOtherReadersEndTheWaitInTime) {
  class LosingEveryRace final : public testing::RedirectedTerminal {
   public:
    bool waitForInput(int milliseconds) override {
      if (milliseconds < 0 || milliseconds > kReplyWaitMilliseconds) {
        ADD_FAILURE() << "a wait of " << milliseconds << " ms";
        return false;
      }
      // A hang guard: many times the whole wait.
      if (std::chrono::steady_clock::now() - start_ > std::chrono::seconds(60)) {
        ADD_FAILURE() << "the wait never ends";
        return false;
      }
      return milliseconds > 0;
    }
    std::int64_t readInput(char* /*buffer*/, std::size_t /*size*/) override { return kTryAgain; }

   private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  } terminal;
  InputReader reader(terminal);
  reader.setSource(true, false, "");
  EXPECT_FALSE(reader.readPositionReply());
}

}  // namespace
}  // namespace quorle

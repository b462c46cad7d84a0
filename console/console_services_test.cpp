#include "console/console_services.h"

#include <gtest/gtest.h>

#include "testing/scripted_terminal.h"

namespace quorle {
namespace {

using testing::ScriptedTerminal;

const std::string kQuery = "\x1b[6n";
const std::string kHome = "\x1b[H";
const std::string kReset = "\x1b[m";

std::vector<std::string> withoutWaits(const std::vector<std::string>& events) {
  std::vector<std::string> kept;
  for (const std::string& event : events) {
    if (event.rfind("wait", 0) != 0) kept.push_back(event);
  }
  return kept;
}

// ---- Start-up and stop ----

struct ReplyCase {
  const char* name;
  std::vector<std::string> pieces;  // "" stands for a wait that runs out
  bool inputEnds;
  bool found;
  CursorPosition position;  // when found
};

TEST(ConsoleStartTest, PositionQueryReply) {
  const ReplyCase cases[] = {
      {"reply", {"\x1b[7;12R"}, false, true, {12, 7}},
      {"reply in pieces", {"\x1b[", "17;", "3R"}, false, true, {3, 17}},
      {"keys typed ahead are lost", {"ab\x1b[A\x1b", "\x1bx\x1b[7;12R"}, false, true, {12, 7}},
      {"reply beyond the screen is kept on it", {"\x1b[30;100R"}, false, true, {80, 25}},
      {"no reply", {}, false, false, {}},
      {"reply after a wait ran out", {"", "\x1b[7;12R"}, false, false, {}},
      {"reply cut short", {"\x1b[7;1"}, false, false, {}},
      {"end of input", {}, true, false, {}},
      {"row only", {"\x1b[7R"}, false, false, {}},
      {"empty row", {"\x1b[;5R"}, false, false, {}},
      {"row 0", {"\x1b[0;5R"}, false, false, {}},
      {"column past 255", {"\x1b[7;256R"}, false, false, {}},
      {"three numbers", {"\x1b[7;5;2R"}, false, false, {}},
      {"not digits", {"\x1b[7;?5R"}, false, false, {}},
      {"huge number", {"\x1b[99999999999999;5R"}, false, false, {}},
      {"special key typed ahead", {"\x1b[2~\x1b[7;12R"}, false, true, {12, 7}},
      {"reply at the byte limit", {"\x1b[" + std::string(12, '0') + "7;12R"}, false, true, {12, 7}},
      {"reply one byte too long", {"\x1b[" + std::string(13, '0') + "7;12R"}, false, false, {}},
  };
  for (const ReplyCase& test : cases) {
    SCOPED_TRACE(test.name);
    ScriptedTerminal terminal;
    terminal.inputEnds = test.inputEnds;
    terminal.play(test.pieces);
    ConsoleServices console(terminal);
    console.consoleStart();
    console.flush();
    const CursorPosition expected = test.found ? test.position : CursorPosition{1, 1};
    EXPECT_EQ(terminal.output, kQuery + (test.found ? "" : kHome) + kReset);
    EXPECT_EQ(console.cursorColumn(), expected.column);
    EXPECT_EQ(console.cursorRow(), expected.row);
    // The query went out before the console waited for the reply.
    ASSERT_GE(terminal.events.size(), 3u);
    EXPECT_EQ(terminal.events[0], "raw");
    EXPECT_EQ(terminal.events[1], "write");
    EXPECT_EQ(terminal.events[2], "wait 1000");
  }
}

TEST(ConsoleStartTest, NothingIsReadAfterTheReply) {
  ScriptedTerminal terminal;
  terminal.type("\x1b[7;12Ry");
  ConsoleServices console(terminal);
  console.consoleStart();
  EXPECT_EQ(console.readKey(), 'y');
}

TEST(ConsoleStartTest, InputNotATerminalSkipsTheQuery) {
  ScriptedTerminal terminal;
  terminal.inputTerminal = false;
  terminal.type("\x1b[7;12R");
  ConsoleServices console(terminal);
  console.consoleStart();
  console.flush();
  EXPECT_EQ(terminal.output, kHome + kReset);
  EXPECT_EQ(terminal.events, (std::vector<std::string>{"raw", "write"}));
  EXPECT_EQ(console.cursorColumn(), 1);
  EXPECT_EQ(console.cursorRow(), 1);
}

TEST(ConsoleStartTest, OutputNotATerminalIsLeftAlone) {
  ScriptedTerminal terminal;
  terminal.outputTerminal = false;
  ConsoleServices console(terminal);
  console.consoleStart();
  console.consoleStop();
  EXPECT_EQ(terminal.output, "");
  EXPECT_TRUE(terminal.events.empty());
  EXPECT_EQ(console.cursorColumn(), 1);
  EXPECT_EQ(console.cursorRow(), 1);
}

TEST(ConsoleStartTest, ScreenSize) {
  struct SizeCase {
    const char* name;
    std::optional<WindowSize> measured;
    int width;
    int height;
  };
  const SizeCase cases[] = {
      {"measured", WindowSize{132, 50}, 132, 50},
      {"unreadable", std::nullopt, 80, 25},
      {"reads 0", WindowSize{0, 0}, 80, 25},
      {"width reads 0", WindowSize{0, 40}, 80, 40},
      {"beyond 8 bits", WindowSize{300, 1000}, 255, 255},
  };
  for (const SizeCase& test : cases) {
    SCOPED_TRACE(test.name);
    ScriptedTerminal terminal;
    terminal.size = test.measured;
    terminal.type("\x1b[1;1R");
    ConsoleServices console(terminal);
    console.consoleStart();
    // A move to the corner is taken, one step beyond it is ignored.
    console.moveCursor(static_cast<std::uint8_t>(test.width),
                       static_cast<std::uint8_t>(test.height));
    EXPECT_EQ(console.cursorColumn(), test.width);
    EXPECT_EQ(console.cursorRow(), test.height);
    if (test.width < 255) console.moveCursor(static_cast<std::uint8_t>(test.width + 1), 1);
    if (test.height < 255) console.moveCursor(1, static_cast<std::uint8_t>(test.height + 1));
    EXPECT_EQ(console.cursorColumn(), test.width);
    EXPECT_EQ(console.cursorRow(), test.height);
  }
}

TEST(ConsoleStartTest, RedirectedOutputUsesTheStandardScreen) {
  ScriptedTerminal terminal;
  terminal.outputTerminal = false;
  terminal.size = WindowSize{132, 50};
  ConsoleServices console(terminal);
  console.consoleStart();
  console.moveCursor(81, 1);
  EXPECT_EQ(console.cursorColumn(), 1);
  for (int line = 0; line < 30; ++line) console.writeLine("");
  EXPECT_EQ(console.cursorRow(), 25);
}

TEST(ConsoleStopTest, RestoresOnceAndSendsNothingOfItsOwn) {
  ScriptedTerminal terminal;
  terminal.type("\x1b[3;1R");
  {
    ConsoleServices console(terminal);
    console.consoleStart();
    console.writeText("bye");
    console.consoleStop();
    console.consoleStop();
    EXPECT_EQ(terminal.output, kQuery + kReset + "bye");
  }  // the destructor stops again
  EXPECT_EQ(terminal.output, kQuery + kReset + "bye");
  EXPECT_EQ(withoutWaits(terminal.events),
            (std::vector<std::string>{"raw", "write", "read", "read", "read", "read", "read",
                                      "read", "write", "restore"}));
}

TEST(ConsoleStopTest, SettingsNotChangedAreNotRestored) {
  ScriptedTerminal terminal;
  terminal.rawModeChanges = false;
  terminal.inputTerminal = false;
  {
    ConsoleServices console(terminal);
    console.consoleStart();
  }
  EXPECT_EQ(terminal.events, (std::vector<std::string>{"raw", "write"}));
}

TEST(ConsoleStopTest, DestructorFlushesAndRestores) {
  ScriptedTerminal terminal;
  terminal.inputTerminal = false;
  {
    ConsoleServices console(terminal);
    console.consoleStart();
    console.writeLine("x");
  }
  EXPECT_EQ(terminal.output, kHome + kReset + "x\r\n");
  EXPECT_EQ(terminal.events.back(), "restore");
}

// ---- Keys ----

struct KeyCase {
  const char* name;
  std::vector<std::string> pieces;  // "" stands for a wait that runs out
  std::vector<int> keys;
};

void expectKeys(const KeyCase& test, ScriptedTerminal& terminal) {
  SCOPED_TRACE(test.name);
  terminal.play(test.pieces);
  ConsoleServices console(terminal);
  console.consoleStart();
  std::vector<int> keys;
  for (std::size_t index = 0; index < test.keys.size(); ++index) {
    keys.push_back(static_cast<unsigned char>(console.readKey()));
  }
  EXPECT_EQ(keys, test.keys);
  EXPECT_EQ(terminal.unreadBytes(), 0u);
}

TEST(ReadKeyTest, KeysOnARawTerminal) {
  // clang-format off
  const KeyCase cases[] = {
      {"ordinary byte", {"n"}, {'n'}},
      {"bytes come one at a time", {"Ny"}, {'N', 'y'}},
      {"DEL is backspace", {"\x7f"}, {8}},
      {"Enter is CR", {"\r"}, {13}},
      {"interrupt key is a byte", {"\x03"}, {3}},
      {"byte from 128 up", {"\xe9"}, {0xe9}},
      {"lone Escape", {"\x1b", ""}, {27}},
      {"Escape then a key after the wait", {"\x1b", "", "y"}, {27, 'y'}},
      {"cursor up", {"\x1b[A"}, {0, 72}},
      {"cursor keys in application mode", {"\x1bOD"}, {0, 75}},
      {"Ctrl with cursor right", {"\x1b[1;5C"}, {0, 77}},
      {"F1", {"\x1bOP"}, {0, 59}},
      {"F5", {"\x1b[15~"}, {0, 63}},
      {"F12", {"\x1b[24~"}, {0, 134}},
      {"Delete", {"\x1b[3~"}, {0, 83}},
      {"F2 on the Linux console", {"\x1b[[B"}, {0, 60}},
      {"Alt with a letter", {"\x1bx"}, {0, 45}},
      {"Alt with a capital letter", {"\x1bQ"}, {0, 16}},
      {"Alt with a digit", {"\x1b" "0"}, {0, 129}},
      {"sequence cut short", {"\x1b[1;", ""}, {0, 0}},
      {"unknown sequence", {"\x1b[99~"}, {0, 0}},
      {"the key after a sequence", {"\x1b[Bn"}, {0, 80, 'n'}},
      {"sequence bytes arriving apart", {"\x1b", "[", "2", "1~"}, {0, 68}},
  };
  // clang-format on
  for (const KeyCase& test : cases) {
    ScriptedTerminal terminal;
    terminal.type("\x1b[1;1R");
    expectKeys(test, terminal);
    for (const std::string& event : terminal.events) {
      // Each further byte of a sequence is waited for 10 ms; the first
      // without limit (and the position reply 1 s).
      if (event.rfind("wait", 0) == 0) {
        EXPECT_TRUE(event == "wait 10" || event == "wait -1" || event == "wait 1000") << event;
      }
    }
  }
}

TEST(ReadKeyTest, LatePositionReportIsNoKey) {
  // No reply within the start-up wait; the reply, or its rest, then comes
  // while the question waits for a key.
  // clang-format off
  const KeyCase cases[] = {
      {"whole reply", {"", "\x1b[12;1R", "n"}, {'n'}},
      {"whole reply and a key at once", {"", "\x1b[12;1Rn"}, {'n'}},
      {"rest of a reply cut short", {"\x1b[7", "", ";3R", "n"}, {'n'}},
      {"rest arriving apart", {"\x1b[7;", "", "3", "", "R", "N"}, {'N'}},
      {"rest after the Escape alone", {"\x1b", "", "[7;3R", "n"}, {'n'}},
      {"key instead of the rest", {"\x1b[7", "", "y"}, {'y'}},
      {"cursor key instead of the rest", {"\x1b[7", "", "\x1b[A"}, {0, 72}},
      {"cursor key after the reply", {"", "\x1b[12;1R\x1b[A"}, {0, 72}},
  };
  // clang-format on
  for (const KeyCase& test : cases) {
    ScriptedTerminal terminal;
    expectKeys(test, terminal);
  }
}

TEST(ReadKeyTest, NonBlockingInputIsWaitedOn) {
  // A read before the key is there fails at once (EAGAIN): that is no key.
  ScriptedTerminal terminal;
  terminal.nonBlockingInput = true;
  expectKeys({"key after a silence", {"", "", "n"}, {'n'}}, terminal);
}

TEST(ReadKeyTest, EndOfInput) {
  const KeyCase cases[] = {
      {"nothing at all", {}, {0, 0}},
      {"after a key", {"y"}, {'y', 0}},
      {"right after Escape", {"\x1b"}, {27, 0}},
      {"inside a sequence", {"\x1b["}, {0, 0, 0}},
  };
  for (const KeyCase& test : cases) {
    ScriptedTerminal terminal;
    terminal.inputTerminal = false;  // e.g. an empty file
    terminal.inputEnds = true;
    expectKeys(test, terminal);
  }
}

TEST(ReadKeyTest, LineModeWhenOnlyOutputIsRedirected) {
  // clang-format off
  const KeyCase cases[] = {
      {"first byte of the line", {"no\n"}, {'n'}},
      {"empty line", {"\n"}, {'\n'}},
      {"DEL is backspace", {"\x7f\n"}, {8}},
      {"long line is read to its end", {std::string(256, 'x'), std::string(300, 'y') + "\n"}, {'x'}},
      {"each line gives one key", {"yes\n", "no\n"}, {'y', 'n'}},
      {"line of exactly one read piece", {std::string(255, 'x') + "\n", "no\n"}, {'x', 'n'}},
      {"end of input", {}, {0}},
  };
  // clang-format on
  for (const KeyCase& test : cases) {
    ScriptedTerminal terminal;
    terminal.outputTerminal = false;
    terminal.inputEnds = true;
    expectKeys(test, terminal);
    EXPECT_EQ(terminal.output, "");
  }
}

// ---- Buffering ----

TEST(ConsoleBufferTest, DrainedBeforeAKeyIsRead) {
  ScriptedTerminal terminal;
  terminal.inputTerminal = false;
  terminal.type("y");
  ConsoleServices console(terminal);
  console.consoleStart();
  console.writeLine("");
  console.writeText("Overwrite? ");
  EXPECT_EQ(terminal.events, (std::vector<std::string>{"raw"}));
  EXPECT_EQ(console.readKey(), 'y');
  EXPECT_EQ(terminal.events, (std::vector<std::string>{"raw", "write", "wait -1", "read"}));
  EXPECT_EQ(terminal.output, kHome + kReset + "\x1b[1BOverwrite? ");
}

TEST(ConsoleBufferTest, DrainedEvery64KiBInOrder) {
  ScriptedTerminal terminal;
  terminal.outputTerminal = false;
  ConsoleServices console(terminal);
  console.consoleStart();
  std::string expected;
  for (int index = 0; index < 40000; ++index) {
    const std::string text = std::to_string(index);
    console.writeText(text);
    console.moveCursor(1, 0);
    expected += text;
  }
  // Less than one buffer's worth is still waiting; the rest went out in order.
  EXPECT_GE(terminal.writeCalls(), 2);
  EXPECT_LT(expected.size() - terminal.output.size(), ConsoleServices::kDrainSize);
  EXPECT_EQ(terminal.output, expected.substr(0, terminal.output.size()));
  console.consoleStop();
  EXPECT_EQ(terminal.output, expected);
}

// ---- Repeat ----

using Update = std::function<void(ConsoleServices&)>;

struct RepeatScenario {
  const char* name;
  ScreenGeometry screen;
  std::string before;  // written first, with writeText
  Update update;
  std::uint64_t times;
};

struct Outcome {
  std::string output;
  CursorPosition position;
  std::uint64_t updateRuns = 0;
};

Outcome runScenario(const RepeatScenario& scenario, bool useRepeat) {
  ScriptedTerminal terminal;
  terminal.outputTerminal = scenario.screen.isTerminal;
  terminal.size = WindowSize{scenario.screen.width, scenario.screen.height};
  terminal.type("\x1b[3;1R");
  Outcome outcome;
  ConsoleServices console(terminal);
  console.consoleStart();
  console.writeText(scenario.before);
  const std::function<void()> update = [&] {
    ++outcome.updateRuns;
    scenario.update(console);
  };
  if (useRepeat) {
    console.repeat(scenario.times, update);
  } else {
    for (std::uint64_t run = 0; run < scenario.times; ++run) update();
  }
  console.writeLine("");
  outcome.position = {console.cursorColumn(), console.cursorRow()};
  console.consoleStop();
  outcome.output = terminal.output;
  return outcome;
}

void progressUpdate(ConsoleServices& console) {
  console.moveCursor(static_cast<std::uint8_t>(console.cursorColumn() - 4), console.cursorRow());
  console.writeText(" 42%");
}

TEST(ConsoleRepeatTest, SameBytesAsRunningTheUpdateEachTime) {
  // clang-format off
  const RepeatScenario scenarios[] = {
      {"progress on a terminal", {true, 80, 25}, "Progress: ...", progressUpdate, 100000},
      {"progress redirected", {false, 80, 25}, "Progress: ...", progressUpdate, 100000},
      {"once", {true, 80, 25}, "Progress: ...", progressUpdate, 1},
      {"never", {true, 80, 25}, "Progress: ...", progressUpdate, 0},
      // "Progress: ..." wraps on a 13-column screen: the first update moves
      // the cursor (its column 253 is ignored), the ones after stand still.
      {"progress on a narrow screen", {true, 13, 25}, "Progress: ...", progressUpdate, 5000},
      // Each update wraps on the bottom row, which scrolls: it stands still.
      {"update wrapping on the bottom row", {true, 4, 5}, "",
       [](ConsoleServices& console) { console.writeText("abcd"); }, 40000},
      // Lines go down to the bottom row and then scroll in place.
      {"lines reaching the bottom", {true, 80, 25}, "",
       [](ConsoleServices& console) { console.writeLine("line"); }, 30000},
      {"lines redirected", {false, 80, 25}, "",
       [](ConsoleServices& console) { console.writeLine("line"); }, 30000},
      {"update that always moves", {true, 80, 25}, "",
       [](ConsoleServices& console) { console.writeText("x"); }, 500},
      {"update writing nothing", {true, 80, 25}, "", [](ConsoleServices&) {}, 1000},
      // The flush inside takes the first half of each run's bytes to the
      // terminal: what is left in the buffer is not a whole run to repeat.
      {"update whose own flush empties the buffer", {true, 80, 25}, "",
       [](ConsoleServices& console) {
         console.writeText("\r0123");
         console.flush();
         console.writeText("\rab");
       },
       1000},
      {"update longer than a block", {true, 80, 25}, "",
       [](ConsoleServices& console) {
         for (int index = 0; index < 1000; ++index) console.writeText("\r0123456789abcdef");
         console.writeText("\r");
       },
       10},
  };
  // clang-format on
  for (const RepeatScenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    const Outcome direct = runScenario(scenario, false);
    const Outcome repeated = runScenario(scenario, true);
    EXPECT_EQ(repeated.output.size(), direct.output.size());
    EXPECT_TRUE(repeated.output == direct.output);
    EXPECT_EQ(repeated.position, direct.position);
  }
}

TEST(ConsoleRepeatTest, StationaryUpdatesRunOnlyUntilTheyStandStill) {
  const RepeatScenario onTerminal{
      "terminal", {true, 80, 25}, "Progress: ...", progressUpdate, 1000};
  EXPECT_EQ(runScenario(onTerminal, true).updateRuns, 1u);
  const RepeatScenario narrow{"narrow", {true, 13, 25}, "Progress: ...", progressUpdate, 1000};
  EXPECT_EQ(runScenario(narrow, true).updateRuns, 2u);
  const RepeatScenario moving{
      "moving", {true, 80, 25}, "", [](ConsoleServices& console) { console.writeText("x"); }, 50};
  EXPECT_EQ(runScenario(moving, true).updateRuns, 50u);
}

TEST(ConsoleRepeatTest, MillionsOfRedirectedUpdatesGoOutInLargeBlocks) {
  ScriptedTerminal terminal;
  terminal.outputTerminal = false;
  terminal.keepOutput = false;
  ConsoleServices console(terminal);
  console.consoleStart();
  console.writeText("Progress: ...");
  int runs = 0;
  const std::uint64_t times = 64ull * 1024 * 1024;
  console.repeat(times, [&] {
    ++runs;
    progressUpdate(console);
  });
  console.consoleStop();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(terminal.bytesWritten, 13 + times * 4);
  EXPECT_LE(terminal.writeCalls(), static_cast<int>(times * 4 / (32ull * 1024)));
}

}  // namespace
}  // namespace quorle

/*
 * Runs ConsoleServices against a scripted terminal that feeds it input and logs the calls and
 * bytes it receives. The start and stop tests check how a reply to the position query, or its
 * absence, sets the tracked cursor, and when raw mode is undone. The buffer tests check when bytes
 * leave; as output waits in the console, several tests flush or stop it before they compare. Two
 * of the repeat tests send the same updates through repeat and through a plain loop, and expect
 * identical bytes from both.
 */
#include "console/console_services.h"

#include <gtest/gtest.h>

#include "testing/scripted_terminal.h"
#include "testing/terminal_input.h"

namespace quorle {
namespace {

using testing::ScriptedTerminal;

const std::string kQuery = testing::input::kPositionQuery;
const std::string kReply = testing::input::kReplyRow7Column12;
// Expected only where start-up got no position: it brings the real cursor to the 1,1 that the
// console then assumes.
const std::string kHome = "\x1b[H";
const std::string kReset = "\x1b[m";

// Leaves out the wait events, for tests in which the number of waits does not matter. Searching
// backwards from position 0 makes rfind a test for the prefix.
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
  // Column first, while the reply has the row first: ESC[17;3R gives {3, 17}.
  CursorPosition position;  // when found
};

// A usable reply sets the tracked cursor; with anything else start-up must still finish, homing
// the cursor to 1,1.
TEST(ConsoleStartTest, PositionQueryReply) {
  // The byte limit before a reply counts the bytes of whole sequences too: ESC[A is 3 bytes, so
  // kMaxBytesBeforeReply - 3 letters behind it just fit, and one letter more loses the reply. A
  // position beyond the screen is moved to its edge: row 30, column 100 becomes column 80, row 25.
  const ReplyCase cases[] = {
      {"reply", {kReply}, false, true, {12, 7}},
      {"reply in pieces", {"\x1b[", "17;", "3R"}, false, true, {3, 17}},
      {"keys typed ahead are lost", {"ab\x1b[A\x1b", "\x1bx" + kReply}, false, true, {12, 7}},
      {"reply beyond the screen is kept on it", {"\x1b[30;100R"}, false, true, {80, 25}},
      {"no reply", {}, false, false, {}},
      {"reply after a wait ran out", {"", kReply}, false, false, {}},
      {"reply cut short", {"\x1b[7;1"}, false, false, {}},
      {"end of input", {}, true, false, {}},
      {"row only", {"\x1b[7R"}, false, false, {}},
      {"empty row", {"\x1b[;5R"}, false, false, {}},
      {"row 0", {"\x1b[0;5R"}, false, false, {}},
      {"column past 255", {"\x1b[7;256R"}, false, false, {}},
      {"three numbers", {"\x1b[7;5;2R"}, false, false, {}},
      {"not digits", {"\x1b[7;?5R"}, false, false, {}},
      {"huge number", {"\x1b[99999999999999;5R"}, false, false, {}},
      {"special key typed ahead", {"\x1b[2~" + kReply}, false, true, {12, 7}},
      {"reply at the byte limit",
       {testing::input::kReplyAtTheParameterLimit},
       false,
       true,
       {12, 7}},
      {"reply one byte too long", {testing::input::kReplyOnePastTheLimit}, false, false, {}},
      {"row and column 0", {testing::input::kReplyOfRowZero}, false, false, {}},
      {"three numbers then the reply",
       {testing::input::kThreeNumbersAndR + kReply},
       false,
       true,
       {12, 7}},
      {"reports before the reply",
       {"\x1b[<64;10;5M\x1b[I\x1b]11;rgb:0/0/0\x07" + testing::input::kX10MouseWheel + kReply},
       false,
       true,
       {12, 7}},
      {"reply breaks a string off", {"\x1b]11;rgb" + kReply}, false, true, {12, 7}},
      {"reply after the most bytes before it",
       {std::string(kMaxBytesBeforeReply, 'x') + kReply},
       false,
       true,
       {12, 7}},
      {"reply after one byte more",
       {std::string(kMaxBytesBeforeReply + 1, 'x') + kReply},
       false,
       false,
       {}},
      {"reply after the most bytes, some of them sequences",
       {"\x1b[A" + std::string(kMaxBytesBeforeReply - 3, 'x') + kReply},
       false,
       true,
       {12, 7}},
      {"reply after one byte more, some of them sequences",
       {"\x1b[A" + std::string(kMaxBytesBeforeReply - 2, 'x') + kReply},
       false,
       false,
       {}},
  };
  for (const ReplyCase& test : cases) {
    SCOPED_TRACE(test.name);
    ScriptedTerminal terminal;
    terminal.inputEnds = test.inputEnds;
    terminal.play(test.pieces);
    ConsoleServices console(terminal);
    console.consoleStart();
    // The query went out during start-up, but the home and reset sequences are still buffered.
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

// The reader must stop at the reply's final R: a key typed right behind it is the answer to the
// next question and must not be lost.
TEST(ConsoleStartTest, NothingIsReadAfterTheReply) {
  ScriptedTerminal terminal;
  terminal.type("\x1b[7;12Ry");
  ConsoleServices console(terminal);
  console.consoleStart();
  EXPECT_EQ(console.readKey().byte, 'y');
}

// A reply is waiting in the input, yet it must stay unread: the query is sent only when standard
// input is a terminal too.
TEST(ConsoleStartTest, InputNotATerminalSkipsTheQuery) {
  ScriptedTerminal terminal;
  terminal.inputTerminal = false;
  terminal.type(kReply);
  ConsoleServices console(terminal);
  console.consoleStart();
  console.flush();
  EXPECT_EQ(terminal.output, kHome + kReset);
  // Raw mode depends on standard output, so it is still entered. There is no restore yet because
  // the console is still alive here.
  EXPECT_EQ(terminal.events, (std::vector<std::string>{"raw", "write"}));
  EXPECT_EQ(console.cursorColumn(), 1);
  EXPECT_EQ(console.cursorRow(), 1);
}

// Redirected output must receive no control sequences, and the terminal's mode stays as it is.
// With nothing buffered, consoleStop makes no write either.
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

// Each side is settled on its own: a width of 0 falls back to 80 while a height of 40 is kept.
// Sides over 255 are cut to 255, the largest 8-bit position.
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
    // Puts the cursor at the top-left corner, so reaching the far corner below takes a real move.
    terminal.type("\x1b[1;1R");
    ConsoleServices console(terminal);
    console.consoleStart();
    // A move to the corner is taken, one step beyond it is ignored.
    console.moveCursor(static_cast<std::uint8_t>(test.width),
                       static_cast<std::uint8_t>(test.height));
    EXPECT_EQ(console.cursorColumn(), test.width);
    EXPECT_EQ(console.cursorRow(), test.height);
    // At 255 the step is left out: 256 cast to 8 bits is 0, which moveCursor takes as the current
    // column, so the cursor would really move to row 1.
    if (test.width < 255) console.moveCursor(static_cast<std::uint8_t>(test.width + 1), 1);
    if (test.height < 255) console.moveCursor(1, static_cast<std::uint8_t>(test.height + 1));
    EXPECT_EQ(console.cursorColumn(), test.width);
    EXPECT_EQ(console.cursorRow(), test.height);
  }
}

// The measured 132 by 50 must not be used: column 81 is refused, and 30 line ends from row 1 stop
// at row 25.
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

// After the first stop rawMode_ is false and the buffer empty, so the second call and the
// destructor find nothing to write or restore.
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
  // The first write is the query and the read takes its reply; the second write carries the reset
  // and the text together.
  EXPECT_EQ(withoutWaits(terminal.events),
            (std::vector<std::string>{"raw", "write", "read", "write", "restore"}));
}

// When enterRawMode reports that nothing was changed, restoreMode must not be called, as there are
// no settings to put back.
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

// Leaving the scope without consoleStop must lose neither the buffered text nor the terminal's
// settings.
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

// ---- Buffering ----

TEST(ConsoleBufferTest, DrainedBeforeAKeyIsRead) {
  ScriptedTerminal terminal;
  terminal.inputTerminal = false;
  terminal.type("y");
  ConsoleServices console(terminal);
  console.consoleStart();
  console.writeLine("");
  console.writeText("Overwrite? ");
  // The start-up sequences, the empty line and the question are all still buffered.
  EXPECT_EQ(terminal.events, (std::vector<std::string>{"raw"}));
  EXPECT_EQ(console.readKey().byte, 'y');
  // One write carries everything, and it comes before the wait; otherwise the user would be asked
  // for a key without seeing the question.
  EXPECT_EQ(terminal.events, (std::vector<std::string>{"raw", "write", "wait -1", "read"}));
  // An empty line at column 1 goes out as a move down one row, not as CR LF.
  EXPECT_EQ(terminal.output, kHome + kReset + "\x1b[1BOverwrite? ");
}

// The numbers 0 to 39999 make 188,890 bytes, so the 64 KiB buffer drains twice and about 57,800
// bytes wait for consoleStop.
TEST(ConsoleBufferTest, DrainedEvery64KiBInOrder) {
  ScriptedTerminal terminal;
  terminal.outputTerminal = false;
  ConsoleServices console(terminal);
  console.consoleStart();
  std::string expected;
  for (int index = 0; index < 40000; ++index) {
    const std::string text = std::to_string(index);
    console.writeText(text);
    // Returns to column 1 so that the numbers do not run past column 80. On redirected output the
    // move adds no bytes, so expected holds just the digits.
    console.moveCursor(1, 0);
    expected += text;
  }
  // Less than one buffer's worth is still waiting; the rest went out in order.
  EXPECT_GE(terminal.writeCalls(), 2);
  // The sizes are unsigned: output longer than expected would wrap to a huge difference and fail
  // here too.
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
  // Counts real calls of the update; with repeat it can be far below times.
  std::uint64_t updateRuns = 0;
};

// Plays one scenario on a fresh console, either through repeat or by calling the update times
// times, so that the two outcomes can be compared.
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
  // Text behind the run: it must come out after the copies, even while repeat still holds them.
  console.writeLine("");
  outcome.position = {console.cursorColumn(), console.cursorRow()};
  // The output is complete only after this, so it is copied afterwards.
  console.consoleStop();
  outcome.output = terminal.output;
  return outcome;
}

// Steps back four columns and writes four characters, so the cursor ends where it began. After the
// 13 characters of "Progress: ..." it stands in column 14, goes to 10 and returns to 14.
void progressUpdate(ConsoleServices& console) {
  console.moveCursor(static_cast<std::uint8_t>(console.cursorColumn() - 4), console.cursorRow());
  console.writeText(" 42%");
}

// The bytes and the final cursor must not depend on whether an update was really run or copied.
// The scenarios cover updates that stand still at once, after some runs, or not at all.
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
         // From the second run on, the cursor starts and ends in column 3, so its position alone
         // would look repeatable. The changed drain count is what makes repeat go on calling the
         // update.
         console.flush();
         console.writeText("\rab");
       },
       1000},
      {"update longer than a block", {true, 80, 25}, "",
       [](ConsoleServices& console) {
         // A run writes at least 16,000 bytes, more than the 4096 of a repeat block.
         for (int index = 0; index < 1000; ++index) console.writeText("\r0123456789abcdef");
         // Back to column 1, where the run began, so the first run already counts as standing
         // still.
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
    // Compared inside EXPECT_TRUE, so a failure does not print both outputs, which can be hundreds
    // of kilobytes long.
    EXPECT_TRUE(repeated.output == direct.output);
    EXPECT_EQ(repeated.position, direct.position);
  }
}

TEST(ConsoleRepeatTest, StationaryUpdatesRunOnlyUntilTheyStandStill) {
  const RepeatScenario onTerminal{
      "terminal", {true, 80, 25}, "Progress: ...", progressUpdate, 1000};
  EXPECT_EQ(runScenario(onTerminal, true).updateRuns, 1u);
  const RepeatScenario narrow{"narrow", {true, 13, 25}, "Progress: ...", progressUpdate, 1000};
  // The 13 characters fill the row and leave the cursor in column 1. The first update's move is
  // ignored and its text ends in column 5; the second goes from 5 to 1 and back to 5, so it can be
  // copied.
  EXPECT_EQ(runScenario(narrow, true).updateRuns, 2u);
  const RepeatScenario moving{
      "moving", {true, 80, 25}, "", [](ConsoleServices& console) { console.writeText("x"); }, 50};
  EXPECT_EQ(runScenario(moving, true).updateRuns, 50u);
}

// The progress of one block (a long run of one percent, with text on either
// side) reaches the terminal in one call when it is flushed; a run of
// another percent before that flush sends the first one on. The bytes are
// those of the updates one by one.
TEST(ConsoleRepeatTest, ALongRunGoesOutWithTheTextAroundItInOneCall) {
  // The field must be four characters wide, or the cursor would not return to its column and
  // nothing would be repeated.
  const auto percentUpdate = [](ConsoleServices& console, std::string_view field) {
    console.moveCursor(static_cast<std::uint8_t>(console.cursorColumn() - 4), console.cursorRow());
    console.writeText(field);
  };
  struct Step {
    std::uint64_t times;
    const char* field;
  };
  struct Case {
    const char* why;
    std::vector<Step> runs;
    // Calls expected from repeat between the flush before the runs and the one after them.
    int calls;
  };
  // Of 5000 updates one is run and 4999 are copied: 19,996 bytes, over the 4096-byte block, so
  // they are held. Seven more of the same field join the buffer behind them. Another field needs
  // the memory of the held block, so the held run is flushed first, which makes the second call.
  const Case cases[] = {
      {"one run", {{5000, " 42%"}}, 1},
      {"two runs", {{5000, " 42%"}, {3000, " 43%"}}, 2},
      {"a short run of the same field behind a long one", {{5000, " 42%"}, {7, " 42%"}}, 1},
      {"a short run of another field behind a long one", {{5000, " 42%"}, {7, " 43%"}}, 2},
  };
  for (const Case& c : cases) {
    std::string outputs[2];
    int calls = 0;
    for (const bool useRepeat : {false, true}) {
      ScriptedTerminal terminal;
      terminal.outputTerminal = false;
      ConsoleServices console(terminal);
      console.consoleStart();
      console.writeText("Progress: ...");
      // Empties the buffer, so that the count starts with the runs themselves.
      console.flush();
      const int before = terminal.writeCalls();
      for (const Step& run : c.runs) {
        const auto update = [&] { percentUpdate(console, run.field); };
        if (useRepeat) {
          console.repeat(run.times, update);
        } else {
          for (std::uint64_t i = 0; i < run.times; ++i) update();
        }
      }
      console.writeText(" after");
      console.flush();
      // The pass with repeat comes last and overwrites the count of the plain loop, so the check
      // below is on repeat alone.
      calls = terminal.writeCalls() - before;
      outputs[useRepeat ? 1 : 0] = terminal.output;
    }
    EXPECT_EQ(calls, c.calls) << c.why;
    EXPECT_TRUE(outputs[0] == outputs[1]) << c.why;
  }
}

// A very long run must cost one call of the update and few writes. The 64 Mi updates of 4 bytes
// make 256 MiB, so the test works with byte counts and not with the text.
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
  // Sends the run still held, without which the counts below would fall short.
  console.consoleStop();
  EXPECT_EQ(runs, 1);
  // 13 bytes of "Progress: ..." and 4 for each update, since moves add nothing to redirected
  // output.
  EXPECT_EQ(terminal.bytesWritten, 13 + times * 4);
  // An average of at least 32 KiB a call, which allows at most 8192 calls.
  EXPECT_LE(terminal.writeCalls(), static_cast<int>(times * 4 / (32ull * 1024)));
}

}  // namespace
}  // namespace quorle

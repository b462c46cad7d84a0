// The one grammar of terminal input: which bytes make a key, which a report,
// where each sequence ends, and what an unfinished one is when its next byte
// does not come.
#include "console/input_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/terminal_input.h"

namespace quorle {
namespace {

// Writes an event as one short string, so that a whole list of events can be compared and printed
// by gtest as plain text. The switch has no default, which lets a compiler warn when a new kind of
// event is not handled here.
std::string describe(const InputEvent& event) {
  switch (event.kind) {
    case InputEventKind::kByte:
      // The cast keeps bytes from 128 up positive where char is signed: 0xE9 gives "byte 233", not
      // "byte -23".
      return "byte " + std::to_string(static_cast<unsigned char>(event.byte));
    case InputEventKind::kKey:
      return "key";
    case InputEventKind::kPositionReport:
      // The parameters appear exactly as they came, leading zeros included. The parser checks only
      // their form, so row 0 gives "position 0;0" here; reportedPosition is what refuses it.
      return "position " + event.parameters;
    case InputEventKind::kReport:
      return "report";
  }
  return "?";
}

/// Every event the bytes make; a '|' in `bytes` stands for a wait that
/// runs out while a key is awaited, with no reply outstanding.
std::vector<std::string> eventsOf(std::string_view bytes) {
  // A new parser for each call, so nothing carries over between cases. Its reply state starts at
  // kNone, so a lone Escape at a '|' is a key and no beginning is kept.
  InputParser parser;
  std::vector<std::string> events;
  for (const char byte : bytes) {
    // A '|' is never fed as a byte, so a case cannot hold one as input. In "\x1b[1;|n" the wait
    // finds four pending bytes, more than an introducer alone, and drops them without an event; n
    // is then read as byte 110.
    std::optional<InputEvent> event = byte == '|' ? parser.waitRanOut() : parser.feed(byte);
    if (event) events.push_back(describe(*event));
  }
  return events;
}

// One input and the events it must make. The bytes come from string literals: a NUL would end one
// early, and a \x escape takes in every hex digit after it, so a letter a to f or a digit right
// after \x1b needs a literal of its own.
struct GrammarCase {
  std::string name;
  std::string bytes;
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;
namespace input = testing::input;
// Leading zeros that lengthen a report without changing its row. With "7;12" they make 12 + 4 = 16
// parameter bytes, exactly kMaxReplyParameterBytes; one more '0' makes 17, and the same sequence
// is then a plain report.
const std::string kTwelve(12, '0');

// Many cases end in an extra n, which shows where the sequence stopped: had it ended a byte late,
// n would be missing; a byte early, another event would stand before it. The X10 case puts an
// Escape and a control byte among the three mouse bytes, since these are counted and not
// interpreted. The cases that break a sequence off check that the breaking byte is read afresh:
// after "\x1b[1;" the byte 0x03 is reported as byte 3.
TEST(InputGrammar, SortsBytesKeysAndReports) {
  // clang-format off
  const GrammarCase cases[] = {
      {"ordinary bytes", "ny\r", {"byte 110", "byte 121", "byte 13"}},
      {"bytes from 128 up and DEL", "\xe9\x7f", {"byte 233", "byte 127"}},
      {"Escape alone", "\x1b|", {"key"}},
      {"Escape twice", "\x1b\x1b|", {"key", "key"}},
      {"Alt with a letter", "\x1bx", {"key"}},
      {"Alt with a control byte", "\x1b\x03", {"key"}},
      {"Alt with [ (nothing follows)", "\x1b[|", {"key"}},
      {"Alt with O", "\x1bO|", {"key"}},
      {"Alt with ] P _ ^ X", "\x1b]|\x1bP|\x1b_|\x1b^|\x1bX|", {"key", "key", "key", "key", "key"}},
      {"cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {"key", "key", "key", "key"}},
      {"Home and End", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {"key", "key", "key", "key", "key", "key", "key", "key"}},
      {"editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {"key", "key", "key", "key"}},
      {"F1 to F4", "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[11~\x1b[14~",
       {"key", "key", "key", "key", "key", "key"}},
      {"F5 to F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {"key", "key", "key", "key", "key", "key", "key", "key"}},
      {"keypad in application mode", "\x1bOM\x1bOj\x1bOp", {"key", "key", "key"}},
      {"application cursor key", "\x1bOA", {"key"}},
      {"old xterm modifier in SS3", "\x1bO2P", {"key"}},
      {"modified cursor key", "\x1b[1;5D", {"key"}},
      {"numbered keys", "\x1b[2~\x1b[15;2~", {"key", "key"}},
      {"Linux console F1", "\x1b[[A", {"key"}},
      {"Shift-Tab and Begin", "\x1b[Z\x1b[E\x1b[G", {"key", "key", "key"}},
      {"modified F1 F2 F4", "\x1b[1;2P\x1b[1;2Q\x1b[1;2S", {"key", "key", "key"}},
      {"CSI-u key", "\x1b[97;5u", {"byte 1"}},
      {"rxvt keys", "\x1b[a\x1b[c\x1b[11^\x1b[11@", {"key", "key", "key", "key"}},
      {"position report", input::kReplyRow7Column12, {"position 7;12"}},
      {"position report of row 0", input::kReplyOfRowZero, {"position 0;0"}},
      {"position report at the limit", input::kReplyAtTheParameterLimit,
       {"position " + kTwelve + "7;12"}},
      {"R one byte past the limit", input::kReplyOnePastTheLimit, {"report"}},
      {"R with one number", "\x1b[7R", {"report"}},
      {"R with an empty number", "\x1b[;5R\x1b[5;R", {"report", "report"}},
      {"R with three numbers", input::kThreeNumbersAndR, {"report"}},
      {"R with a marker", "\x1b[?7;12R", {"report"}},
      {"R without parameters", "\x1b[R", {"report"}},
      {"X10 mouse", input::kX10MouseWheel + "n", {"report", "byte 110"}},
      {"X10 mouse takes any three bytes", "\x1b[M\x1b\x03\xffn", {"report", "byte 110"}},
      {"SGR mouse", "\x1b[<0;10;5M\x1b[<0;10;5m", {"report", "report"}},
      {"urxvt mouse", "\x1b[32;10;5M", {"report"}},
      {"focus", "\x1b[I\x1b[O", {"report", "report"}},
      {"device attributes", input::kDeviceAttributes + "\x1b[>41;390;0c",
       {"report", "report"}},
      {"status and window reports", "\x1b[0n\x1b[8;25;80t", {"report", "report"}},
      {"intermediate byte", "\x1b[?1;2$y\x1b[2 q", {"report", "report"}},
      {"OSC ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07n", {"report", "byte 110"}},
      {"OSC ended by ESC \\", "\x1b]11;rgb:0/0/0\x1b\\n", {"report", "byte 110"}},
      {"DCS APC PM SOS", "\x1bP1$r0m\x1b\\\x1b_G\x1b\\\x1b^x\x1b\\\x1bXy\x1b\\",
       {"report", "report", "report", "report"}},
      {"string holds bytes from 128 up and tabs", "\x1b]2;\xc3\xa9\t\x07", {"report"}},
      {"Escape breaks a sequence off", "\x1b[1;\x1b[A", {"key"}},
      {"control byte breaks a sequence off", "\x1b[1;\x03n", {"byte 3", "byte 110"}},
      {"byte from 128 up breaks a sequence off", "\x1b[1\xe9", {"byte 233"}},
      {"Escape breaks a string off", "\x1b]11;rgb\x1b[A", {"key"}},
      {"control byte breaks a string off", "\x1b]11;rgb\x1a", {"byte 26"}},
      {"Escape and a letter break a string off", "\x1b]11;rgb\x1bx", {"key"}},
      {"Escape in a string, then silence", "\x1b]11;rgb\x1b|", {"key"}},
      {"cut short sequence is dropped", "\x1b[1;|n", {"byte 110"}},
      {"cut short string is dropped", "\x1b]11;|n", {"byte 110"}},
      {"cut short X10 report is dropped", "\x1b[M`|n", {"byte 110"}},
  };
  // clang-format on
  for (const GrammarCase& test : cases) {
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the name tells
    // which one failed.
    EXPECT_EQ(eventsOf(test.bytes), test.events) << test.name;
  }
}

// The modifier parameter is the bits plus one. Ctrl-C as 27;5;99 has 5 - 1 = 4, the Ctrl bit, and
// 99 - 'a' + 1 = 3. With 197 the bits are 196 = 128 + 64 + 4; the lock bits are ignored, so the
// byte is again 3. Ctrl-Enter has no control byte in typedByte and stays a key. A coded Escape
// comes out as byte 27 and begins no sequence, as it does not pass through feed again. The 97
// digits are one more than kMaxKeptParameterBytes, so finishCsi calls them a report before it
// looks at the 'u'.
TEST(InputGrammar, KeysOfTheKeyboardProtocolsAreTheKeysTheyEncode) {
  // clang-format off
  const GrammarCase cases[] = {
      // xterm's modifyOtherKeys: ESC [ 27 ; modifiers ; code ~
      {"Ctrl-C", "\x1b[27;5;99~", {"byte 3"}},
      {"Ctrl-D", "\x1b[27;5;100~", {"byte 4"}},
      {"Ctrl-\\", "\x1b[27;5;92~", {"byte 28"}},
      {"Ctrl-Z", "\x1b[27;5;122~", {"byte 26"}},
      {"Ctrl-Shift-C", "\x1b[27;6;67~", {"byte 3"}},
      {"Ctrl-Space", "\x1b[27;5;32~", {"byte 0"}},
      {"Ctrl-?", "\x1b[27;5;63~", {"byte 127"}},
      {"Shift-N", "\x1b[27;2;78~", {"byte 78"}},
      {"Alt-n", "\x1b[27;3;110~", {"key"}},
      {"Ctrl-Enter", "\x1b[27;5;13~", {"key"}},
      {"Ctrl with a digit", "\x1b[27;5;49~", {"key"}},
      {"a field missing", "\x1b[27;5~", {"key"}},
      {"a field too many", "\x1b[27;5;99;1~", {"key"}},
      // CSI u: ESC [ code [: shifted [: base]] [; modifiers [: event]] [; text] u
      {"n", "\x1b[110u", {"byte 110"}},
      {"Shift-n", "\x1b[110;2u", {"byte 78"}},
      {"Ctrl-C", "\x1b[99;5u", {"byte 3"}},
      {"Ctrl-C with Caps Lock and Num Lock on", "\x1b[99;197u", {"byte 3"}},
      {"Ctrl-Z, Ctrl-D, Ctrl-\\", "\x1b[122;5u\x1b[100;5u\x1b[92;5u",
       {"byte 26", "byte 4", "byte 28"}},
      {"Enter, Escape, Tab, Backspace", "\x1b[13u\x1b[27u\x1b[9u\x1b[127u",
       {"byte 13", "byte 27", "byte 9", "byte 127"}},
      {"Shift with the shifted key named", "\x1b[49:33;2u", {"byte 33"}},
      {"Shift with a shifted key beyond ASCII", "\x1b[39:228;2u", {"key"}},
      {"base layout key", "\x1b[110::110;5u", {"byte 14"}},
      {"key beyond ASCII with an ASCII base", "\x1b[1090::110u", {"key"}},
      {"empty modifiers", "\x1b[99;u", {"byte 99"}},
      {"press named", "\x1b[110;1:1u", {"byte 110"}},
      {"with its text", "\x1b[110;2;78u", {"byte 78"}},
      {"repeat", "\x1b[110;1:2u", {"report"}},
      {"release", "\x1b[99;5:3u", {"report"}},
      {"unknown event", "\x1b[110;1:4u", {"key"}},
      {"Alt-n", "\x1b[110;3u", {"key"}},
      {"Super-c, Hyper-c, Meta-c", "\x1b[99;9u\x1b[99;17u\x1b[99;33u", {"key", "key", "key"}},
      {"a function key of the protocol (F13)", "\x1b[57376u", {"key"}},
      {"modifiers 0", "\x1b[99;0u", {"key"}},
      {"not a number", "\x1b[9=9u", {"key"}},
      {"no code", "\x1b[u\x1b[;5u", {"key", "key"}},
      // A terminal's own forms with an event type
      {"release of a cursor key", "\x1b[1;1:3A", {"report"}},
      {"repeat of Delete", "\x1b[3;1:2~", {"report"}},
      {"press of Ctrl with a cursor key", "\x1b[1;5:1A", {"key"}},
      {"parameters longer than any key", "\x1b[" + std::string(97, '1') + "u", {"report"}},
  };
  // clang-format on
  for (const GrammarCase& test : cases) {
    EXPECT_EQ(eventsOf(test.bytes), test.events) << test.name;
  }
}

// Control bytes and whole key sequences inside a paste must make no events of their own; only the
// end marker yields the single report. The long case goes far past kMaxCountedSequenceBytes, where
// the count stops growing but the search for the marker goes on. A start with a second number does
// not equal "200", so it opens no paste and is taken for a numbered key.
TEST(InputGrammar, PasteIsOneReport) {
  // clang-format off
  const GrammarCase cases[] = {
      {"empty", "\x1b[200~\x1b[201~n", {"report", "byte 110"}},
      {"of keys and get-out bytes", "\x1b[200~n\x03y\r\x1b[201~n", {"report", "byte 110"}},
      {"holding Escape and sequences",
       "\x1b[200~\x1b\x1b[A\x1b[20\x1b[201\x1b]0;x\x07\x1b[200~\x1b[201~n", {"report", "byte 110"}},
      {"long", "\x1b[200~" + std::string(100000, 'y') + "\x1b[201~n", {"report", "byte 110"}},
      {"cut short is dropped", "\x1b[200~yes|n", {"byte 110"}},
      {"cut short in its end marker", "\x1b[200~yes\x1b[20|n", {"byte 110"}},
      {"an end without a start", "\x1b[201~n", {"report", "byte 110"}},
      {"a start with a marker or more numbers", "\x1b[?200~\x1b[200;1~", {"report", "key"}},
  };
  // clang-format on
  for (const GrammarCase& test : cases) {
    EXPECT_EQ(eventsOf(test.bytes), test.events) << test.name;
  }
}

// In the last case "\x1b[201" has matched five of the marker's six bytes when an Escape comes
// instead of '~'. The match goes back to 1, not 0, because that Escape is itself the marker's
// first byte; "[201~" then completes it. From 0 the marker would be missed and "ny" swallowed as
// pasted text. Going back to 1 is enough, since the marker holds no other Escape.
TEST(InputGrammar, PasteEndsAtItsEndMarkerRightAfterAnEscape) {
  // An Escape that breaks a match of the end marker off begins the next
  // match: the keys after the paste are keys.
  const Events reportNY = {"report", "byte 110", "byte 121"};
  // clang-format off
  const GrammarCase cases[] = {
      {"ending in Escape", "\x1b[200~yes\x1b\x1b[201~ny", reportNY},
      {"of Escape alone", "\x1b[200~\x1b\x1b[201~ny", reportNY},
      {"ending in ESC [", "\x1b[200~\x1b[\x1b[201~ny", reportNY},
      {"ending in a cut-short end marker", "\x1b[200~\x1b[20\x1b[201~ny", reportNY},
      {"ending in all but the end marker's ~", "\x1b[200~y\x1b[201\x1b[201~ny", reportNY},
  };
  // clang-format on
  for (const GrammarCase& test : cases) {
    EXPECT_EQ(eventsOf(test.bytes), test.events) << test.name;
  }
  InputParser parser;
  // The string_view leaves out the literal's closing NUL, which a loop over the bare array would
  // feed as well.
  for (const char byte : std::string_view("\x1b[200~y")) parser.feed(byte);
  EXPECT_TRUE(parser.inPaste());
  // A paste counts as a sequence in progress, so a wait that runs out ends it; inPaste is what
  // gives it the longer wait.
  EXPECT_TRUE(parser.inSequence());
  // Pasted text must not be kept as the start of a reply when a wait runs out.
  EXPECT_FALSE(parser.mayBecomePositionReport());
}

// The kept start lives in State::kReplyRest, where continuesReply tests each byte before it is
// added. After "7" an R has no column to end, so the start is dropped and R is byte 82. At the
// limit, 15 kept bytes and the 2 make 16 and still fit; with one more zero the 2 would be the
// 17th, so it comes out as byte 50, and the R after it as byte 82.
TEST(InputGrammar, KeptReplyStartIsContinuedOnlyByFittingBytes) {
  struct Case {
    std::string name;
    std::string before;  // fed, then the wait runs out with a reply outstanding
    bool keyAwaited;     // the reply is late: keys are read meanwhile
    // Fed after the wait, with no further wait between its bytes.
    std::string after;
    // Includes the event of the wait itself, as for the lone Escape that turns out to be a key.
    Events events;
  };
  // clang-format off
  const Case cases[] = {
      {"rest of the reply", "\x1b[7", true, ";3Rn", {"position 7;3", "byte 110"}},
      {"rest after the Escape at start-up", "\x1b", false, "[7;3R", {"position 7;3"}},
      {"Escape alone is the key while one is awaited", "\x1b", true, "[7;3R",
       {"key", "byte 91", "byte 55", "byte 59", "byte 51", "byte 82"}},
      {"rest after ESC [", "\x1b[", true, "7;3R", {"position 7;3"}},
      {"a key instead", "\x1b[7", true, "y", {"byte 121"}},
      {"R that cannot end it", "\x1b[7", true, "R", {"byte 82"}},
      {"a second ';'", "\x1b[7;", true, ";R", {"byte 59", "byte 82"}},
      {"an Escape instead", "\x1b[7", true, "\x1b[A", {"key"}},
      {"the rest up to the limit", "\x1b[" + kTwelve + "7;1", true, "2R",
       {"position " + kTwelve + "7;12"}},
      {"one byte past the limit", "\x1b[0" + kTwelve + "7;1", true, "2R", {"byte 50", "byte 82"}},
      {"R typed after the rest", "\x1b[7", true, ";3RR", {"position 7;3", "byte 82"}},
      {"no reply start: a report is dropped", "\x1b[<0;1", true, "0Mn",
       {"byte 48", "byte 77", "byte 110"}},
  };
  // clang-format on
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    InputParser parser;
    parser.awaitReply();
    // The wait for the reply alone runs out first: keys are awaited.
    if (test.keyAwaited) {
      // No sequence is in progress yet, so this wait makes no event; it only moves the reply from
      // kAlone to kLate. That changes what a lone Escape means at the next wait: kept as a reply's
      // start before, a key after.
      EXPECT_FALSE(parser.waitRanOut());
    }
    Events events;
    // The bytes before the wait must leave their sequence unfinished, or there would be nothing
    // for the wait to decide.
    for (const char byte : test.before) EXPECT_FALSE(parser.feed(byte));
    if (auto event = parser.waitRanOut()) events.push_back(describe(*event));
    // True of a kept start as well as of a dropped one: a kept start does not count as a sequence,
    // so the reader is not held to the short wait between bytes.
    EXPECT_FALSE(parser.inSequence());
    for (const char byte : test.after) {
      if (auto event = parser.feed(byte)) events.push_back(describe(*event));
    }
    EXPECT_EQ(events, test.events);
  }
}

// The parser is looked at in the middle of a sequence, with no wait run out. A position report
// stays possible only while the parameters are digits with at most one ';' after at least one
// digit, so "\x1b[;" is already ruled out, as are a second ';', a marker and an intermediate byte.
TEST(InputGrammar, TellsWhatMayStillBecomeAPositionReport) {
  struct Case {
    std::string bytes;
    bool may;
    // Counts the introducer too: ESC, [ and 16 parameter bytes make 18. The 19th byte still counts
    // although it rules a position report out, because the control sequence itself goes on.
    std::size_t pending;
  };
  const Case cases[] = {
      {"", false, 0},
      {"\x1b", true, 1},
      {"\x1b[", true, 2},
      {"\x1b[12;", true, 5},
      {"\x1b[" + kTwelve + "7;12", true, 18},
      {"\x1b[0" + kTwelve + "7;12", false, 19},
      {"\x1b[;", false, 3},
      {"\x1b[1;2;", false, 6},
      {"\x1b[?", false, 3},
      {"\x1b[1 ", false, 4},
      {"\x1b]", false, 2},
      {"\x1bO", false, 2},
      {"\x1b[M", false, 3},
  };
  for (const Case& test : cases) {
    InputParser parser;
    for (const char byte : test.bytes) parser.feed(byte);
    EXPECT_EQ(parser.mayBecomePositionReport(), test.may) << test.bytes.substr(1);
    EXPECT_EQ(parser.pendingBytes(), test.pending) << test.bytes.substr(1);
    EXPECT_EQ(parser.inSequence(), !test.bytes.empty()) << test.bytes.substr(1);
  }
}

TEST(InputGrammar, ReportedPosition) {
  // The report names the row first, CursorPosition the column first, so "7;12" becomes {12, 7}.
  // The outer parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(reportedPosition("7;12"), (CursorPosition{12, 7}));
  // 255 is the largest side accepted, and 256 is refused below; each side is stored in a
  // std::uint8_t, which could not hold it.
  EXPECT_EQ(reportedPosition("255;1"), (CursorPosition{1, 255}));
  EXPECT_EQ(reportedPosition(kTwelve + "7;12"), (CursorPosition{12, 7}));
  // Both sides are tried at 0 and at 256, so that neither check can stand in for the other. The
  // eleven-digit row fits the 16-byte limit and has the right form, so it is refused for its
  // value; "7" and the empty string are refused for their form.
  for (const char* parameters : {"0;5", "5;0", "256;1", "1;256", "99999999999;1", "7", ""}) {
    EXPECT_FALSE(reportedPosition(parameters)) << parameters;
  }
}

}  // namespace
}  // namespace quorle

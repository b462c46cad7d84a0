// A name from outside (a path, a switch) that holds C1 control codes: on a
// terminal it is shown, never executed, by the locale's character set; to a
// file or pipe it stays exactly as typed.
#include <clocale>
#include <gtest/gtest.h>
#include <langinfo.h>

#include <string>
#include <vector>

#include "testing/console_texts.h"
#include "testing/terminal_input.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

/// OSC 2 (set the window title) in its 8-bit form, then U+009D (the same
/// code as a UTF-8 character), U+00E9, which stays, and U+202E (the
/// right-to-left override, which would show the rest of a name backwards).
const std::string kSwitch =
    "-\x9d"
    "2;T\x9c\xc2\x9d\xc3\xa9\xe2\x80\xae";
const std::string kPath =
    "missing/x\x9d"
    "2;T\x9c\xc2\x9d\xc3\xa9\xe2\x80\xae.ans";

struct Locale {
  const char* name;
  std::string shownSwitch, shownPath;
};
const Locale kEightBit{"C", "-?2;T?\xc2?\xc3\xa9\xe2?\xae",
                       "missing/x?2;T?\xc2?\xc3\xa9\xe2?\xae.ans"};
const Locale kUtf8{"C.UTF-8", "-?2;T??\xc3\xa9?", "missing/x?2;T??\xc3\xa9?.ans"};

/// The tool with only `locale` in its environment's locale variables.
std::vector<std::string> inLocale(const Locale& locale) {
  std::vector<std::string> command = {"env", "-u",       "LC_ALL",
                                      "-u",  "LC_CTYPE", std::string("LANG=") + locale.name};
  for (const std::string& word : toolCommand()) command.push_back(word);
  return command;
}

/// True when the C library here can load the locale (an emulated machine's
/// library may lack it; the tool then treats it as eight-bit as well).
bool loadable(const Locale& locale) {
  const locale_t loaded = newlocale(LC_CTYPE_MASK, locale.name, locale_t{});
  if (loaded == locale_t{}) return false;
  freelocale(loaded);
  return true;
}

/// A folder with an input file, for the runs below.
struct NamesTest : ::testing::Test {
  NamesTest() { dir.write("in.ans", "art\r\n"); }
  TempDir dir;
};

TEST_F(NamesTest, OnATerminalControlCodesShowAsQuestionMarksByTheLocalesCharset) {
  std::string notLoadable;
  for (const Locale& locale : {kEightBit, kUtf8}) {
    if (!loadable(locale)) {
      notLoadable = locale.name;
      continue;
    }
    SCOPED_TRACE(locale.name);
    const PtyResult refused =
        runCommandUnderPty(inLocale(locale), {.arguments = {"in.ans", "out.ans", kSwitch},
                                              .script = {kCursorReply},
                                              .workingDirectory = dir.path()});
    EXPECT_NE(refused.output.find(texts::unknownSwitch(locale.shownSwitch)), std::string::npos)
        << ::testing::PrintToString(refused.output);
    // The report goes to standard error, here the terminal too.
    const PtyResult reported =
        runCommandUnderPty(inLocale(locale), {.arguments = {"in.ans", kPath, "-lf"},
                                              .script = {kCursorReply},
                                              .workingDirectory = dir.path(),
                                              .error = PtyStream::terminal});
    EXPECT_EQ(reported.exitStatus, 217);
    EXPECT_NE(reported.output.find("\"" + locale.shownPath + "\""), std::string::npos)
        << ::testing::PrintToString(reported.output);
    for (const PtyResult* result : {&refused, &reported}) {
      EXPECT_EQ(result->output.find_first_of("\x9b\x9c\x9d"), std::string::npos);
    }
  }
  if (!notLoadable.empty()) {
    GTEST_SKIP() << "the C library here cannot load the locale " << notLoadable;
  }
}

// Ä, ß and € hold bytes 0x80 to 0x9F in UTF-8. A UTF-8 locale shows them
// whole, known by its name when the C library cannot load it (a static
// build); any other locale masks those bytes as C1 codes.
TEST_F(NamesTest, AccentedNamesShowWholeInAUtf8LocaleByItsName) {
  const std::string path = "/nonexistent/\xc3\x84rger-\xc3\xbc-\xe2\x82\xac.ans";
  const std::string maskedPath = "/nonexistent/\xc3?rger-\xc3\xbc-\xe2?\xac.ans";
  const std::string name =
      "Gr\xc3\xb6\xc3\x9f"
      "e-\xe2\x82\xac";
  const std::string maskedName = "Gr\xc3\xb6\xc3?e-\xe2?\xac";
  struct Case {
    std::vector<std::string> variables;
    bool whole;
  };
  const Case cases[] = {
      {{"LANG=C.UTF-8"}, true},
      {{"LANG=xx_YY.utf8"}, true},
      {{"LC_ALL=C.UTF-8", "LANG=C"}, true},
      {{"LC_CTYPE=C", "LANG=C.UTF-8"}, false},
      {{"LC_ALL=", "LC_CTYPE=C.UTF-8", "LANG=C"}, true},
      {{"LANG=C"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.variables));
    std::vector<std::string> command = {"env", "-u", "LC_ALL", "-u", "LC_CTYPE", "-u", "LANG"};
    command.insert(command.end(), c.variables.begin(), c.variables.end());
    for (const std::string& word : toolCommand()) command.push_back(word);
    const PtyResult refused = runCommandUnderPty(command, {.arguments = {"in.ans", "out.ans", name},
                                                           .script = {kCursorReply},
                                                           .workingDirectory = dir.path()});
    EXPECT_NE(refused.output.find(texts::unknownSwitch(c.whole ? name : maskedName)),
              std::string::npos)
        << ::testing::PrintToString(refused.output);
    const PtyResult reported = runCommandUnderPty(command, {.arguments = {"in.ans", path, "-lf"},
                                                            .script = {kCursorReply},
                                                            .workingDirectory = dir.path(),
                                                            .error = PtyStream::terminal});
    EXPECT_NE(reported.output.find("\"" + (c.whole ? path : maskedPath) + "\""), std::string::npos)
        << ::testing::PrintToString(reported.output);
  }
}

// A CR or LF in a switch would return the cursor or break the line, so that
// the rest of the switch overwrites the message: on a terminal both show as
// '?' like every control byte.
TEST_F(NamesTest, LineControlsInASwitchShowAsQuestionMarks) {
  for (const std::string_view control : {"\r", "\n", "\r\n"}) {
    const std::string typed = "-xA" + std::string(control) + "SPOOF";
    const PtyResult refused = runToolUnderPty({.arguments = {"in.ans", "out.ans", typed},
                                               .script = {kCursorReply},
                                               .workingDirectory = dir.path()});
    const std::string shown = "-xA" + std::string(control.size(), '?') + "SPOOF";
    EXPECT_NE(refused.output.find(texts::unknownSwitch(shown)), std::string::npos)
        << ::testing::PrintToString(refused.output);
  }
}

TEST_F(NamesTest, RedirectedTheNameStaysAsTyped) {
  for (const Locale& locale : {kEightBit, kUtf8}) {
    SCOPED_TRACE(locale.name);
    const ProcessResult refused =
        runCommand(inLocale(locale),
                   {.arguments = {"in.ans", "out.ans", kSwitch}, .workingDirectory = dir.path()});
    EXPECT_NE(refused.standardOutput.find(texts::unknownSwitch(kSwitch)), std::string::npos)
        << ::testing::PrintToString(refused.standardOutput);
    const ProcessResult reported = runCommand(
        inLocale(locale), {.arguments = {"in.ans", kPath, "-lf"}, .workingDirectory = dir.path()});
    EXPECT_NE(reported.standardError.find("\"" + kPath + "\""), std::string::npos)
        << ::testing::PrintToString(reported.standardError);
  }
}

}  // namespace
}  // namespace quorle::testing

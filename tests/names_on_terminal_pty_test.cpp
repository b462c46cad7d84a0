// A name from outside (a path, a switch) that holds C1 control codes: on a
// terminal it is shown, never executed, by the locale's character set; to a
// file or pipe it stays exactly as typed.
#include <clocale>
#include <gtest/gtest.h>
#include <langinfo.h>

#include <string>
#include <vector>

#include "testing/console_texts.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

const PtyStep kCursorReply{"\x1b[6n", "\x1b[5;1R"};

/// OSC 2 (set the window title) in its 8-bit form, then U+009D (the same
/// code as a UTF-8 character) and U+00E9, which stays.
const std::string kSwitch =
    "-\x9d"
    "2;T\x9c\xc2\x9d\xc3\xa9";
const std::string kPath =
    "missing/x\x9d"
    "2;T\x9c\xc2\x9d\xc3\xa9.ans";

struct Locale {
  const char* name;
  std::string shownSwitch, shownPath;
};
const Locale kEightBit{"C", "-?2;T?\xc2?\xc3\xa9", "missing/x?2;T?\xc2?\xc3\xa9.ans"};
const Locale kUtf8{"C.UTF-8", "-?2;T??\xc3\xa9", "missing/x?2;T??\xc3\xa9.ans"};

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

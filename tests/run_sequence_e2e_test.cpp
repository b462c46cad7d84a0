// The complete tool, run as a separate process: the order in which requests
// are judged, every message, the overwrite question, the exit status, the
// output file and an input that is never changed.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "testing/console_texts.h"
#include "testing/fixtures.h"
#include "testing/process_state.h"
#include "testing/report_check.h"
#include "testing/run_cases.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

/// What a redirected console shows for a conversion that made one progress
/// update per listed input position, for an input of `size` bytes.
std::string progressLines(std::int64_t size, const std::vector<std::int64_t>& positions) {
  return progressText(percentsAt(size, positions));
}

// The rows that the run also meets in process (cli/run_sequence_test.cpp),
// here through the built tool on disk.
class RunSequenceTable : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunSequenceTable, PrintsJudgesAndConverts) {
  const RunCase& c = GetParam();
  TempDir dir;
  if (c.input) dir.write("in.ans", *c.input);
  std::vector<std::string> arguments = {"in.ans", "out.ans"};
  arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());

  const ProcessResult result = runTool({.arguments = arguments, .workingDirectory = dir.path()});

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(result.standardOutput, c.console);
  if (c.input) {
    EXPECT_EQ(dir.read("in.ans"), *c.input) << "the input was changed";
  }
  ASSERT_EQ(dir.exists("out.ans"), c.output.has_value());
  if (c.output) {
    EXPECT_EQ(dir.read("out.ans"), *c.output);
  }
}

INSTANTIATE_TEST_SUITE_P(Refusals, RunSequenceTable, ::testing::ValuesIn(refusalCases()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Conversions, RunSequenceTable, ::testing::ValuesIn(conversionCases()),
                         [](const auto& info) { return info.param.name; });

TEST(RunSequence, StopsAfterTheLineLimitWithoutUpdatingForTheLastLineEnd) {
  TempDir dir;
  std::string input;
  for (int line = 1; line <= 30; ++line) input += "line " + std::to_string(line) + "\r\n";
  dir.write("in.ans", input);
  const ProcessResult result =
      runTool({.arguments = {"in.ans", "out.ans", "-lf", "-25"}, .workingDirectory = dir.path()});
  std::string expected;
  for (int line = 1; line <= 25; ++line) expected += "line " + std::to_string(line) + "\n";
  EXPECT_EQ(dir.read("out.ans"), expected);
  EXPECT_EQ(result.exitStatus, 0);
  // 24 complete lines and line 25's text; its CR LF ends the copy.
  std::vector<std::int64_t> positions;
  std::int64_t position = 0;
  for (int line = 1; line <= 25; ++line) {
    const std::string text = "line " + std::to_string(line);
    for (std::size_t i = 0; i < text.size(); ++i) positions.push_back(++position);
    position += 2;
    if (line < 25) positions.push_back(position);
  }
  std::string console = "\n";  // the run's empty line
  console += progressLines(std::ssize(input), positions);
  EXPECT_EQ(result.standardOutput, console);
}

// A device is an input as a file is: /dev/null reads as an empty file, so
// adding a code gives the code alone.
TEST(RunSequence, DeviceIsAnInput) {
  TempDir dir;
  const ProcessResult result =
      runTool({.arguments = {"/dev/null", "out.ans", "-cl"}, .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  std::string console = "\n";  // the run's empty line
  console += progressText({});
  EXPECT_EQ(result.standardOutput, console);
  EXPECT_EQ(dir.read("out.ans"), "|CL");
}

struct OverwriteCase {
  std::string name;
  std::optional<std::string> answer;  // nothing: standard input is /dev/null
  bool overwrites;
};

void PrintTo(const OverwriteCase& c, std::ostream* out) { *out << c.name; }

class OverwriteQuestion : public ::testing::TestWithParam<OverwriteCase> {};

TEST_P(OverwriteQuestion, OnlyNRefuses) {
  const OverwriteCase& c = GetParam();
  TempDir dir;
  dir.write("in.ans", "ab");
  dir.write("out.ans", "old");
  const ProcessResult result =
      runTool({.arguments = {"in.ans", "out.ans", "-25"},
               .input = c.answer ? StandardStream::pipe(*c.answer) : StandardStream::null(),
               .workingDirectory = dir.path()});
  const std::string question = texts::questionAfterEmptyLine();
  EXPECT_EQ(result.exitStatus, 0);
  if (c.overwrites) {
    EXPECT_EQ(result.standardOutput, question + progressLines(2, {1, 2}));
    EXPECT_EQ(dir.read("out.ans"), "ab");
  } else {
    EXPECT_EQ(result.standardOutput, question + std::string(texts::kAborting) + "\n\n");
    EXPECT_EQ(dir.read("out.ans"), "old");
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Answers, OverwriteQuestion,
                         ::testing::Values(OverwriteCase{"LowerN", "n", false},
                                           OverwriteCase{"UpperN", "N\n", false},
                                           OverwriteCase{"Yes", "y", true},
                                           OverwriteCase{"Enter", "\r", true},
                                           OverwriteCase{"Escape", "\x1b", true},
                                           OverwriteCase{"Interrupt", "\x03", false},
                                           OverwriteCase{"InterruptLine", "\x03\n", false},
                                           OverwriteCase{"Quit", "\x1c", false},
                                           OverwriteCase{"Suspend", "\x1a", false},
                                           OverwriteCase{"EndOfFileByte", "\x04", false},
                                           OverwriteCase{"ReportThenY", "\x1b[<64;1;1My", true},
                                           OverwriteCase{"ReportThenN", "\x1b[<64;1;1Mn", false},
                                           OverwriteCase{"CursorKey", "\x1b[A", true},
                                           OverwriteCase{"EndOfInput", "", true},
                                           OverwriteCase{"DevNull", std::nullopt, true}),
                         [](const auto& info) { return info.param.name; });
// clang-format on

TEST(RunSequence, NonBlockingStandardInputIsWaitedOnAtTheQuestion) {
  // "No byte yet" (EAGAIN) is neither an answer nor a failure: the key typed
  // once the tool waits at the question answers, n as well as y.
  for (const char key : {'n', 'y'}) {
    TempDir dir;
    dir.write("in.ans", "ab");
    dir.write("out.ans", "old");
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);
    ASSERT_EQ(fcntl(readEnd.get(), F_SETFL, fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK), 0);
    const ProcessResult result =
        runTool({.arguments = {"in.ans", "out.ans", "-25"},
                 .input = StandardStream::given(readEnd),
                 .workingDirectory = dir.path(),
                 .question = Question{.prompt = texts::questionAfterEmptyLine(), .atPrompt = [&] {
                                        // The key comes once the tool waits for it.
                                        EXPECT_TRUE(waitUntilAsleepIn(dir.path()));
                                        ASSERT_EQ(write(writeEnd.get(), &key, 1), 1);
                                        writeEnd.close();
                                      }}});
    EXPECT_EQ(result.exitStatus, 0);
    const std::string question = texts::questionAfterEmptyLine();
    if (key == 'n') {
      EXPECT_EQ(result.standardOutput, question + std::string(texts::kAborting) + "\n\n");
      EXPECT_EQ(dir.read("out.ans"), "old");
    } else {
      EXPECT_EQ(result.standardOutput, question + progressLines(2, {1, 2}));
      EXPECT_EQ(dir.read("out.ans"), "ab");
    }
  }
}

TEST(RunSequence, InputThatCannotBeOpenedIsReported) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  for (const std::string input : {"folder", "fifo"}) {
    const ProcessResult result =
        runTool({.arguments = {input, "out.ans", "-25"}, .workingDirectory = dir.path()});
    EXPECT_EQ(result.exitStatus, 217) << input;
    EXPECT_EQ(result.standardOutput, "");
    expectReport(result.standardError, "EFOpenError: Unable to open file \"" + input + "\"");
    EXPECT_FALSE(dir.exists("out.ans"));
  }
}

TEST(RunSequence, MissingInputsAreRefused) {
  TempDir dir;
  ASSERT_EQ(symlink("nowhere", dir.file("dangling").c_str()), 0);
  for (const std::string input : {"", "missing.ans", "dangling"}) {
    const ProcessResult result =
        runTool({.arguments = {input, "out.ans", "-lf"}, .workingDirectory = dir.path()});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, std::string(texts::kSourceMissing) + "\n") << input;
    EXPECT_FALSE(dir.exists("out.ans"));
  }
}

// The input is only ever read: a file its user may not write converts like
// any other, and stays as it was.
TEST(RunSequence, InputWithoutWritePermissionIsConverted) {
  TempDir dir;
  dir.write("in.ans", "a\r\n");
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.file("in.ans").c_str(), 0444), 0);
  std::vector<std::string> prefix;
  if (geteuid() == 0) {
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is needed to drop root";
    prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  const ProcessResult result = runTool({.arguments = {"in.ans", "out.ans", "-lf"},
                                        .workingDirectory = dir.path(),
                                        .prefix = prefix});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(dir.read("out.ans"), "a\n");
  EXPECT_EQ(dir.read("in.ans"), "a\r\n");
}

// Art on a read-only mount (a CD image, a read-only share) converts even for
// root, whom no permission bit stops: the tool runs in its own mount
// namespace in which the input's folder is bound read-only.
TEST(RunSequence, InputOnAReadOnlyMountIsConverted) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("ro").c_str(), 0755), 0);
  dir.write("ro/in.ans", "|CLa\r\n");
  constexpr int kCannotMount = 77;
  const std::vector<std::string> prefix = {
      "unshare",
      "--mount",
      "--propagation",
      "private",
      "sh",
      "-c",
      R"(mount --bind ro ro && mount -o remount,bind,ro ro || exit 77; exec "$0" "$@")"};
  const ProcessResult result = runTool({.arguments = {"ro/in.ans", "out.ans", "--cl", "-lf"},
                                        .workingDirectory = dir.path(),
                                        .prefix = prefix});
  if (result.exitStatus == kCannotMount || result.standardError.starts_with("unshare:"))
    GTEST_SKIP() << "cannot make a read-only mount here: " << result.standardError;
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(dir.read("out.ans"), "a\n");
  EXPECT_EQ(dir.read("ro/in.ans"), "|CLa\r\n");
}

// Standard output redirected to the file that /dev/stdout names as the
// output: console text and art would mix in one file through two
// descriptors. The open-failure report comes before anything is emptied
// or written, so the file holds the console text only.
TEST(RunSequence, OutputThatIsTheConsoleFileIsReported) {
  TempDir dir;
  dir.write("in.ans", "|CLhello\r\n");
  const FileDescriptor console(
      open(dir.file("out.ans").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
  ASSERT_TRUE(console.valid());
  const ProcessResult result = runTool({.arguments = {"in.ans", "/dev/stdout", "-po"},
                                        .input = StandardStream::pipe("y"),
                                        .output = StandardStream::given(console),
                                        .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 217);
  expectReport(result.standardError, "EFOpenError: Unable to open file \"/dev/stdout\"");
  std::string consoleText = "\n";
  consoleText += texts::kOverwriteQuestion;
  consoleText += '\n';
  EXPECT_EQ(dir.read("out.ans"), consoleText);
}

// `quorle in.ans ... >> in.ans` and `2>> in.ans`: the input is the file the
// console or the report would be appended to. The run ends before any text
// lands there, with the report where it does not land in the input, and
// the input stays as it was, SAUCE record last.
TEST(RunSequence, InputThatIsTheConsoleFileIsReportedAndKept) {
  const std::string input = "|CLhello\r\n" + sauceRecord();
  const std::string report = "EFOpenError: Unable to open file \"in.ans\"";
  struct Case {
    std::string name;
    std::vector<std::string> switches;
    bool outputAppends, errorAppends;
  };
  const Case cases[] = {
      {"standard output, a conversion", {"-lf", "--sauce"}, true, false},
      {"standard output, a refusal that would print first", {"-sauce", "--sauce"}, true, false},
      {"standard output, an unknown switch", {"-x"}, true, false},
      {"standard error", {"-lf", "--sauce"}, false, true},
      {"both", {"-lf"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("in.ans", input);
    const FileDescriptor appending(open(dir.file("in.ans").c_str(), O_WRONLY | O_APPEND));
    ASSERT_TRUE(appending.valid());
    std::vector<std::string> arguments = {"in.ans", "out.ans"};
    arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
    const ProcessResult result = runTool(
        {.arguments = arguments,
         .output = c.outputAppends ? StandardStream::given(appending) : StandardStream::pipe(),
         .error = c.errorAppends ? StandardStream::given(appending) : StandardStream::pipe(),
         .workingDirectory = dir.path()});
    EXPECT_EQ(result.exitStatus, 217);
    if (c.errorAppends) {
      EXPECT_EQ(result.standardOutput, "");
    } else {
      expectReport(result.standardError, report);
    }
    EXPECT_EQ(dir.read("in.ans"), input);
    EXPECT_FALSE(dir.exists("out.ans"));
  }
}

TEST(RunSequence, OutputThatCannotBeCreatedIsReported) {
  TempDir dir;
  dir.write("in.ans", "a\r\n");
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  // An empty path does not exist: no question, then the report.
  ProcessResult result =
      runTool({.arguments = {"in.ans", "", "-lf"}, .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 217);
  EXPECT_EQ(result.standardOutput, "\n");
  expectReport(result.standardError, "EFOpenError: Unable to open file \"\"");
  // A directory exists: the question comes first.
  result = runTool({.arguments = {"in.ans", "folder", "-lf"},
                    .input = StandardStream::pipe("y"),
                    .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 217);
  EXPECT_EQ(result.standardOutput, texts::questionAfterEmptyLine());
  expectReport(result.standardError, "EFOpenError: Unable to open file \"folder\"");
  EXPECT_EQ(dir.read("in.ans"), "a\r\n");
}

TEST(RunSequence, FullDiskIsReportedNotHidden) {
  TempDir dir;
  dir.write("in.ans", std::string(100000, 'x'));
  const ProcessResult result = runTool({.arguments = {"in.ans", "/dev/full", "-25"},
                                        .input = StandardStream::pipe("y"),
                                        .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 217);
  EXPECT_EQ(result.standardOutput.rfind(texts::questionAfterEmptyLine(), 0), 0u);
  expectReport(result.standardError, "EWriteError: Unable to write file \"/dev/full\"");
}

TEST(RunSequence, SameFileIsRefusedThroughAnyLink) {
  TempDir dir;
  const std::string input = "|CLart\r\n";
  dir.write("in.ans", input);
  ASSERT_EQ(symlink("in.ans", dir.file("soft.ans").c_str()), 0);
  ASSERT_EQ(link(dir.file("in.ans").c_str(), dir.file("hard.ans").c_str()), 0);
  for (const std::string output : {"in.ans", "./in.ans", "soft.ans", "hard.ans"}) {
    const ProcessResult result = runTool({.arguments = {"in.ans", output, "--cl", "-lf"},
                                          .input = StandardStream::pipe("y"),
                                          .workingDirectory = dir.path()});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, std::string(texts::kSameFile) + "\n\n") << output;
    EXPECT_EQ(dir.read("in.ans"), input);
  }
}

// Another process replaces the output by a link to the input while the
// question waits: the file actually opened is judged, not the path.
TEST(RunSequence, LinkToTheInputSwappedInAtTheQuestionIsRefused) {
  TempDir dir;
  const std::string input = "a\r\nb\r\n";
  dir.write("in.ans", input);
  dir.write("out.ans", "old");
  const std::string question(texts::kOverwriteQuestion);
  bool swapped = false;
  const ProcessResult result =
      runTool({.arguments = {"in.ans", "out.ans", "-lf"},
               .input = StandardStream::pipe(),
               .workingDirectory = dir.path(),
               .question = Question{.prompt = question, .answer = "y", .atPrompt = [&] {
                                      swapped = std::remove(dir.file("out.ans").c_str()) == 0 &&
                                                symlink("in.ans", dir.file("out.ans").c_str()) == 0;
                                    }}});
  ASSERT_TRUE(swapped);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(result.standardOutput, "\n" + question + "\n" + std::string(texts::kSameFile) + "\n\n");
  EXPECT_EQ(dir.read("in.ans"), input);
}

TEST(RunSequence, ClosedStandardStreamsNeverReceiveFiles) {
  TempDir dir;
  const std::string input = "a\r\nb\r\n";
  dir.write("in.ans", input);
  const ProcessResult result = runTool({.arguments = {"in.ans", "out.ans", "-lf"},
                                        .input = StandardStream::closed(),
                                        .output = StandardStream::closed(),
                                        .error = StandardStream::closed(),
                                        .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(dir.read("in.ans"), input);
  EXPECT_EQ(dir.read("out.ans"), "a\nb\n");
}

TEST(RunSequence, ConvertsCompletelyWhenTheConsoleReaderGoesAway) {
  TempDir dir;
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "0123456789\r\n";
  dir.write("in.ans", input);
  // The reader takes one byte and leaves; the tool keeps writing progress.
  const ProcessResult result =
      runTool({.arguments = {"in.ans", "out.ans", "-lf"},
               .workingDirectory = dir.path(),
               .prefix = {"/bin/bash", "-c", "\"$@\" | head -c 1 >/dev/null; exit ${PIPESTATUS[0]}",
                          "bash"}});
  EXPECT_EQ(result.exitStatus, 0);
  std::string expected;
  for (int i = 0; i < 20000; ++i) expected += "0123456789\n";
  EXPECT_EQ(dir.read("out.ans"), expected);
}

}  // namespace
}  // namespace quorle::testing

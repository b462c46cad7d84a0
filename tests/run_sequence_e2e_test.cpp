// The complete tool, run as a separate process: the order in which requests
// are judged, every message, the overwrite question, the exit status, the
// output file and an input that is never changed.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "testing/fixtures.h"
#include "testing/report_check.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

const std::string kSauceRecord = sauceRecord();

/// What a redirected console shows for a conversion that made one progress
/// update per listed input position, for an input of `size` bytes.
std::string progressLines(std::int64_t size, const std::vector<std::int64_t>& positions) {
  std::string text = "Progress: ...";
  for (std::int64_t position : positions) {
    const std::string percent = std::to_string(position * 100 / size);
    text += std::string(3 - percent.size(), ' ') + percent + "%";
  }
  return text + "\n\n";
}

/// Positions 1..count: one update per input byte.
std::vector<std::int64_t> everyByte(std::int64_t count) {
  std::vector<std::int64_t> positions;
  for (std::int64_t p = 1; p <= count; ++p) positions.push_back(p);
  return positions;
}

struct RunCase {
  std::string name;
  std::string input;  // bytes of in.ans; "<none>" leaves it missing
  std::vector<std::string> switches;
  std::string expectedStandardOutput;
  std::optional<std::string> expectedOutput;  // nothing: out.ans must not exist
};

const std::string kNone = "<none>";

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class RunSequenceTable : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunSequenceTable, PrintsJudgesAndConverts) {
  const RunCase& c = GetParam();
  TempDir dir;
  if (c.input != kNone) dir.write("in.ans", c.input);
  std::vector<std::string> arguments = {"in.ans", "out.ans"};
  arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());

  const ProcessResult result = runTool({.arguments = arguments, .workingDirectory = dir.path()});

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(result.standardOutput, c.expectedStandardOutput);
  if (c.input != kNone) {
    EXPECT_EQ(dir.read("in.ans"), c.input) << "the input was changed";
  }
  ASSERT_EQ(dir.exists("out.ans"), c.expectedOutput.has_value());
  if (c.expectedOutput) {
    EXPECT_EQ(dir.read("out.ans"), *c.expectedOutput);
  }
}

const std::string kCodes = "|CL|POart\r\n";
const std::string kText = "a\r\nb\r\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Refusals, RunSequenceTable,
    ::testing::Values(
        RunCase{"SauceConflictBeforeExistence", kNone, {"-sauce", "--sauce"},
                "You can't add and remove SAUCE data... choose what you want :p\n", {}},
        RunCase{"ExistenceBeforeCodeConflict", kNone, {"-cl", "--cl"},
                "Source file, doesn't exist. Aborting...\n", {}},
        RunCase{"ClearScreenConflict", kText, {"-CL", "--cl"},
                "You can't add and remove CL code... choose what you want :p\n", {}},
        RunCase{"NoPauseConflict", kText, {"--po", "-po"},
                "You can't add and remove PO code... choose what you want :p\n", {}},
        RunCase{"NoSauceRecord", kText, {"--sauce"},
                "File contains no SAUCE data. Aborting...\n\n", {}},
        RunCase{"LowerCaseSauceIsNoRecord", "x" + std::string("sauce") + std::string(123, ' '),
                {"--sauce"}, "File contains no SAUCE data. Aborting...\n\n", {}},
        RunCase{"CarriageReturnOnlyInsideTheRecord",
                "a\nb\n" + kSauceRecord.substr(0, 100) + "\r" + kSauceRecord.substr(101),
                {"-crlf"}, "The file all ready contains CRs. Aborting...\n\n", {}},
        RunCase{"AlreadyUnix", "a\nb\n", {"-lf"},
                "The file all ready is in LF/Unix format. Aborting...\n\n", {}},
        RunCase{"NoCodesReportsClearScreenFirst", kText, {"--cl", "--po"},
                "The file doesn'contain any CL code. Aborting...\n\n", {}},
        RunCase{"NoNoPauseCode", "|clart", {"--po"},
                "The file doesn'contain any PO code. Aborting...\n\n", {}},
        RunCase{"NoPauseCodeReportedBeforeClearScreen", kCodes, {"-cl", "-po"},
                "The file all ready contains a PO code. Aborting...\n\n", {}},
        RunCase{"ClearScreenCodeInAnyCase", "|cLart", {"-cl"},
                "The file all ready contains a CL code. Aborting...\n\n", {}},
        RunCase{"ConflictJudgedAfterEverySwitchIsRead", "1\n2\n",
                {"-24", "--Sauce", "-23", "-sauce", "-lf"},
                "You can't add and remove SAUCE data... choose what you want :p\n", {}}),
    [](const auto& info) { return info.param.name; });
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Conversions, RunSequenceTable,
    ::testing::Values(
        RunCase{"AddSauceOnlyCopies", "abc", {"-sauce"},
                "Writing SAUCE data is not implemented yet. Proceeding anyway...\n\n" +
                    progressLines(3, everyByte(3)),
                "abc"},
        RunCase{"ClearScreenOnEmptyInput", "", {"-cl"}, "\nProgress: ...\n\n", "|CL"},
        RunCase{"BothPrefixes", "abc", {"-po", "-cl"}, "\n" + progressLines(3, everyByte(3)),
                "|CL|POabc"},
        RunCase{"RemoveBothCodesAndConvert", kCodes, {"--cl", "--po", "-lf"},
                "\n" + progressLines(11, {7, 8, 9, 11}), "art\n"},
        RunCase{"CrLfFromUnix", "a\nb\n", {"-crlf"}, "\n" + progressLines(4, everyByte(4)),
                "a\r\nb\r\n"},
        RunCase{"SauceLeftBehind", "ab" + kSauceRecord, {"--sauce"},
                "\n" + progressLines(130, {1, 2}), "ab"}),
    [](const auto& info) { return info.param.name; });
// clang-format on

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
  EXPECT_EQ(result.standardOutput, "\n" + progressLines(std::ssize(input), positions));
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
  const ProcessResult result = runTool({.arguments = {"in.ans", "out.ans", "-25"},
                                        .standardInput = c.answer,
                                        .workingDirectory = dir.path()});
  const std::string question = "\nFile all ready exists. Overwrite? (y/n): \n";
  EXPECT_EQ(result.exitStatus, 0);
  if (c.overwrites) {
    EXPECT_EQ(result.standardOutput, question + progressLines(2, {1, 2}));
    EXPECT_EQ(dir.read("out.ans"), "ab");
  } else {
    EXPECT_EQ(result.standardOutput, question + "Aborting...\n\n");
    EXPECT_EQ(dir.read("out.ans"), "old");
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, OverwriteQuestion,
                         ::testing::Values(OverwriteCase{"LowerN", "n", false},
                                           OverwriteCase{"UpperN", "N\n", false},
                                           OverwriteCase{"Yes", "y", true},
                                           OverwriteCase{"Enter", "\r", true},
                                           OverwriteCase{"Escape", "\x1b", true},
                                           OverwriteCase{"Interrupt", "\x03", false},
                                           OverwriteCase{"InterruptLine", "\x03\n", false},
                                           OverwriteCase{"CursorKey", "\x1b[A", true},
                                           OverwriteCase{"EndOfInput", "", true},
                                           OverwriteCase{"DevNull", std::nullopt, true}),
                         [](const auto& info) { return info.param.name; });

TEST(RunSequence, NonBlockingStandardInputIsWaitedOnAtTheQuestion) {
  // "No byte yet" is no answer: the n typed once the question shows is.
  TempDir dir;
  dir.write("in.ans", "ab");
  dir.write("out.ans", "old");
  const ProcessResult result = runTool({.arguments = {"in.ans", "out.ans", "-25"},
                                        .workingDirectory = dir.path(),
                                        .nonBlockingStandardInput = true,
                                        .prompt = "Overwrite? (y/n): \n",
                                        .answer = "n"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "\nFile all ready exists. Overwrite? (y/n): \nAborting...\n\n");
  EXPECT_EQ(dir.read("out.ans"), "old");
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
    EXPECT_EQ(result.standardOutput, "Source file, doesn't exist. Aborting...\n") << input;
    EXPECT_FALSE(dir.exists("out.ans"));
  }
}

TEST(RunSequence, InputWithoutWritePermissionIsReported) {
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
  EXPECT_EQ(result.exitStatus, 217);
  expectReport(result.standardError, "EFOpenError: Unable to open file \"in.ans\"");
  EXPECT_FALSE(dir.exists("out.ans"));
  EXPECT_EQ(dir.read("in.ans"), "a\r\n");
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
                    .standardInput = "y",
                    .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 217);
  EXPECT_EQ(result.standardOutput, "\nFile all ready exists. Overwrite? (y/n): \n");
  expectReport(result.standardError, "EFOpenError: Unable to open file \"folder\"");
  EXPECT_EQ(dir.read("in.ans"), "a\r\n");
}

TEST(RunSequence, FullDiskIsReportedNotHidden) {
  TempDir dir;
  dir.write("in.ans", std::string(100000, 'x'));
  const ProcessResult result = runTool({.arguments = {"in.ans", "/dev/full", "-25"},
                                        .standardInput = "y",
                                        .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 217);
  EXPECT_EQ(result.standardOutput.rfind("\nFile all ready exists. Overwrite? (y/n): \n", 0), 0u);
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
                                          .standardInput = "y",
                                          .workingDirectory = dir.path()});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "Source and destination are the same file. Aborting...\n\n")
        << output;
    EXPECT_EQ(dir.read("in.ans"), input);
  }
}

TEST(RunSequence, ClosedStandardStreamsNeverReceiveFiles) {
  TempDir dir;
  const std::string input = "a\r\nb\r\n";
  dir.write("in.ans", input);
  const ProcessResult result = runTool({.arguments = {"in.ans", "out.ans", "-lf"},
                                        .workingDirectory = dir.path(),
                                        .closeStandardInput = true,
                                        .closeStandardOutput = true,
                                        .closeStandardError = true});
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

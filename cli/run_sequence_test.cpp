// The run's judging order, in process over an in-memory file system: for
// every pair of neighbouring checks a request that fails both, and the one
// that must speak first.
#include "cli/run_sequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/fixtures.h"
#include "testing/memory_file_system.h"
#include "testing/scripted_terminal.h"

namespace quorle {
namespace {

using testing::MemoryFileSystem;

const std::string kWithSauce = "text\n" + testing::sauceRecord();
const std::string kWithCodes = "|CL|POtext\r\n";

struct OrderCase {
  std::string name;
  std::vector<std::string> switches;
  std::function<void(MemoryFileSystem&)> files;
  /// The first line the run prints, or the failure report's message.
  std::string firstWords;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

struct Outcome {
  RunOutcome outcome;
  std::string console;
};

/// Runs the tool on "in.ans" and "out.ans"; the overwrite question, if it
/// comes, is answered with `answer`.
Outcome run(const std::vector<std::string>& switches, MemoryFileSystem& files,
            const std::string& answer = "n") {
  testing::ScriptedTerminal terminal;
  terminal.outputTerminal = false;
  terminal.inputTerminal = false;
  terminal.inputEnds = true;
  terminal.type(answer);
  std::vector<std::string> arguments = {"in.ans", "out.ans"};
  arguments.insert(arguments.end(), switches.begin(), switches.end());
  Outcome result;
  {
    ConsoleServices console(terminal);
    console.consoleStart();
    result.outcome = RunSequence(arguments, console, files);
  }
  result.console = terminal.output;
  return result;
}

class JudgingOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(JudgingOrder, FirstFailingCheckSpeaks) {
  const OrderCase& c = GetParam();
  MemoryFileSystem files;
  c.files(files);
  const std::optional<std::string> inputBefore = files.contents("in.ans");
  const Outcome result = run(c.switches, files);
  if (result.outcome.report) {
    EXPECT_EQ(result.outcome.exitStatus, kExitFailure);
    EXPECT_EQ(result.outcome.report->className + ": " + result.outcome.report->message,
              c.firstWords);
  } else {
    EXPECT_EQ(result.outcome.exitStatus, kExitDone);
    // Refusals print their line first; the run's empty line comes after all checks.
    const std::string console = result.console.substr(result.console[0] == '\n' ? 1 : 0);
    EXPECT_EQ(console.substr(0, console.find('\n')), c.firstWords) << result.console;
  }
  EXPECT_EQ(files.contents("in.ans"), inputBefore) << "the input was changed";
}

// Inputs for the rows. `input` puts a file at in.ans; `output` one at out.ans.
std::function<void(MemoryFileSystem&)> input(const std::string& bytes) {
  return [bytes](MemoryFileSystem& files) { files.addFile("in.ans", bytes); };
}
std::function<void(MemoryFileSystem&)> noFiles() {
  return [](MemoryFileSystem&) {};
}
std::function<void(MemoryFileSystem&)> unopenableInput(const std::string& bytes) {
  return [bytes](MemoryFileSystem& files) {
    files.addFile("in.ans", bytes);
    files.unopenable.insert("in.ans");
  };
}
std::function<void(MemoryFileSystem&)> outputIsInput(const std::string& bytes) {
  return [bytes](MemoryFileSystem& files) {
    files.addFile("in.ans", bytes);
    files.addLink("out.ans", "in.ans");
  };
}
std::function<void(MemoryFileSystem&)> uncreatableExistingOutput(const std::string& bytes) {
  return [bytes](MemoryFileSystem& files) {
    files.addFile("in.ans", bytes);
    files.addFile("out.ans", "old");
    files.uncreatable.insert("out.ans");
  };
}

const std::string kSauceBoth = "You can't add and remove SAUCE data... choose what you want :p";
const std::string kMissing = "Source file, doesn't exist. Aborting...";
const std::string kClBoth = "You can't add and remove CL code... choose what you want :p";
const std::string kPoBoth = "You can't add and remove PO code... choose what you want :p";
const std::string kOpenInput = "EFOpenError: Unable to open file \"in.ans\"";
const std::string kNoSauce = "File contains no SAUCE data. Aborting...";
const std::string kHasCr = "The file all ready contains CRs. Aborting...";
const std::string kIsLf = "The file all ready is in LF/Unix format. Aborting...";
const std::string kNotice = "Writing SAUCE data is not implemented yet. Proceeding anyway...";
const std::string kNoCl = "The file doesn'contain any CL code. Aborting...";
const std::string kNoPo = "The file doesn'contain any PO code. Aborting...";
const std::string kHasPo = "The file all ready contains a PO code. Aborting...";
const std::string kHasCl = "The file all ready contains a CL code. Aborting...";
const std::string kSame = "Source and destination are the same file. Aborting...";
const std::string kQuestion = "File all ready exists. Overwrite? (y/n): ";
const std::string kCreateOutput = "EFOpenError: Unable to open file \"out.ans\"";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    NeighbouringChecks, JudgingOrder,
    ::testing::Values(
        OrderCase{"SauceConflictBeforeMissingInput", {"-sauce", "--sauce"}, noFiles(), kSauceBoth},
        OrderCase{"MissingInputBeforeClConflict", {"-cl", "--cl"}, noFiles(), kMissing},
        OrderCase{"ClConflictBeforePoConflict", {"-cl", "--cl", "-po", "--po"}, input("x"), kClBoth},
        OrderCase{"PoConflictBeforeOpeningTheInput", {"-po", "--po"}, unopenableInput("x"), kPoBoth},
        OrderCase{"OpeningTheInputBeforeItsSauce", {"--sauce"}, unopenableInput("x"), kOpenInput},
        OrderCase{"NoSauceBeforeCarriageReturns", {"--sauce", "-crlf"}, input("a\r\n"), kNoSauce},
        OrderCase{"CarriageReturnsBeforeTheNotice", {"-crlf", "-sauce"}, input("a\r\n"), kHasCr},
        OrderCase{"AlreadyLfBeforeTheNotice", {"-lf", "-sauce"}, input("a\n"), kIsLf},
        OrderCase{"CarriageReturnsBeforeMissingCl", {"-crlf", "--cl"}, input("a\r\n"), kHasCr},
        OrderCase{"AlreadyLfBeforeMissingPo", {"-lf", "--po"}, input("a\n"), kIsLf},
        OrderCase{"NoSauceBeforeMissingCl", {"--sauce", "--cl"}, input("a\n"), kNoSauce},
        OrderCase{"NoticeBeforeMissingCl", {"-sauce", "--cl"}, input("a\n"), kNotice},
        OrderCase{"MissingClBeforeMissingPo", {"--cl", "--po"}, input("a\n"), kNoCl},
        OrderCase{"MissingPoBeforePresentCl", {"--po", "-cl"}, input("|CLa\n"), kNoPo},
        OrderCase{"PresentPoBeforePresentCl", {"-po", "-cl"}, input(kWithCodes), kHasPo},
        OrderCase{"PresentClBeforeSameFile", {"-cl"}, outputIsInput(kWithCodes), kHasCl},
        OrderCase{"SauceStepsBeforeSameFile", {"--sauce"}, outputIsInput("a\n"), kNoSauce},
        OrderCase{"SameFileBeforeTheQuestion", {"--sauce"}, outputIsInput(kWithSauce), kSame},
        OrderCase{"QuestionBeforeCreatingTheOutput", {"-po"}, uncreatableExistingOutput("a"),
                  kQuestion},
        OrderCase{"CreatingTheOutputLast", {"--sauce"},
                  [](MemoryFileSystem& files) {
                    files.addFile("in.ans", kWithSauce);
                    files.uncreatable.insert("out.ans");
                  },
                  kCreateOutput}));
// clang-format on

TEST(RunSequence, AnswerNAtTheQuestionLeavesTheOutputAlone) {
  MemoryFileSystem files;
  uncreatableExistingOutput("a")(files);
  files.uncreatable.clear();
  const Outcome result = run({"-sauce"}, files);
  EXPECT_EQ(result.console, kNotice + "\n\n" + kQuestion + "\nAborting...\n\n");
  EXPECT_EQ(files.contents("out.ans"), "old");
}

TEST(RunSequence, ConvertsThroughTheFileSystem) {
  MemoryFileSystem files;
  files.addFile("in.ans", "|CLa\r\nb\r\n" + testing::sauceRecord());
  const Outcome result = run({"--cl", "-lf", "--sauce"}, files);
  EXPECT_EQ(result.outcome.exitStatus, kExitDone);
  EXPECT_EQ(files.contents("out.ans"), "a\nb\n");
  EXPECT_TRUE(testing::startsWith(result.console, "\nProgress: ...")) << result.console;
}

// The output side when the files change while the run goes on, and when the
// file system fails: the file opened as the output is what is judged, and
// every failure is reported.
struct OutputSideCase {
  std::string name;
  std::vector<std::string> switches;
  std::function<void(MemoryFileSystem&)> files;
  std::string answer;   // typed at the question, if it comes
  std::string console;  // all the run prints, up to the copy's progress if it copies
  bool copies;
  std::string report;                 // "class: message"; empty for none
  std::optional<std::string> output;  // out.ans afterwards; nothing: none there
};

void PrintTo(const OutputSideCase& c, std::ostream* os) { *os << c.name; }

class OutputSide : public ::testing::TestWithParam<OutputSideCase> {};

TEST_P(OutputSide, JudgesTheOpenedFilesAndReportsFailures) {
  const OutputSideCase& c = GetParam();
  MemoryFileSystem files;
  c.files(files);
  const std::optional<std::string> inputBefore = files.contents("in.ans");
  const Outcome result = run(c.switches, files, c.answer);
  if (c.copies) {
    EXPECT_TRUE(testing::startsWith(result.console, c.console + "Progress: ...")) << result.console;
  } else {
    EXPECT_EQ(result.console, c.console);
  }
  if (c.report.empty()) {
    EXPECT_EQ(result.outcome.exitStatus, kExitDone);
    EXPECT_FALSE(result.outcome.report);
  } else {
    EXPECT_EQ(result.outcome.exitStatus, kExitFailure);
    ASSERT_TRUE(result.outcome.report);
    EXPECT_EQ(result.outcome.report->className + ": " + result.outcome.report->message, c.report);
  }
  EXPECT_EQ(files.contents("in.ans"), inputBefore) << "the input was changed";
  EXPECT_EQ(files.contents("out.ans"), c.output);
}

const std::string kCrText = "a\r\nb\r\n";

/// in.ans holds kCrText, out.ans `old`; `change` runs on the file system
/// right after the existence check of out.ans, as another process may act
/// while the run goes on.
std::function<void(MemoryFileSystem&)> changedAfterTheCheck(
    const std::optional<std::string>& old, const std::function<void(MemoryFileSystem&)>& change) {
  return [old, change](MemoryFileSystem& files) {
    files.addFile("in.ans", kCrText);
    if (old) files.addFile("out.ans", *old);
    files.afterExistenceCheck = [&files, change, done = false](const std::string& path) mutable {
      if (path != "out.ans" || done) return;
      done = true;
      change(files);
    };
  };
}

std::function<void(MemoryFileSystem&)> withInputAnd(
    const std::function<void(MemoryFileSystem&)>& more) {
  return [more](MemoryFileSystem& files) {
    files.addFile("in.ans", kCrText);
    more(files);
  };
}

const std::string kAsked = "\n" + kQuestion + "\n";
const std::string kReadInput = "EReadError: Unable to read file \"in.ans\"";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    FilesThatChangeOrFail, OutputSide,
    ::testing::Values(
        OutputSideCase{"LinkToTheInputSwappedInAtTheQuestion", {"-lf"},
                       changedAfterTheCheck("old", [](MemoryFileSystem& files) {
                         files.addLink("out.ans", "in.ans");
                       }),
                       "y", kAsked + kSame + "\n\n", false, "", kCrText},
        OutputSideCase{"FileAppearingAfterTheCheckIsAskedAboutAndKeptOnN", {"-lf"},
                       changedAfterTheCheck(std::nullopt, [](MemoryFileSystem& files) {
                         files.addFile("out.ans", "theirs");
                       }),
                       "n", kAsked + "Aborting...\n\n", false, "", "theirs"},
        OutputSideCase{"FileAppearingAfterTheCheckIsReplacedOnYes", {"-lf"},
                       changedAfterTheCheck(std::nullopt, [](MemoryFileSystem& files) {
                         files.addFile("out.ans", "theirs");
                       }),
                       "y", kAsked, true, "", "a\nb\n"},
        OutputSideCase{"DanglingLinkIsNotWrittenThrough", {"-lf"},
                       withInputAnd([](MemoryFileSystem& files) {
                         files.addDanglingLink("out.ans");
                       }),
                       "y", "\n", false, kCreateOutput, std::nullopt},
        OutputSideCase{"SameInodeOnAnotherDeviceIsAnotherFile", {"-lf"},
                       withInputAnd([](MemoryFileSystem& files) {
                         files.addFile("out.ans", "old");
                         files.setIdentity("in.ans", {1, 7});
                         files.setIdentity("out.ans", {2, 7});
                       }),
                       "y", kAsked, true, "", "a\nb\n"},
        OutputSideCase{"FailedCloseIsAWriteFailure", {"-lf"},
                       withInputAnd([](MemoryFileSystem& files) { files.outputCloseFails = true; }),
                       "y", "\n", true, "EWriteError: Unable to write file \"out.ans\"",
                       "a\nb\n"},
        OutputSideCase{"ReadErrorInTheCarriageReturnCheckBeforeLf", {"-lf"},
                       withInputAnd([](MemoryFileSystem& files) {
                         files.inputFaults = [](testing::MemoryInputFile& in) { in.failFrom = 0; };
                       }),
                       "y", "", false, kReadInput, std::nullopt},
        OutputSideCase{"ReadErrorInTheCarriageReturnCheckBeforeCrLf", {"-crlf"},
                       withInputAnd([](MemoryFileSystem& files) {
                         files.inputFaults = [](testing::MemoryInputFile& in) { in.failFrom = 0; };
                       }),
                       "y", "", false, kReadInput, std::nullopt}),
    [](const auto& info) { return info.param.name; });
// clang-format on

}  // namespace
}  // namespace quorle

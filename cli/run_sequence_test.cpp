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
/// comes, is answered with n.
Outcome run(const OrderCase& c, MemoryFileSystem& files) {
  testing::ScriptedTerminal terminal;
  terminal.outputTerminal = false;
  terminal.inputTerminal = false;
  terminal.inputEnds = true;
  terminal.type("n");
  std::vector<std::string> arguments = {"in.ans", "out.ans"};
  arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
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
  const Outcome result = run(c, files);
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
  const Outcome result = run({"", {"-sauce"}, noFiles(), ""}, files);
  EXPECT_EQ(result.console, kNotice + "\n\n" + kQuestion + "\nAborting...\n\n");
  EXPECT_EQ(files.contents("out.ans"), "old");
}

TEST(RunSequence, ConvertsThroughTheFileSystem) {
  MemoryFileSystem files;
  files.addFile("in.ans", "|CLa\r\nb\r\n" + testing::sauceRecord());
  const Outcome result = run({"", {"--cl", "-lf", "--sauce"}, noFiles(), ""}, files);
  EXPECT_EQ(result.outcome.exitStatus, kExitDone);
  EXPECT_EQ(files.contents("out.ans"), "a\nb\n");
  EXPECT_TRUE(testing::startsWith(result.console, "\nProgress: ...")) << result.console;
}

}  // namespace
}  // namespace quorle

// The run in process over an in-memory file system: the judging order (for
// every pair of neighbouring checks a request that fails both, and the one
// that must speak first), the question, and the output side when the files
// change or fail while the run goes on.
#include "cli/run_sequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cli/failure_report.h"
#include "testing/console_texts.h"
#include "testing/fixtures.h"
#include "testing/in_process_run.h"
#include "testing/memory_file_system.h"
#include "testing/run_cases.h"
#include "testing/scripted_terminal.h"

namespace quorle {
namespace {

using testing::MemoryFileSystem;
namespace texts = testing::texts;

const std::string kWithSauce = "text\n" + testing::sauceRecord();
const std::string kWithCodes = "|CL|POtext\r\n";

struct Outcome {
  RunOutcome outcome;
  std::string console;
};

/// Runs the tool on "in.ans" and "out.ans" with standard input and output
/// redirected; the overwrite question, if it comes, is answered with `answer`.
Outcome run(const std::vector<std::string>& switches, MemoryFileSystem& files,
            const std::string& answer = "n", const PassTuning& tuning = {}) {
  testing::ScriptedTerminal terminal;
  terminal.outputTerminal = false;
  terminal.inputTerminal = false;
  terminal.inputEnds = true;
  terminal.type(answer);
  std::vector<std::string> arguments = {"in.ans", "out.ans"};
  arguments.insert(arguments.end(), switches.begin(), switches.end());
  Outcome result;
  result.outcome = testing::runInProcess(arguments, terminal, files, tuning);
  result.console = terminal.output;
  return result;
}

/// Status 0 and no report when `report` is empty; otherwise status 217 and
/// that report ("class: message").
void expectEnding(const RunOutcome& outcome, const std::string& report) {
  if (report.empty()) {
    EXPECT_EQ(outcome.exitStatus, kExitDone);
    EXPECT_FALSE(outcome.report);
    return;
  }
  EXPECT_EQ(outcome.exitStatus, kExitFailure);
  ASSERT_TRUE(outcome.report);
  EXPECT_EQ(outcome.report->className + ": " + outcome.report->message, report);
}

// The rows that the tool also meets on disk (tests/run_sequence_e2e_test.cpp),
// here over the in-memory file system.
class KnownRuns : public ::testing::TestWithParam<testing::RunCase> {};

TEST_P(KnownRuns, PrintJudgeAndConvertAsOnDisk) {
  const testing::RunCase& c = GetParam();
  MemoryFileSystem files;
  if (c.input) files.addFile("in.ans", *c.input);
  const Outcome result = run(c.switches, files);
  EXPECT_EQ(result.outcome.exitStatus, kExitDone);
  EXPECT_FALSE(result.outcome.report);
  EXPECT_EQ(result.console, c.console);
  EXPECT_EQ(files.contents("in.ans"), c.input) << "the input was changed";
  EXPECT_EQ(files.contents("out.ans"), c.output);
}

INSTANTIATE_TEST_SUITE_P(Refusals, KnownRuns, ::testing::ValuesIn(testing::refusalCases()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Conversions, KnownRuns, ::testing::ValuesIn(testing::conversionCases()),
                         [](const auto& info) { return info.param.name; });

// The neighbouring checks that need what only the in-memory file system can
// set up: inputs that cannot be opened, outputs that cannot be created, two
// names of one file.
struct OrderCase {
  std::string name;
  std::vector<std::string> switches;
  std::function<void(MemoryFileSystem&)> files;
  std::string console;  ///< everything the run prints; the question is answered n
  std::string report;   ///< "class: message"; empty for none
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class JudgingOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(JudgingOrder, FirstFailingCheckSpeaks) {
  const OrderCase& c = GetParam();
  MemoryFileSystem files;
  c.files(files);
  const std::optional<std::string> inputBefore = files.contents("in.ans");
  const Outcome result = run(c.switches, files);
  EXPECT_EQ(result.console, c.console);
  expectEnding(result.outcome, c.report);
  EXPECT_EQ(files.contents("in.ans"), inputBefore) << "the input was changed";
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

const std::string kOpenInput = "EFOpenError: Unable to open file \"in.ans\"";
const std::string kCreateOutput = "EFOpenError: Unable to open file \"out.ans\"";
const std::string kQuestion(texts::kOverwriteQuestion);
const std::string kAborting(texts::kAborting);

/// A refusal's line and the empty line after it.
std::string lineAndEmpty(std::string_view text) { return std::string(text) + "\n\n"; }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    NeighbouringChecks, JudgingOrder,
    ::testing::Values(
        OrderCase{"PoConflictBeforeOpeningTheInput", {"-po", "--po"}, unopenableInput("x"),
                  std::string(texts::kAddAndRemoveNoPause) + "\n", ""},
        OrderCase{"OpeningTheInputBeforeItsSauce", {"--sauce"}, unopenableInput("x"), "",
                  kOpenInput},
        OrderCase{"PresentClBeforeSameFile", {"-cl"}, outputIsInput(kWithCodes),
                  lineAndEmpty(texts::kHasClearScreenCode), ""},
        OrderCase{"SauceStepsBeforeSameFile", {"--sauce"}, outputIsInput("a\n"),
                  lineAndEmpty(texts::kNoSauce), ""},
        OrderCase{"SameFileBeforeTheQuestion", {"--sauce"}, outputIsInput(kWithSauce),
                  lineAndEmpty(texts::kSameFile), ""},
        OrderCase{"QuestionBeforeCreatingTheOutput", {"-po"}, uncreatableExistingOutput("a"),
                  "\n" + kQuestion + "\n" + lineAndEmpty(kAborting), ""},
        OrderCase{"CreatingTheOutputLast", {"--sauce"},
                  [](MemoryFileSystem& files) {
                    files.addFile("in.ans", kWithSauce);
                    files.uncreatable.insert("out.ans");
                  },
                  "\n", kCreateOutput}));
// clang-format on

TEST(RunSequence, AnswerNAtTheQuestionLeavesTheOutputAlone) {
  MemoryFileSystem files;
  uncreatableExistingOutput("a")(files);
  files.uncreatable.clear();
  const Outcome result = run({"-sauce"}, files);
  EXPECT_EQ(result.console,
            std::string(texts::kSauceNotice) + "\n\n" + kQuestion + "\n" + lineAndEmpty(kAborting));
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

// An input that standard output or standard error is appended to: no
// console text reaches it, and the report does only where it does not land
// in the input. The input is judged by its path before the first line and
// by the file opened, whatever the path names by then.
TEST(RunSequence, InputThatIsTheConsoleFileIsRefusedBeforeAnyText) {
  const std::string input = "|CLa\r\n" + testing::sauceRecord();
  const std::string report = "EFOpenError: Unable to open file \"in.ans\"";
  struct Case {
    std::string name;
    std::vector<std::string> switches;
    std::function<void(MemoryFileSystem&)> arrange;
    bool reported;
  };
  const Case cases[] = {
      {"standard output",
       {"-lf"},
       [](MemoryFileSystem& files) { files.consoleFiles.insert("in.ans"); },
       true},
      {"standard output through a link",
       {"-sauce", "--sauce"},
       [](MemoryFileSystem& files) {
         files.addLink("log", "in.ans");
         files.consoleFiles.insert("log");
       },
       true},
      {"standard error",
       {"-x"},
       [](MemoryFileSystem& files) { files.errorFiles.insert("in.ans"); },
       false},
      {"swapped in after the path was judged",
       {"--sauce", "-lf"},
       [](MemoryFileSystem& files) {
         files.addFile("log", "console text");
         files.consoleFiles.insert("log");
         files.afterLookup = [&files, done = false](const std::string& path) mutable {
           if (path != "in.ans" || done) return;
           done = true;
           files.addLink("in.ans", "log");
         };
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.addFile("in.ans", input);
    c.arrange(files);
    const Outcome result = run(c.switches, files);
    EXPECT_EQ(result.console, "");
    if (c.reported) {
      expectEnding(result.outcome, report);
    } else {
      EXPECT_EQ(result.outcome.exitStatus, kExitFailure);
      EXPECT_FALSE(result.outcome.report);
    }
    EXPECT_FALSE(files.contents("out.ans"));
  }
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
  expectEnding(result.outcome, c.report);
  EXPECT_EQ(files.contents("in.ans"), inputBefore) << "the input was changed";
  EXPECT_EQ(files.contents("out.ans"), c.output);
}

const std::string kCrText = "a\r\nb\r\n";

/// in.ans holds kCrText, out.ans "old" and victim.txt "victim"; `change`
/// runs on the file system once, while the first question about out.ans
/// waits, as another user of a shared folder may act. The question follows
/// the look at what stands at the path once creating the output failed.
std::function<void(MemoryFileSystem&)> changedAtTheQuestion(
    const std::function<void(MemoryFileSystem&)>& change) {
  return [change](MemoryFileSystem& files) {
    files.addFile("in.ans", kCrText);
    files.addFile("out.ans", "old");
    files.addFile("victim.txt", "victim");
    const auto createFailed = std::make_shared<bool>(false);
    files.afterCreate = [createFailed](const std::string& path, bool created) {
      if (path == "out.ans" && !created) *createFailed = true;
    };
    files.afterLookup = [&files, change, createFailed,
                         done = false](const std::string& path) mutable {
      if (path != "out.ans" || !*createFailed || done) return;
      done = true;
      change(files);
    };
  };
}

/// in.ans holds kCrText and out.ans "old"; `change` runs on the file system
/// once, right after the first attempt to create out.ans failed, before the
/// run looks at what stands there.
std::function<void(MemoryFileSystem&)> changedAfterTheFailedCreate(
    const std::function<void(MemoryFileSystem&)>& change) {
  return [change](MemoryFileSystem& files) {
    files.addFile("in.ans", kCrText);
    files.addFile("out.ans", "old");
    files.afterCreate = [&files, change, done = false](const std::string& path,
                                                       bool created) mutable {
      if (path != "out.ans" || created || done) return;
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
const std::string kAskedTwice = kAsked + kQuestion + "\n";
const std::string kReadInput = "EReadError: Unable to read file \"in.ans\"";
const std::string kAllProbed = "|CLhello\r\n" + testing::sauceRecord();

/// An input that every probe reads (codes, CRs, a SAUCE record) whose read
/// numbered `failing` fails once.
std::function<void(MemoryFileSystem&)> inputFailingAtRead(int failing) {
  return [failing](MemoryFileSystem& files) {
    files.addFile("in.ans", kAllProbed);
    files.inputFaults = [failing](testing::MemoryInputFile& in) { in.failedRead = failing; };
  };
}

/// in.ans holds kCrText, out.ans "old", and `more` is done to the file system.
std::function<void(MemoryFileSystem&)> withOldOutputAnd(
    const std::function<void(MemoryFileSystem&)>& more) {
  return withInputAnd([more](MemoryFileSystem& files) {
    files.addFile("out.ans", "old");
    more(files);
  });
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    FilesThatChangeOrFail, OutputSide,
    ::testing::Values(
        OutputSideCase{"LinkToTheInputSwappedInAtTheQuestion", {"-lf"},
                       changedAtTheQuestion([](MemoryFileSystem& files) {
                         files.addLink("out.ans", "in.ans");
                       }),
                       "y", kAsked + lineAndEmpty(texts::kSameFile), false, "", kCrText},
        OutputSideCase{"LinkToAThirdFileSwappedInAtTheQuestionIsAskedAboutAndKeptOnN", {"-lf"},
                       changedAtTheQuestion([](MemoryFileSystem& files) {
                         files.addLink("out.ans", "victim.txt");
                       }),
                       "yn", kAskedTwice + lineAndEmpty(kAborting), false, "", "victim"},
        OutputSideCase{"LinkToAThirdFileSwappedInAtTheQuestionIsWrittenOnlyOnASecondYes", {"-lf"},
                       changedAtTheQuestion([](MemoryFileSystem& files) {
                         files.addLink("out.ans", "victim.txt");
                       }),
                       "yy", kAskedTwice, true, "", "a\nb\n"},
        OutputSideCase{"FileVanishingAtTheQuestionIsMadeAnew", {"-lf"},
                       changedAtTheQuestion([](MemoryFileSystem& files) {
                         files.remove("out.ans");
                       }),
                       "y", kAsked, true, "", "a\nb\n"},
        OutputSideCase{"FileVanishingAfterTheFailedCreateIsMadeWithoutAQuestion", {"-lf"},
                       changedAfterTheFailedCreate([](MemoryFileSystem& files) {
                         files.remove("out.ans");
                       }),
                       "n", "\n", true, "", "a\nb\n"},
        OutputSideCase{"OutputThatCannotBeShortenedIsNotWritten", {"-lf"},
                       withOldOutputAnd([](MemoryFileSystem& files) {
                         files.outputTruncateFails = true;
                       }),
                       "y", kAsked, false, kCreateOutput, "old"},
        OutputSideCase{"OutputWithoutIdentityIsNotEmptied", {"-lf"},
                       withOldOutputAnd([](MemoryFileSystem& files) {
                         files.outputIdentityUnknown = true;
                       }),
                       "y", kAsked, false, kCreateOutput, "old"},
        OutputSideCase{"InputWithoutIdentityEmptiesNothing", {"-lf"},
                       withOldOutputAnd([](MemoryFileSystem& files) {
                         files.inputFaults = [](testing::MemoryInputFile& in) {
                           in.fileIdentity.reset();
                         };
                       }),
                       "y", kAsked, false, kCreateOutput, "old"},
        OutputSideCase{"OutputThatIsTheConsoleFileIsRefused", {"-lf"},
                       withOldOutputAnd([](MemoryFileSystem& files) {
                         files.consoleFiles.insert("out.ans");
                       }),
                       "y", kAsked, false, kCreateOutput, "old"},
        OutputSideCase{"ReadErrorInTheCodeLocatorBeforeAddingACode", {"-cl"},
                       inputFailingAtRead(1), "y", "", false, kReadInput, std::nullopt},
        OutputSideCase{"ReadErrorInTheCodeLocatorBeforeRemovingACode", {"--cl"},
                       inputFailingAtRead(1), "y", "", false, kReadInput, std::nullopt},
        OutputSideCase{"ReadErrorInTheSauceCheck", {"--sauce"},
                       inputFailingAtRead(1), "y", "", false, kReadInput, std::nullopt},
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

// The pass's memory is taken before the output is opened: when it cannot
// be had, the run ends with the out-of-memory report and the old output is
// untouched. A block size no machine can allocate stands for a process
// under an address-space limit.
TEST(RunSequence, MemoryThatCannotBeHadLeavesTheOldOutputAlone) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer ends the process on memory it cannot give, "
                  "where the C++ library throws std::bad_alloc";
#endif
  MemoryFileSystem files;
  files.addFile("in.ans", kCrText);
  files.addFile("out.ans", "old");
  // As large as a size can be: more than the address space of any machine,
  // 32-bit ones included.
  const PassTuning unaffordable{.blockSize = std::numeric_limits<std::size_t>::max()};
  // -po: the code locator reads into fixed bytes, so the pass's buffers are
  // the first memory of that size the run asks for.
  const Outcome result = run({"-po"}, files, "y", unaffordable);
  expectEnding(result.outcome, "EOutOfMemory: Out of memory");
  EXPECT_EQ(files.contents("out.ans"), "old");
  EXPECT_EQ(result.console, "\n");
  // The tool writes the same report as fixed text where formatting it would
  // need memory.
  ASSERT_TRUE(result.outcome.report.has_value());
  EXPECT_EQ(formatFailureReport(*result.outcome.report), kOutOfMemoryReportText);
}

}  // namespace
}  // namespace quorle

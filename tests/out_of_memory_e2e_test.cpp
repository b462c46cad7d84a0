// Memory that cannot be had, wherever the process asks for it: the tool's
// entry point, built with allocation functions that fail from the Nth
// allocation on (quorle_failing_allocator), runs each request for N = 1, 2,
// ... until a run ends before its Nth allocation. Every run that met a
// failing allocation ends with status 217 and the out-of-memory report, by
// the run's own handler or the entry point's, and a terminal gets its
// settings back first.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/report_check.h"
#include "testing/terminal_input.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

constexpr const char* kOutOfMemory = "EOutOfMemory: Out of memory";

/// The failing build of the tool: allocation `from` and every later one
/// fail (none with 0), and the file `mark` is made when one did.
std::vector<std::string> failingFrom(std::size_t from, const std::string& mark) {
  std::vector<std::string> command = {"env", "QUORLE_FAIL_ALLOCATIONS_FROM=" + std::to_string(from),
                                      "QUORLE_FAILED_ALLOCATION_MARK=" + mark};
  for (const std::string& word : emulatorCommand()) command.push_back(word);
  command.emplace_back(QUORLE_FAILING_ALLOCATOR);
  return command;
}

struct Request {
  std::string name;
  std::function<void(TempDir&)> files;
  std::vector<std::string> arguments;
  std::optional<std::string> answer;  // typed on standard input; nothing: /dev/null
};

void PrintTo(const Request& r, std::ostream* out) { *out << r.name; }

ProcessResult runFailingFrom(const Request& r, std::size_t from, TempDir& dir) {
  r.files(dir);
  return runCommand(failingFrom(from, dir.file("failed")),
                    {.arguments = r.arguments,
                     .input = r.answer ? StandardStream::pipe(*r.answer) : StandardStream::null(),
                     .workingDirectory = dir.path()});
}

class EveryAllocationFailing : public ::testing::TestWithParam<Request> {};

TEST_P(EveryAllocationFailing, EndsWithTheReportAndStatus217) {
  const Request& r = GetParam();
  TempDir untouchedDir;
  const ProcessResult untouched = runFailingFrom(r, 0, untouchedDir);
  ASSERT_EQ(untouched.termSignal, 0);
  for (std::size_t from = 1;; ++from) {
    SCOPED_TRACE("allocations failing from number " + std::to_string(from));
    TempDir dir;
    const ProcessResult result = runFailingFrom(r, from, dir);
    const bool failed = dir.exists("failed");
    if (!failed) {
      // The run ended before this allocation: it is the run without failures.
      EXPECT_EQ(result.exitStatus, untouched.exitStatus);
      EXPECT_EQ(result.standardOutput, untouched.standardOutput);
      EXPECT_EQ(result.standardError, untouched.standardError);
      EXPECT_GT(from, 1U) << "the failing allocator never failed";
      break;
    }
    ASSERT_EQ(result.termSignal, 0) << result.standardError;
    EXPECT_EQ(result.exitStatus, 217);
    expectReport(result.standardError, kOutOfMemory);
    if (dir.exists("in.ans")) {
      TempDir fresh;
      r.files(fresh);
      EXPECT_EQ(dir.read("in.ans"), fresh.read("in.ans")) << "the input was changed";
    }
    if (::testing::Test::HasFailure()) break;
  }
}

void artWithCodes(TempDir& dir) { dir.write("in.ans", "|CLart\r\nmore\r\n"); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Requests, EveryAllocationFailing,
    ::testing::Values(
        Request{"Conversion", artWithCodes, {"in.ans", "out.ans", "-lf", "--cl", "-po"}, {}},
        Request{"Overwrite",
                [](TempDir& dir) {
                  artWithCodes(dir);
                  dir.write("out.ans", "old");
                },
                {"in.ans", "out.ans", "-25"}, "y"},
        Request{"Refusal", artWithCodes, {"in.ans", "out.ans", "-cl"}, {}},
        Request{"FailureReport", artWithCodes, {"in.ans", "missing/out.ans"}, {}},
        Request{"UsageText", [](TempDir&) {}, {}, {}}),
    [](const auto& info) { return info.param.name; });
// clang-format on

// On a terminal the run makes it raw and asks for the cursor position; the
// settings are back before the report, wherever memory ran out.
TEST(EveryAllocationFailingOnTerminal, PutsTheSettingsBack) {
  const auto prepare = [](TempDir& dir) {
    artWithCodes(dir);
    dir.write("out.ans", "old");
  };
  const std::vector<PtyStep> script = {kCursorReply, {input::kQuestionPrompt, "y"}};
  bool failedOnceRaw = false;  // some allocation failed after the position query
  for (std::size_t from = 1;; ++from) {
    SCOPED_TRACE("allocations failing from number " + std::to_string(from));
    TempDir dir;
    prepare(dir);
    const PtyResult result = runCommandUnderPty(failingFrom(from, dir.file("failed")),
                                                {.arguments = {"in.ans", "out.ans", "-lf"},
                                                 .script = script,
                                                 .workingDirectory = dir.path()});
    ASSERT_EQ(result.termSignal, 0) << result.standardError;
    EXPECT_TRUE(result.settingsRestored);
    if (!dir.exists("failed")) {
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.standardError, "");
      EXPECT_EQ(dir.read("out.ans"), "|CLart\nmore\n");
      break;
    }
    EXPECT_EQ(result.exitStatus, 217);
    expectReport(result.standardError, kOutOfMemory);
    failedOnceRaw = failedOnceRaw || result.output.find(input::kPositionQuery) != std::string::npos;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(failedOnceRaw) << "no allocation failed while the terminal was raw";
}

}  // namespace
}  // namespace quorle::testing

// The fault-injection sweep: each scenario is traced once, then run again
// once for each system call it makes after start-up (each call site's
// first, middle and last call) with that call failing with each error it
// can really give, through strace. After every run nothing may be lost:
// the input is unchanged, an output nobody agreed to replace is unchanged,
// status 0 means the complete conversion or a refusal that wrote nothing,
// any other ending is the failure report with status 217, a terminal's
// settings are as they were, and the tool neither hangs nor crashes.
//
// QUORLE_SWEEP_EVERY_CALL=1 fails every call of every site instead (a few
// times longer; for local runs).
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "convert/conversion_options.h"
#include "io/write_all.h"
#include "testing/console_texts.h"
#include "testing/fixtures.h"
#include "testing/reference_pass.h"
#include "testing/system_call_trace.h"
#include "testing/temp_dir.h"
#include "testing/terminal_input.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

constexpr std::string_view kInputName = "in.ans";
constexpr std::string_view kOutputName = "out.ans";
const std::string kOldOutput = "the old output\r\n";
const std::string kPositionQuery = input::kPositionQuery;

/// What the scenario's output path holds before the run and what the
/// person answers to the question.
enum class OutputBefore { none, agreedToReplace, keptByAnswer };

struct SweepScenario {
  std::string name;
  std::vector<std::string> switches;
  std::string (*input)();
  ConversionOptions options;  // the switches, for the reference pass
  OutputBefore output = OutputBefore::none;
  bool onTerminal = false;
  /// The request is refused: the run writes nothing.
  bool refused = false;
};

void PrintTo(const SweepScenario& s, std::ostream* os) { *os << s.name; }

/// How one run ended and what it left.
struct RunEnd {
  int exitStatus = -1;
  int termSignal = 0;
  std::string standardError;
  bool settingsRestored = true;
  std::string unreadInput;  // on a terminal: what the run left for the shell
  std::string consoleText;  // standard output, or everything the terminal showed
  std::string input;
  bool outputExists = false;
  std::string output;
};

/// The answer typed at the question as a person types it: the key alone on
/// a terminal in raw mode, the key and Enter on one left in line mode (the
/// tool could not change its settings), where the key alone does nothing.
PtyStep answerAsAPersonWould(const std::string& key) {
  return {.whenOutputContains = std::string(texts::kOverwriteQuestion), .act = [key](int master) {
            termios settings{};
            const bool lineMode = tcgetattr(master, &settings) == 0 && (settings.c_lflag & ICANON);
            writeAll(master, lineMode ? key + "\n" : key);
          }};
}

class Sweep : public ::testing::TestWithParam<SweepScenario> {
 protected:
  void SetUp() override {
#if !defined(__x86_64__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sweep runs on x86-64 in the default build only";
#endif
    if (!emulatorCommand().empty()) GTEST_SKIP() << "the sweep does not run under an emulator";
    const ProcessResult probe = runCommand({"strace", "-qq", "-o", "/dev/null", "true"}, {});
    if (probe.exitStatus != 0) GTEST_SKIP() << "strace cannot trace here: " << probe.standardError;
  }

  /// Runs the scenario in a fresh folder, with `strace` in front.
  RunEnd run(const std::vector<std::string>& strace) const {
    const SweepScenario& s = GetParam();
    TempDir dir;
    dir.write(std::string(kInputName), s.input());
    if (s.output != OutputBefore::none) dir.write(std::string(kOutputName), kOldOutput);
    std::vector<std::string> arguments = {std::string(kInputName), std::string(kOutputName)};
    arguments.insert(arguments.end(), s.switches.begin(), s.switches.end());
    const std::string answer = s.output == OutputBefore::keptByAnswer ? "n" : "y";
    std::vector<std::string> command = strace;
    for (const std::string& word : toolCommand()) command.push_back(word);

    RunEnd end;
    if (s.onTerminal) {
      const PtyResult result = runCommandUnderPty(
          command, {.arguments = arguments,
                    .script = {{kPositionQuery, "\x1b[3;1R"}, answerAsAPersonWould(answer)},
                    .workingDirectory = dir.path(),
                    .timeoutSeconds = 10,
                    .asForegroundJob = true,
                    .stepsInAnyOrder = true});
      end.exitStatus = result.exitStatus;
      end.termSignal = result.termSignal;
      end.standardError = result.standardError;
      end.settingsRestored = result.settingsRestored;
      end.unreadInput = result.unreadInput;
      end.consoleText = result.output;
    } else {
      const ProcessResult result = runCommand(command, {.arguments = arguments,
                                                        .input = StandardStream::pipe(answer),
                                                        .workingDirectory = dir.path(),
                                                        .timeoutSeconds = 20});
      end.exitStatus = result.exitStatus;
      end.termSignal = result.termSignal;
      end.standardError = result.standardError;
      end.consoleText = result.standardOutput;
    }
    end.input = dir.read(std::string(kInputName));
    end.outputExists = dir.exists(std::string(kOutputName));
    end.output = dir.read(std::string(kOutputName));
    return end;
  }
};

/// The bytes with the control bytes written as \xNN, for a message.
std::string visible(const std::string& bytes) {
  std::string shown;
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    if (value >= 0x20 && value < 0x7F) {
      shown += byte;
    } else {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kDigits[value >> 4];
      shown += kDigits[value & 0xF];
    }
  }
  return shown;
}

bool isFailureReport(const std::string& standardError) {
  static const std::regex kReport(
      "An unhandled exception occurred at \\$([0-9A-F]{16}):\n[\\s\\S]*\n  \\$\\1\n\n");
  return std::regex_match(standardError, kReport);
}

/// Setting the terminal's modes failed for good: whatever the call was to
/// set, the terminal keeps what it has.
bool settingTheTerminalFailed(const Injection& injection) {
  return injection.call.name == "ioctl" &&
         injection.call.target.find("TCSETS") != std::string::npos && injection.error != "EINTR";
}

/// What a run broke of what must hold after any failing call.
std::vector<std::string> brokenPromises(const SweepScenario& s, const Injection& injection,
                                        const RunEnd& end, const std::string& expectedOutput) {
  std::vector<std::string> broken;
  if (end.termSignal == SIGKILL)
    broken.emplace_back("hang: killed at the deadline");
  else if (end.termSignal != 0)
    broken.emplace_back("ended by signal " + std::to_string(end.termSignal));
  if (end.input != s.input()) broken.emplace_back("the input changed");
  const bool outputUntouched = s.output == OutputBefore::none
                                   ? !end.outputExists
                                   : end.outputExists && end.output == kOldOutput;
  if (s.output == OutputBefore::keptByAnswer && !outputUntouched)
    broken.emplace_back("the output the person kept changed");
  if (end.exitStatus == 0) {
    const bool complete = !s.refused && end.outputExists && end.output == expectedOutput;
    if (!complete && !outputUntouched)
      broken.emplace_back("status 0, but the output is neither the conversion nor untouched (" +
                          std::to_string(end.output.size()) + " bytes)");
    if (!end.standardError.empty()) broken.emplace_back("status 0 with a report");
  } else if (end.termSignal == 0) {
    if (end.exitStatus != 217) broken.emplace_back("status " + std::to_string(end.exitStatus));
    if (!isFailureReport(end.standardError))
      broken.emplace_back("no failure report: \"" + end.standardError.substr(0, 80) + "\"");
  }
  if (!end.settingsRestored && !settingTheTerminalFailed(injection))
    broken.emplace_back("the terminal's settings were not restored");
  // A read of standard input that fails for good leaves what it did not
  // read: nothing can take it any more.
  const bool inputReadFailed = injection.call.name == "read" && injection.call.target == "fd 0" &&
                               injection.error != "EINTR" && injection.error != "EAGAIN";
  if (!end.unreadInput.empty() && !inputReadFailed)
    broken.emplace_back("left in the terminal's input: " + visible(end.unreadInput));
  return broken;
}

bool sweepEveryCall() {
  const char* every = std::getenv("QUORLE_SWEEP_EVERY_CALL");
  return every != nullptr && std::string(every) == "1";
}

/// A write on the terminal before the person answered: failing it can hide
/// the question, which the tool then waits at, as it should; the sweep
/// would only wait for its deadline.
bool hidesTheQuestion(const SweepScenario& s, const TracedCall& call, int answerWrite) {
  return s.onTerminal && s.output != OutputBefore::none && call.name == "write" &&
         call.target.rfind("fd ", 0) == 0 && call.ordinal <= answerWrite;
}

TEST_P(Sweep, NothingIsLostWhicheverCallFails) {
  const SweepScenario& s = GetParam();
  const auto started = std::chrono::steady_clock::now();
  const std::string expected =
      referencePass(s.input(), s.options, referencePipeCodes(s.input())).output;

  // The reference run, traced.
  TempDir logs;
  const std::string log = logs.file("trace.log");
  const RunEnd traced = run(straceTracing(log));
  ASSERT_EQ(traced.exitStatus, 0) << traced.standardError << traced.consoleText;
  if (s.refused) {
    ASSERT_FALSE(traced.outputExists);
  } else {
    ASSERT_EQ(traced.output, s.output == OutputBefore::keptByAnswer ? kOldOutput : expected);
  }
  const std::vector<TracedCall> calls = callsOfTheRun(
      parseStraceLog(logs.read("trace.log"), {std::string(kInputName), std::string(kOutputName)},
                     {"input", "output"}));
  ASSERT_FALSE(calls.empty()) << logs.read("trace.log");
  int answerWrite = 0;  // the write that shows the question
  for (const TracedCall& call : calls) {
    if (call.name == "write" && call.line.find(texts::kOverwriteQuestion) != std::string::npos) {
      answerWrite = call.ordinal;
      break;
    }
  }

  int runs = 0;
  std::ostringstream findings;
  for (const Injection& injection : chooseInjections(calls, sweepEveryCall())) {
    if (hidesTheQuestion(s, injection.call, answerWrite)) continue;
    const RunEnd end = run(straceInjecting(injection));
    ++runs;
    for (const std::string& broken : brokenPromises(s, injection, end, expected)) {
      findings << "  " << injection.call.name << " #" << injection.call.ordinal << " on "
               << injection.call.target << " -> " << injection.error << ": " << broken << "\n      "
               << injection.call.line.substr(0, 110) << "\n";
    }
  }
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "[ sweep    ] " << s.name << ": " << calls.size() << " calls of the run, " << runs
            << " runs with one failing, " << seconds << " s\n";
  EXPECT_EQ(findings.str(), "") << "runs in which something was lost:\n" << findings.str();
}

/// Large enough for several blocks of the pass.
std::string sauceInput() { return crlfLines(60000) + sauceRecord(); }
/// For the terminal, which shows every progress update: a few bytes go
/// through the pseudo-terminal for each byte of the input, and the large
/// input's 5 MB a run made the terminal scenario take minutes on a busy
/// machine. Its file side is swept without a terminal (NewOutput).
std::string smallSauceInput() { return crlfLines(3000) + sauceRecord(); }
std::string lfInput() { return lfLines(3000); }
std::string noPauseInput() { return "|PO" + crlfLines(3000); }
std::string clearScreenInput() { return "|CL" + crlfLines(3000); }
std::string emptyInput() { return {}; }

ConversionOptions lfWithoutSauce() {
  return {.removeSauce = true, .lineEnding = LineEndingMode::lf};
}
ConversionOptions crlf() { return {.lineEnding = LineEndingMode::crlf}; }
ConversionOptions clearScreenWithoutNoPause() {
  return {.addClearScreen = true, .removeNoPause = true};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Scenarios, Sweep,
    ::testing::Values(
        SweepScenario{"NewOutput", {"-lf", "--sauce"}, sauceInput, lfWithoutSauce()},
        SweepScenario{"ReplacedOutput", {"-crlf"}, lfInput, crlf(), OutputBefore::agreedToReplace},
        SweepScenario{"KeptOutput", {"-crlf"}, lfInput, crlf(), OutputBefore::keptByAnswer},
        SweepScenario{"Codes", {"-cl", "--po"}, noPauseInput, clearScreenWithoutNoPause()},
        SweepScenario{"EmptyInput", {"-crlf"}, emptyInput, crlf()},
        // The body copied by the system (copy_file_range).
        SweepScenario{"SystemCopy", {"--sauce"}, sauceInput, {.removeSauce = true}},
        // A code missed after a failed read would be added a second time.
        SweepScenario{"RefusedCode", {"-cl"}, clearScreenInput, {.addClearScreen = true},
                      OutputBefore::none, false, true},
        SweepScenario{"TerminalNewOutput", {"-lf", "--sauce"}, smallSauceInput, lfWithoutSauce(),
                      OutputBefore::none, true},
        SweepScenario{"TerminalReplacedOutput", {"-cl", "--po"}, noPauseInput,
                      clearScreenWithoutNoPause(), OutputBefore::agreedToReplace, true},
        SweepScenario{"TerminalKeptOutput", {"-crlf"}, lfInput, crlf(), OutputBefore::keptByAnswer,
                      true}),
    [](const auto& info) { return info.param.name; });
// clang-format on

}  // namespace
}  // namespace quorle::testing

// A run in raw mode that a signal from another process ends or stops: the
// terminal gets its settings back, and the process still ends (or stops) by
// that signal, as a shell and its user expect.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/pseudo_terminal.h"
#include "testing/signal_support.h"
#include "testing/terminal_input.h"
#include "testing/terminal_settings.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

using Clock = std::chrono::steady_clock;

/// The settings a new pseudo-terminal starts with, as the runner's does.
termios newTerminalSettings() { return PseudoTerminal().settings(); }

termios settingsOf(int master) {
  termios settings{};
  tcgetattr(master, &settings);
  return settings;
}

/// The process's state letter from /proc ('T' when stopped); '?' when gone.
char processState(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(stat)), {});
  const std::size_t nameEnd = line.rfind(')');
  return nameEnd == std::string::npos || nameEnd + 2 >= line.size() ? '?' : line[nameEnd + 2];
}

/// Reads and drops what the tool wrote to the terminal, so that a tool in the
/// middle of a write is never held up by a full terminal while the test waits.
void drainTerminal(int master) {
  char scratch[4096];
  while (read(master, scratch, sizeof scratch) > 0) {
  }
}

/// True once `holds` is true, false when twenty seconds pass first (the tool
/// may run under an emulator on a busy machine). Keeps the terminal drained.
bool waitUntil(int master, const std::function<bool()>& holds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  while (!holds()) {
    drainTerminal(master);
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

/// The terminal's foreground process group (the tool's job). Fails the test
/// and gives nothing when there is none: kill(-0) or kill(-(-1)) would
/// signal the test's own group or every process instead.
std::optional<pid_t> foregroundJob(int master) {
  const pid_t job = tcgetpgrp(master);
  if (job > 1) return job;
  ADD_FAILURE() << "the terminal has no foreground job (" << job << ")";
  return std::nullopt;
}

void signalForegroundJob(int master, int signal) {
  if (const std::optional<pid_t> job = foregroundJob(master)) kill(-*job, signal);
}

/// A step that signals the terminal's foreground job (the tool) once the
/// progress line shows, while the conversion is still running.
PtyStep signalDuringProgress(std::function<void(int master)> act) {
  return {.whenOutputContains = "Progress: ", .act = std::move(act)};
}

/// A 4 MB input with CR LF line ends, converted with -lf, written once for
/// all the cases. On a terminal the progress field is rewritten for every
/// input byte, some 33 MB in all, and the tool gets no further than the
/// terminal's buffer ahead of the runner, which signals it as soon as it
/// reads the progress line: the signal always lands in the middle.
class SignalDuringConversion : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string line = "\x1b[1;31mline of the art, drawn with blocks \xdb\xdb\xb2\xb1\xb0";
    std::string art;
    std::string converted;
    for (int count = 0; count < 4 * 1024 * 1024 / static_cast<int>(line.size() + 2); ++count) {
      art += line + "\r\n";
      converted += line + "\n";
    }
    dir_ = new TempDir;
    dir_->write("in.ans", art);
    converted_ = new std::string(std::move(converted));
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete converted_;
  }

  static PtyResult convert(const std::string& output, const PtyStep& signalStep,
                           const std::vector<std::string>& command = toolCommand()) {
    return runCommandUnderPty(command, {.arguments = {"in.ans", output, "-lf"},
                                        .script = {kCursorReply, signalStep},
                                        .workingDirectory = dir_->path(),
                                        .timeoutSeconds = 120,  // a hang guard only
                                        .asForegroundJob = true});
  }

  /// With standard input not the terminal: no cursor query, so the signal
  /// step is the only one.
  static PtyResult convertWithoutTerminalInput(const std::string& output, const PtyStep& signalStep,
                                               const std::vector<std::string>& command) {
    return runCommandUnderPty(command, {.arguments = {"in.ans", output, "-lf"},
                                        .script = {signalStep},
                                        .workingDirectory = dir_->path(),
                                        .input = PtyStream::null,
                                        .timeoutSeconds = 120,  // a hang guard only
                                        .asForegroundJob = true});
  }

  static TempDir* dir_;
  static std::string* converted_;
};

TempDir* SignalDuringConversion::dir_ = nullptr;
std::string* SignalDuringConversion::converted_ = nullptr;

TEST_F(SignalDuringConversion, EndingSignalRestoresTheTerminalAndStillEndsTheRun) {
  // A crash signal sent from outside ends the run like a real crash would.
  for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM, SIGSEGV}) {
    const std::string name = strsignal(signal);
    const PtyResult result = convert(
        "out-" + std::to_string(signal) + ".ans",
        signalDuringProgress([signal](int master) { signalForegroundJob(master, signal); }));
    EXPECT_EQ(result.stepsDone, 2u) << name;
    EXPECT_EQ(result.termSignal, signal) << name;
    EXPECT_EQ(result.exitStatus, -1) << name;
    EXPECT_TRUE(result.settingsRestored) << name;
  }
}

TEST_F(SignalDuringConversion, TheTerminalRestoredIsStandardOutputsNotStandardInputs) {
  const PtyResult result = convertWithoutTerminalInput(
      "out-input-null.ans",
      signalDuringProgress([](int master) { signalForegroundJob(master, SIGTERM); }),
      toolCommand());
  EXPECT_EQ(result.stepsDone, 1u);
  EXPECT_EQ(result.termSignal, SIGTERM);
  EXPECT_TRUE(result.settingsRestored);
}

/// True when the tool is built with the address sanitizer (as this test
/// program is): its start-up alone needs more stack than the limits below.
constexpr bool kAddressSanitizer =
#ifdef __SANITIZE_ADDRESS__
    true;
#else
    false;
#endif

TEST_F(SignalDuringConversion, SmallStackLimitStillCompletesTheRun) {
  // The progress field is written through the repeated-text writer, whose
  // buffers must not live on a stack this small.
  if (!emulatorCommand().empty()) {
    GTEST_SKIP() << "qemu-user gives the program a stack of its own size, whatever the limit, "
                    "and needs more than this limit itself";
  }
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs more stack than this";
  for (const int kibibytes : {16, 24}) {
    const std::string limit = "--stack=" + std::to_string(kibibytes * 1024);
    std::vector<std::string> command = {"prlimit", limit};
    for (const std::string& word : toolCommand()) command.push_back(word);
    const std::string output = "out-stack-" + std::to_string(kibibytes) + ".ans";
    const PtyResult result = convert(output, {.whenOutputContains = "Progress: "}, command);
    EXPECT_EQ(result.termSignal, 0) << kibibytes << " KiB";
    EXPECT_EQ(result.exitStatus, 0) << kibibytes << " KiB";
    EXPECT_TRUE(result.settingsRestored) << kibibytes << " KiB";
    EXPECT_TRUE(dir_->read(output) == *converted_) << kibibytes << " KiB: the output file differs";
  }
}

TEST_F(SignalDuringConversion, IgnoredHangupStaysIgnored) {
  // As under nohup: the run goes on to its end.
  std::vector<std::string> command = {"sh", "-c", R"(trap '' HUP; exec "$0" "$@")"};
  for (const std::string& word : toolCommand()) command.push_back(word);
  const PtyResult result = convert(
      "out-nohup.ans",
      signalDuringProgress([](int master) { signalForegroundJob(master, SIGHUP); }), command);
  EXPECT_EQ(result.stepsDone, 2u);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.settingsRestored);
  EXPECT_TRUE(dir_->read("out-nohup.ans") == *converted_) << "the output file differs";
}

TEST_F(SignalDuringConversion, StopRestoresTheTerminalAndContinueMakesItRawAgain) {
  // Two stop and continue cycles: each stop puts the settings back, each
  // continue makes the terminal raw again. Every step waits for what it
  // can observe (the process state, the settings), not for a time.
  const termios before = newTerminalSettings();
  for (const int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    const std::string name = strsignal(signal);
    std::vector<bool> restoredWhileStopped;
    std::vector<bool> rawAgain;
    const std::string output = "out-stop-" + std::to_string(signal) + ".ans";
    const PtyResult result = convert(
        output, signalDuringProgress([&](int master) {
          const std::optional<pid_t> foreground = foregroundJob(master);
          if (!foreground) return;
          const pid_t job = *foreground;
          for (int cycle = 0; cycle < 2; ++cycle) {
            kill(-job, signal);
            restoredWhileStopped.push_back(waitUntil(master, [&] {
              return processState(job) == 'T' && sameSettings(before, settingsOf(master));
            }));
            kill(-job, SIGCONT);
            rawAgain.push_back(waitUntil(
                master, [&] { return processState(job) != 'T' && isRaw(settingsOf(master)); }));
          }
        }));
    EXPECT_EQ(restoredWhileStopped, std::vector<bool>(2, true)) << name;
    EXPECT_EQ(rawAgain, std::vector<bool>(2, true)) << name;
    EXPECT_EQ(result.exitStatus, 0) << name;
    EXPECT_TRUE(result.settingsRestored) << name;
    EXPECT_TRUE(dir_->read(output) == *converted_) << name << ": the output file differs";
  }
}

// In a shell with job control: the run is stopped from outside during the
// conversion, continued in the background (`bg`), where it stops again
// rather than make the shell's terminal raw, and then `kill %1` ends it.
TEST_F(SignalDuringConversion, StoppedThenContinuedInTheBackgroundIsEndedByKill) {
  const std::vector<std::string> command =
      toolInShell(R"("$@"; bg %1 >/dev/null; pid=$(jobs -p %1); )"
                  R"(until grep -qs "^State:[[:space:]]*T" /proc/$pid/status; do :; done; )"
                  R"(kill %1; while kill -0 $pid 2>/dev/null; do :; done; jobs)",
                  true);
  const PtyResult result =
      runCommandUnderPty(command, {.arguments = {"in.ans", "out-bg.ans", "-lf"},
                                   .script = {kCursorReply, signalDuringProgress([](int master) {
                                                signalForegroundJob(master, SIGTSTP);
                                              })},
                                   .workingDirectory = dir_->path(),
                                   .timeoutSeconds = 120});  // a hang guard only
  EXPECT_EQ(result.stepsDone, 2u);
  EXPECT_NE(result.output.find("Terminated"), std::string::npos)
      << result.output.substr(result.output.size() > 300 ? result.output.size() - 300 : 0);
  EXPECT_TRUE(result.settingsRestored);
}

/// A real-time signal while the tool waits at the overwrite question: it
/// ends the run, after the terminal is put back.
TEST(SignalAtTheQuestion, RealTimeSignalRestoresTheTerminalAndEndsTheRun) {
  TempDir dir;
  dir.write("in.ans", "art\r\n");
  dir.write("out.ans", "old");
  for (const int signal : {SIGRTMIN, SIGRTMIN + 1, SIGRTMAX}) {
    if (!systemCarriesSignal(signal)) {
      std::cout << "[ skipped  ] signal " << signal << ": the emulator cannot carry it\n";
      continue;
    }
    const PtyResult result = runToolUnderPty(
        {.arguments = {"in.ans", "out.ans", "-lf"},
         .script = {kCursorReply,
                    {.whenOutputContains = "Overwrite?",
                     .act = [signal](int master) { signalForegroundJob(master, signal); }}},
         .workingDirectory = dir.path(),
         .timeoutSeconds = 60,  // a hang guard only
         .asForegroundJob = true});
    EXPECT_EQ(result.stepsDone, 2u) << "signal " << signal;
    EXPECT_EQ(result.termSignal, signal) << "signal " << signal;
    EXPECT_TRUE(result.settingsRestored) << "signal " << signal;
    EXPECT_EQ(dir.read("out.ans"), "old") << "signal " << signal;
  }
}

}  // namespace
}  // namespace quorle::testing

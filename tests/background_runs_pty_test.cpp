// Runs started by a shell on a pseudo-terminal. Those that are not the
// terminal's foreground job, from a script under `timeout` (no job control,
// so the run is in a background process group) and as a background job
// (`&`), leave the terminal's settings alone, convert, and an ending signal
// ends them. One in a session of its own (setsid) leaves the terminal alone
// altogether. One started by a script without job control is in the
// foreground group without leading it, and is a foreground run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "io/write_all.h"
#include "testing/console_texts.h"
#include "testing/temp_dir.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

constexpr std::string_view kArt = "art\r\nmore art\r\n";
constexpr std::string_view kConverted = "art\nmore art\n";
constexpr std::string_view kOld = "old";

TEST(RunUnderTimeoutInAScript, ConvertsOrIsEndedByTheTimeout) {
  const struct {
    const char* what;
    std::string script;
    bool outputExists;
    std::string statusLine;
    std::string_view outputAfter;
  } cases[] = {
      // Nothing to ask: the run converts in the background.
      {"converts", R"(timeout 60 "$@" </dev/null; echo "status $?")", false, "status 0",
       kConverted},
      // The question waits for an answer from the terminal that nobody
      // gives: only the timeout ends the run.
      {"ended by the timeout", R"(timeout 1 "$@"; echo "status $?")", true, "status 124", kOld},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.what);
    TempDir dir;
    dir.write("in.ans", kArt);
    if (entry.outputExists) dir.write("out.ans", kOld);
    const PtyResult result = runCommandUnderPty(toolInShell(entry.script, false),
                                                {.arguments = {"in.ans", "out.ans", "-lf"},
                                                 .workingDirectory = dir.path(),
                                                 .timeoutSeconds = 60});  // a hang guard only
    EXPECT_NE(result.output.find(entry.statusLine), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("\x1b[6n"), std::string::npos) << "asked for the position";
    EXPECT_EQ(dir.read("out.ans"), entry.outputAfter);
    EXPECT_TRUE(result.settingsRestored);
    EXPECT_EQ(result.termSignal, 0);
  }
}

// A script without job control (sh -c) starts the run in the shell's own
// process group, the terminal's foreground group, which the run does not
// lead: it is a foreground run all the same, takes the terminal raw, and a
// lone y answers without Enter.
TEST(RunInAScriptWithoutJobControl, IsAForegroundRunAnsweredByALoneKey) {
  TempDir dir;
  dir.write("in.ans", kArt);
  dir.write("out.ans", kOld);
  const PtyResult result =
      runCommandUnderPty(toolInShell(R"("$@"; echo "status $?")", false),
                         {.arguments = {"in.ans", "out.ans", "-lf"},
                          .script = {kCursorReply, {std::string(texts::kOverwriteQuestion), "y"}},
                          .workingDirectory = dir.path(),
                          .timeoutSeconds = 60});  // a hang guard only
  EXPECT_EQ(result.stepsDone, 2u) << "no position query or no question: " << result.output;
  EXPECT_NE(result.output.find("status 0"), std::string::npos) << result.output;
  EXPECT_EQ(dir.read("out.ans"), kConverted) << "the lone y was not taken as the answer";
  EXPECT_TRUE(result.settingsRestored);
}

// `setsid quorle ...` from a shell: the run has the shell's terminal on its
// descriptors, but it is not the run's controlling terminal. It changes no
// setting, asks nothing, and reads no answer there (what is typed is the
// shell's): the existing output is kept, as after an answer that cannot be
// read, and the key typed stays for the shell.
TEST(RunInASessionOfItsOwn, LeavesTheTerminalAloneAndKeepsTheOutput) {
  TempDir dir;
  dir.write("in.ans", kArt);
  dir.write("out.ans", kOld);
  const PtyResult result =
      runCommandUnderPty(toolInShell(R"(setsid "$@"; echo "status $?")", false),
                         {.arguments = {"in.ans", "out.ans", "-lf"},
                          .script = {{std::string(texts::kOverwriteQuestion), "y\n"}},
                          .workingDirectory = dir.path(),
                          .timeoutSeconds = 60,  // a hang guard only
                          .asForegroundJob = true});
  EXPECT_NE(result.output.find(texts::kAborting), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("status 0"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("\x1b[6n"), std::string::npos) << "asked for the position";
  EXPECT_EQ(dir.read("out.ans"), kOld) << "a key typed for the shell answered the question";
  EXPECT_EQ(result.unreadInput, "y\n") << "the run read what was typed for the shell";
  EXPECT_TRUE(result.settingsRestored);
}

// `quorle ... &` in a shell with job control, waiting at the question in
// the background: `kill` (SIGTERM) ends it. The shell sends the signal once
// the test, having seen the question, writes to the pipe the shell waits at.
TEST(BackgroundJob, IsEndedBySigterm) {
  TempDir dir;
  dir.write("in.ans", kArt);
  dir.write("out.ans", kOld);
  const std::string go = dir.file("go");
  ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
  // The job stops at the question (it reads in the background); the shell
  // sends the signal once the job is stopped, so that `kill %1` follows
  // SIGTERM with SIGCONT (under an emulator, whose own handler takes
  // SIGTERM, a stopped job would otherwise wait for the SIGCONT for ever).
  // Once the job is gone, `jobs` tells how it ended.
  const std::string script =
      R"("$@" & pid=$!; read _ < go; )"
      R"(until grep -qs "^State:[[:space:]]*T" /proc/$pid/status; do :; done; kill %1; )"
      R"(while kill -0 $pid 2>/dev/null; do :; done; jobs)";
  const PtyResult result =
      runCommandUnderPty(toolInShell(script, true),
                         {.arguments = {"in.ans", "out.ans", "-lf"},
                          .script = {{.whenOutputContains = std::string(texts::kOverwriteQuestion),
                                      .act =
                                          [&go](int /*master*/) {
                                            const int end = open(go.c_str(), O_WRONLY);
                                            writeAll(end, "\n");
                                            close(end);
                                          }}},
                          .workingDirectory = dir.path(),
                          .timeoutSeconds = 60});  // a hang guard only
  EXPECT_EQ(result.stepsDone, 1u) << "no question: " << result.output;
  EXPECT_NE(result.output.find("Terminated"), std::string::npos) << result.output;
  EXPECT_EQ(dir.read("out.ans"), kOld);
  EXPECT_TRUE(result.settingsRestored);
}

// A job in the background that reads its answer from the terminal stops
// there (SIGTTIN), as any reader in the background does, rather than wait
// unseen; it goes on once `fg` brings it back, and reads the answer typed
// after it stopped.
TEST(BackgroundJob, ReadingTheAnswerStopsItUntilItIsBroughtBack) {
  TempDir dir;
  dir.write("in.ans", kArt);
  dir.write("out.ans", kOld);
  // Under an emulator, which takes the kernel's SIGTTIN in a handler of its
  // own, a second SIGTTIN raised before the stop may still be delivered
  // after `fg`: the job then stops once more (status 149) and is brought
  // back again. Without one, the first `fg` must do.
  const std::string bringBack =
      emulatorCommand().empty() ? R"(fg %1 >/dev/null; s=$?; )"
                                : R"(s=149; while [ $s = 149 ]; do fg %1 >/dev/null; s=$?; done; )";
  const std::string script =
      R"("$@" & until grep -qs "^State:[[:space:]]*T" /proc/$!/status; do :; done; )"
      R"(echo "job stopped"; )" +
      bringBack + R"(echo "status $s")";
  const PtyResult result =
      runCommandUnderPty(toolInShell(script, true), {.arguments = {"in.ans", "out.ans", "-lf"},
                                                     .script = {{"job stopped", "n\n"}},
                                                     .workingDirectory = dir.path(),
                                                     .timeoutSeconds = 60});  // a hang guard only
  EXPECT_EQ(result.stepsDone, 1u) << "the job never stopped: " << result.output;
  EXPECT_NE(result.output.find(texts::kOverwriteQuestion), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("status 0"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("\x1b[6n"), std::string::npos) << "asked for the position";
  EXPECT_EQ(dir.read("out.ans"), kOld) << "the answer n was not read";
  EXPECT_TRUE(result.settingsRestored);
}

}  // namespace
}  // namespace quorle::testing

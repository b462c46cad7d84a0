// The runners themselves, tried on ordinary shell commands, so that a fault
// in them is not taken for a fault of the tool.
#include "testing/tool_process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

namespace quorle::testing {
namespace {

std::vector<std::string> shell(const std::string& script) { return {"sh", "-c", script}; }

// cat ends only because the runner closes the input after "abc"; the two outputs must arrive
// apart.
TEST(RunCommandTest, PipesAndStatus) {
  ProcessRequest request;
  request.input = StandardStream::pipe("abc");
  const ProcessResult result = runCommand(shell("cat; printf err >&2; exit 3"), request);
  EXPECT_EQ(result.standardOutput, "abc");
  EXPECT_EQ(result.standardError, "err");
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.termSignal, 0);
}

// 1 << 20 bytes are more than a Linux pipe holds by default (65536), so cat blocks on its output
// unless the runner reads while it is still feeding.
TEST(RunCommandTest, LargeInputAndOutputDoNotDeadlock) {
  ProcessRequest request;
  request.input = StandardStream::pipe(std::string(1 << 20, 'x'));
  const ProcessResult result = runCommand({"cat"}, request);
  EXPECT_EQ(result.standardOutput, request.input.bytes);
}

TEST(RunCommandTest, StandardDescriptors) {
  struct Case {
    const char* name;
    ProcessRequest request;
    std::string expectedOutput;
  };
  ProcessRequest nullInput;
  ProcessRequest closedInput;
  closedInput.input = StandardStream::closed();
  ProcessRequest closedOutput;
  closedOutput.output = StandardStream::closed();
  ProcessRequest closedError;
  closedError.error = StandardStream::closed();
  const Case cases[] = {
      {"no input is /dev/null", nullInput, "/dev/null"},
      {"closed input", closedInput, "closed"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // readlink inherits the shell's standard input and so names what the runner joined to it; tr
    // drops the line end, which the expected texts lack.
    const ProcessResult result = runCommand(
        shell("if [ -e /proc/self/fd/0 ]; then readlink /proc/self/fd/0; else echo closed; fi | "
              "tr -d '\\n'"),
        test.request);
    EXPECT_EQ(result.standardOutput, test.expectedOutput);
  }
  // With its output closed the shell has nowhere to print a finding, so the exit status carries
  // it: 4 or 5 when the descriptor is missing, 0 when it is there.
  EXPECT_EQ(runCommand(shell("[ -e /proc/$$/fd/1 ] || exit 4"), closedOutput).exitStatus, 4);
  EXPECT_EQ(runCommand(shell("[ -e /proc/$$/fd/2 ] || exit 5"), closedError).exitStatus, 5);
}

TEST(RunCommandTest, PrefixAndWorkingDirectory) {
  TempDir directory;
  ProcessRequest request;
  // env sets the variable and then runs the words after it, so "yes" appears only if the prefix
  // stands in front of the command.
  request.prefix = {"env", "QUORLE_PREFIX=yes"};
  request.workingDirectory = directory.path();
  const ProcessResult result =
      runCommand(shell(R"(printf '%s %s' "$QUORLE_PREFIX" "$PWD")"), request);
  EXPECT_EQ(result.standardOutput, "yes " + directory.path());
}

TEST(RunCommandTest, SignalAndTimeout) {
  const ProcessResult killed = runCommand(shell("kill -TERM $$"), {});
  EXPECT_EQ(killed.exitStatus, -1);
  EXPECT_EQ(killed.termSignal, SIGTERM);
  ProcessRequest request;
  request.timeoutSeconds = 1;
  // sleep writes nothing and keeps its outputs open, so only the one-second deadline can end this
  // run.
  const ProcessResult stuck = runCommand({"sleep", "30"}, request);
  EXPECT_EQ(stuck.termSignal, SIGKILL);
}

TEST(RunUnderPtyTest, ScriptAnswersPromptsInOrder) {
  PtyRequest request;
  // The terminal turns the typed carriage return into a newline, which completes the shell's read
  // and is echoed as CR LF.
  request.script = {{"first?", "a\r"}, {"second?", "b\r"}};
  const PtyResult result = runCommandUnderPty(
      shell("printf first?; read x; printf second?; read y; printf \"[$x$y]\""), request);
  // The terminal is in its normal line mode: what is typed is echoed.
  EXPECT_EQ(result.output, "first?a\r\nsecond?b\r\n[ab]");
  EXPECT_EQ(result.stepsDone, 2u);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.settingsRestored);
}

TEST(RunUnderPtyTest, SettingsLeftChangedAreSeen) {
  // stty leaves the terminal raw when it ends, which shows that settingsRestored can be false at
  // all.
  const PtyResult result = runCommandUnderPty({"stty", "raw", "-echo"}, {});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_FALSE(result.settingsRestored);
}

TEST(RunUnderPtyTest, WindowSizeAndStreams) {
  PtyRequest request;
  request.columns = 100;
  request.rows = 30;
  // stty prints the rows before the columns, and the terminal turns its newline into CR LF.
  EXPECT_EQ(runCommandUnderPty({"stty", "size"}, request).output, "30 100\r\n");

  // The reverse of the default streams: now standard error is what reaches the terminal, and so
  // PtyResult::output.
  request.output = PtyStream::pipe;
  request.error = PtyStream::terminal;
  const PtyResult split = runCommandUnderPty(shell("printf out; printf err >&2"), request);
  EXPECT_EQ(split.standardOutput, "out");
  EXPECT_EQ(split.output, "err");

  PtyRequest nullInput;
  nullInput.input = PtyStream::null;
  const PtyResult noTerminal =
      runCommandUnderPty(shell("[ -t 0 ] || printf 'no terminal'; printf x >&2"), nullInput);
  EXPECT_EQ(noTerminal.output, "no terminal");
  EXPECT_EQ(noTerminal.standardError, "x");
}

TEST(RunUnderPtyTest, Timeout) {
  PtyRequest request;
  request.timeoutSeconds = 1;
  const PtyResult result = runCommandUnderPty({"sleep", "30"}, request);
  EXPECT_EQ(result.termSignal, SIGKILL);
}

TEST(TempDirTest, FilesAndRemoval) {
  std::string path;
  {
    TempDir directory;
    path = directory.path();
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(directory.exists("a"));
    // The length is given because the text holds a NUL, at which a plain literal would end after
    // "x"; the CR LF and 0x1a must come back unchanged too.
    directory.write("a", std::string("x\0\r\n\x1a", 5));
    EXPECT_TRUE(directory.exists("a"));
    EXPECT_EQ(directory.read("a"), std::string("x\0\r\n\x1a", 5));
    EXPECT_EQ(directory.file("a"), path + "/a");
    // A missing file reads as empty, so only exists can tell the two apart.
    EXPECT_EQ(directory.read("missing"), "");
  }
  // The path was copied out of the inner block, at whose end the TempDir is destroyed and must
  // have removed its directory.
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace quorle::testing

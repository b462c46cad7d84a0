#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/temp_dir.h"

/// Runs the built quorle as a separate process, through pipes or under a
/// pseudo-terminal, for end-to-end tests.
namespace quorle::testing {

struct ProcessRequest {
  std::vector<std::string> arguments{};        // after the program name
  std::optional<std::string> standardInput{};  // bytes on a pipe, then closed; nullopt: /dev/null
  std::string workingDirectory{};              // empty: the test's own
  std::vector<std::string> prefix{};  // command put in front, e.g. {"setpriv","--reuid=65534",...}
  bool closeStandardInput = false, closeStandardOutput = false, closeStandardError = false;
  /// Standard output goes to /dev/null instead of being kept (large outputs).
  bool discardStandardOutput = false;
  /// Standard output is a pipe set to non-blocking on the tool's side (as a
  /// parent may leave it), read by a slow reader: nothing for 200 ms, then
  /// at most 4 KiB at a time with a pause of 1 ms in between.
  bool slowNonBlockingStandardOutput = false;
  /// Standard input (a pipe) is non-blocking on the tool's side, as a parent
  /// may leave it: a read before the bytes are there fails with EAGAIN.
  bool nonBlockingStandardInput = false;
  /// The tool is killed after this many seconds (termSignal is then SIGKILL).
  int timeoutSeconds = 120;
  /// Answering a question: standard input (a pipe, after any standardInput
  /// bytes) stays open until standard output shows `prompt`; then
  /// `atPrompt` runs (if set), `answer` is typed and standard input closes.
  std::optional<std::string> prompt{};
  std::string answer{};
  std::function<void()> atPrompt{};
};

struct ProcessResult {
  std::string standardOutput{}, standardError{};
  int exitStatus = -1;  // -1 when the tool ended by a signal
  int termSignal = 0;
};

/// Runs the built quorle (toolPath()), or the prefix command with the tool's
/// path and the arguments after it, and waits for it to end.
ProcessResult runTool(const ProcessRequest& request);

/// The path of the tool the tests start: the environment variable
/// QUORLE_TEST_TOOL when it is set and not empty, else the built quorle
/// (the compile definition QUORLE_BINARY).
std::string toolPath();

/// The command that starts the built quorle: its path, behind the emulator
/// when the tool is built for another machine (QUORLE_EMULATOR).
std::vector<std::string> toolCommand();

/// The emulator that runs the built programs, with its options; empty on
/// the machine they are built for.
std::vector<std::string> emulatorCommand();

/// Like runTool, for any command (the first word is looked up in PATH);
/// the request's prefix is put in front of it as well.
ProcessResult runCommand(const std::vector<std::string>& command, const ProcessRequest& request);

/// One step of an expect-like script: once the tool's output (after the
/// point where the previous step's text was found) contains
/// `whenOutputContains`, `send` is typed on the terminal.
struct PtyStep {
  std::string whenOutputContains{};
  std::string send{};
  /// Done instead of typing `send`, with the terminal's master side: for
  /// example a signal to its foreground process group (tcgetpgrp).
  std::function<void(int master)> act{};
};

struct PtyRequest {
  std::vector<std::string> arguments{};
  std::vector<PtyStep> script{};
  std::string workingDirectory{};
  int columns = 80, rows = 25;
  bool separateStandardError = true;  // false: standard error goes to the terminal too
  /// The tool is killed after this many seconds (termSignal is then SIGKILL).
  int timeoutSeconds = 10;
  /// Standard input comes from /dev/null instead of the terminal.
  bool standardInputFromNull = false;
  /// Standard output goes to a pipe (PtyResult::standardOutput) instead of
  /// the terminal; standard input stays the terminal.
  bool standardOutputToPipe = false;
  /// The command runs as a shell runs a job: in its own process group, in
  /// the foreground of the terminal, below a session leader that waits for
  /// it and then ends the same way. Only then can a stop signal stop it: the
  /// kernel discards stop signals to a session leader's own group, which no
  /// process of the session could continue.
  bool asForegroundJob = false;
};

struct PtyResult {
  std::string output{};  // every byte the tool wrote to the terminal
  std::string standardError{};
  int exitStatus = -1;
  int termSignal = 0;
  bool settingsRestored = false;  // terminal settings after exit == before start
  std::string standardOutput{};   // with standardOutputToPipe
  std::size_t stepsDone = 0;      // script steps whose text was found and sent
};

/// Runs the built quorle on a new pseudo-terminal of the given size (in its
/// normal line mode, with echo, as a login terminal starts) and plays the
/// script against its output.
PtyResult runToolUnderPty(const PtyRequest& request);

/// Like runToolUnderPty, for any command; the request's arguments follow it.
PtyResult runCommandUnderPty(const std::vector<std::string>& command, const PtyRequest& request);

}  // namespace quorle::testing

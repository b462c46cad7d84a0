#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_descriptor.h"
#include "testing/temp_dir.h"
#include "testing/terminal_input.h"

/// Runs the built quorle as a separate process, through pipes or under a
/// pseudo-terminal, for end-to-end tests.
namespace quorle::testing {

/// What one standard descriptor of the started process is joined to. The
/// test prepares it; the runner only connects it.
struct StandardStream {
  enum class Kind {
    pipe,    ///< a pipe to the runner: input fed with `bytes`, output collected
    null,    ///< /dev/null
    closed,  ///< closed before the process starts
    given,   ///< `descriptor`, a descriptor of the test's, as it is
  };
  Kind kind = Kind::pipe;
  std::string bytes{};
  int descriptor = -1;

  /// As standard input: these bytes, then the end of input (after the
  /// answer, when the request has a question). As output: collected.
  static StandardStream pipe(std::string bytes = {}) { return {Kind::pipe, std::move(bytes)}; }
  static StandardStream null() { return {Kind::null}; }
  static StandardStream closed() { return {Kind::closed}; }
  /// The process gets this descriptor itself; the test keeps it open, and
  /// reads or writes its other end.
  static StandardStream given(const FileDescriptor& descriptor) {
    return {Kind::given, {}, descriptor.get()};
  }
};

/// Answering a question on a piped standard input: the input stays open
/// until standard output shows `prompt`; then `atPrompt` runs (if set),
/// `answer` is typed and the input closes.
struct Question {
  std::string prompt{};
  std::string answer{};
  std::function<void()> atPrompt{};
};

struct ProcessRequest {
  std::vector<std::string> arguments{};  // after the program name
  StandardStream input = StandardStream::null();
  StandardStream output = StandardStream::pipe();
  StandardStream error = StandardStream::pipe();
  std::string workingDirectory{};     // empty: the test's own
  std::vector<std::string> prefix{};  // command put in front, e.g. {"setpriv","--reuid=65534",...}
  /// Needs `input` to be a pipe.
  std::optional<Question> question{};
  /// The tool is killed after this many seconds (termSignal is then SIGKILL).
  int timeoutSeconds = 120;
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

/// The command that runs `script` in a shell with the tool's command as its
/// arguments ("$@"): `sh -c`, with no job control, or, with `jobControl`,
/// an interactive bash (no start-up files), whose `&`, `fg`, `bg` and
/// `kill %1` work as at a prompt.
std::vector<std::string> toolInShell(const std::string& script, bool jobControl);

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

/// The terminal's answer to the position query the tool sends at start-up:
/// the cursor sits in column 1 of row 5.
inline const PtyStep kCursorReply{input::kPositionQuery, input::kPositionReply};

/// What a standard descriptor of the process on a pseudo-terminal is joined
/// to: the terminal, a pipe to the runner (output and error), or /dev/null
/// (input).
enum class PtyStream { terminal, pipe, null };

struct PtyRequest {
  std::vector<std::string> arguments{};
  std::vector<PtyStep> script{};
  std::string workingDirectory{};
  int columns = 80, rows = 25;
  /// Standard input: the terminal, or /dev/null.
  PtyStream input = PtyStream::terminal;
  /// Standard output: the terminal, or a pipe (PtyResult::standardOutput).
  PtyStream output = PtyStream::terminal;
  /// Standard error: a pipe (PtyResult::standardError), or the terminal.
  PtyStream error = PtyStream::pipe;
  /// The tool is killed after this many seconds (termSignal is then SIGKILL).
  int timeoutSeconds = 10;
  /// The command runs as a shell runs a job: in its own process group, in
  /// the foreground of the terminal, below a session leader that waits for
  /// it and then ends the same way. Only then can a stop signal stop it: the
  /// kernel discards stop signals to a session leader's own group, which no
  /// process of the session could continue.
  bool asForegroundJob = false;
  /// Each step is played once its text has appeared anywhere in the
  /// output, whatever the other steps wait for: for runs in which some of
  /// the texts may never be shown (a failed write), so that one missing
  /// text does not hold back the answer to another.
  bool stepsInAnyOrder = false;
  /// The command runs as `(command &)` typed in an interactive shell leaves
  /// it: in a process group of its own, outside the terminal's foreground,
  /// whose processes have no parent in the session (an orphaned group). The
  /// kernel neither stops nor serves it: the terminal's settings and its
  /// input are refused with EIO, while writing to it still works.
  bool asOrphanedJob = false;
};

struct PtyResult {
  std::string output{};  // every byte the tool wrote to the terminal
  std::string standardError{};
  int exitStatus = -1;
  int termSignal = 0;
  bool settingsRestored = false;  // terminal settings after exit == before start
  std::string standardOutput{};   // with output on a pipe
  std::size_t stepsDone = 0;      // script steps whose text was found and sent
  /// With asForegroundJob: what the command left unread in the terminal's
  /// input when it ended (the next program to read the terminal gets it).
  std::string unreadInput{};
};

/// Runs the built quorle on a new pseudo-terminal of the given size (in its
/// normal line mode, with echo, as a login terminal starts) and plays the
/// script against its output.
PtyResult runToolUnderPty(const PtyRequest& request);

/// Like runToolUnderPty, for any command; the request's arguments follow it.
PtyResult runCommandUnderPty(const std::vector<std::string>& command, const PtyRequest& request);

}  // namespace quorle::testing

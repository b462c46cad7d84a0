#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "io/write_all.h"
#include "testing/child_process.h"
#include "testing/pseudo_terminal.h"
#include "testing/terminal_settings.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

using detail::Clock;

struct Terminal {
  FileDescriptor master, slave;
  detail::Pipe output, error;
};

detail::Pipe pipeFor(PtyStream stream) {
  return stream == PtyStream::pipe ? detail::makePipe() : detail::Pipe{};
}

// In the child: one standard descriptor as the request asks; `pipeEnd` is
// the child's end of the stream's pipe.
void connect(int standardDescriptor, PtyStream stream, const Terminal& terminal,
             const FileDescriptor& pipeEnd) {
  switch (stream) {
    case PtyStream::terminal:
      dup2(terminal.slave.get(), standardDescriptor);
      break;
    case PtyStream::pipe:
      dup2(pipeEnd.get(), standardDescriptor);
      break;
    case PtyStream::null:
      detail::redirectToNull(standardDescriptor);
      break;
  }
}

// In the child: the pseudo-terminal becomes the controlling terminal and
// the standard descriptors as the request asks.
void arrangeChild(const PtyRequest& request, const Terminal& terminal) {
  setsid();
  ioctl(terminal.slave.get(), TIOCSCTTY, 0);
  connect(STDIN_FILENO, request.input, terminal, FileDescriptor());
  connect(STDOUT_FILENO, request.output, terminal, terminal.output.writeEnd);
  connect(STDERR_FILENO, request.error, terminal, terminal.error.writeEnd);
}

// Ends the session leader as the command ended, which `status` (as
// waitpid gives it) tells.
[[noreturn]] void endAs(int status) {
  if (!WIFSIGNALED(status)) _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  std::signal(WTERMSIG(status), SIG_DFL);
  raise(WTERMSIG(status));
  _exit(127);
}

// In the session leader, once the job has ended: what it left unread in
// the terminal's input, as the shell would read it next. The leader takes
// the foreground back and looks without waiting, whole lines or not, then
// puts the settings back exactly as the job left them.
std::string unreadInput(int terminal) {
  std::signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(terminal, getpgrp());
  termios left{};
  if (tcgetattr(terminal, &left) != 0) return {};
  termios peek = left;
  peek.c_lflag &= ~(ICANON | ECHO);
  peek.c_cc[VMIN] = 0;
  peek.c_cc[VTIME] = 0;
  if (tcsetattr(terminal, TCSANOW, &peek) != 0) return {};
  std::string unread;
  char buffer[256];
  ssize_t count = 0;
  while ((count = read(terminal, buffer, sizeof buffer)) > 0) {
    unread.append(buffer, static_cast<std::size_t>(count));
  }
  tcsetattr(terminal, TCSANOW, &left);
  return unread;
}

// In the session leader: runs the command as its foreground job, waits for
// it, tells through `unreadInputEnd` what the job left unread in the
// terminal's input, and ends as it ended. Neither dumps core (SIGQUIT).
[[noreturn]] void runAsForegroundJob(const std::vector<std::string>& command,
                                     const std::string& directory, int terminal,
                                     const FileDescriptor& unreadInputEnd) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    std::signal(SIGTTOU, SIG_IGN);  // a group not yet in the foreground may then take it
    tcsetpgrp(terminal, getpid());
    std::signal(SIGTTOU, SIG_DFL);
    detail::executeInChild(command, directory);
  }
  int status = 0;
  while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  writeAll(unreadInputEnd.get(), unreadInput(terminal));
  endAs(status);
}

void playStep(const PtyStep& step, int master) {
  if (step.act) {
    step.act(master);
  } else {
    writeAll(master, step.send);
  }
}

// Plays, once each, the steps whose text has appeared anywhere so far.
// `scanned` is how much of the output earlier calls searched: only what
// came since (and a text's length before it, for a text cut across two
// reads) is searched again, so that a long output whose texts never come
// costs a pass over it, not one per read.
void playStepsInAnyOrder(const PtyRequest& request, int master, PtyResult& result,
                         std::vector<bool>& played, std::size_t& scanned) {
  played.resize(request.script.size());
  for (std::size_t i = 0; i < request.script.size(); ++i) {
    const std::string& text = request.script[i].whenOutputContains;
    const std::size_t from = scanned > text.size() ? scanned - text.size() : 0;
    if (played[i] || result.output.find(text, from) == std::string::npos) continue;
    playStep(request.script[i], master);
    played[i] = true;
    ++result.stepsDone;
  }
  scanned = result.output.size();
}

// In the session leader: runs the command in an orphaned process group. A
// middle process starts a group of its own and a watcher in it, and ends:
// the group then has no member whose parent is in the session. The watcher
// runs the command, waits for it and passes its status up through a pipe;
// the session leader keeps the terminal until then and ends the same way.
[[noreturn]] void runAsOrphanedJob(const std::vector<std::string>& command,
                                   const std::string& directory) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC) != 0) _exit(127);
  const pid_t middle = fork();
  if (middle == 0) {
    setpgid(0, 0);
    if (fork() == 0) {
      const pid_t job = fork();
      if (job == 0) detail::executeInChild(command, directory);
      int status = 0;
      while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
      }
      writeAll(ends[1], std::string_view(reinterpret_cast<const char*>(&status), sizeof status));
      _exit(0);
    }
    _exit(0);
  }
  close(ends[1]);
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  status = 127 << 8;  // as if the command could not start, unless the watcher tells
  std::size_t got = 0;
  while (got < sizeof status) {
    const ssize_t count =
        read(ends[0], reinterpret_cast<char*>(&status) + got, sizeof status - got);
    if (count > 0) {
      got += static_cast<std::size_t>(count);
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  endAs(status);
}

// Types the sends of every step whose text has now appeared.
void playScript(const PtyRequest& request, int master, PtyResult& result, std::size_t& searchFrom,
                std::vector<bool>& played) {
  if (request.stepsInAnyOrder) {
    playStepsInAnyOrder(request, master, result, played, searchFrom);
    return;
  }
  while (result.stepsDone < request.script.size()) {
    const PtyStep& step = request.script[result.stepsDone];
    const std::size_t found = result.output.find(step.whenOutputContains, searchFrom);
    if (found == std::string::npos) return;
    searchFrom = found + step.whenOutputContains.size();
    playStep(step, master);
    ++result.stepsDone;
  }
}

// Collects the terminal's output and the pipes until all reach their end
// (the child and everything it started have let go of them).
void collect(const PtyRequest& request, Terminal& terminal, PtyResult& result, pid_t child,
             Clock::time_point deadline) {
  std::size_t searchFrom = 0;
  std::vector<bool> played;
  playScript(request, terminal.master.get(), result, searchFrom, played);
  bool masterOpen = true;  // the terminal itself stays open for its settings
  bool killed = false;
  while (masterOpen || terminal.output.readEnd.valid() || terminal.error.readEnd.valid()) {
    pollfd watched[3] = {{masterOpen ? terminal.master.get() : -1, POLLIN, 0},
                         {terminal.output.readEnd.get(), POLLIN, 0},
                         {terminal.error.readEnd.get(), POLLIN, 0}};
    if (poll(watched, 3, detail::millisecondsUntil(deadline)) == 0) {
      if (killed) return;
      kill(child, SIGKILL);
      killed = true;
      deadline = Clock::now() + std::chrono::seconds(2);  // let the ends arrive
      continue;
    }
    if (watched[0].revents) {
      // The master reports EIO once no process has the terminal open.
      if (!detail::readAvailable(terminal.master, result.output)) masterOpen = false;
      playScript(request, terminal.master.get(), result, searchFrom, played);
    }
    if (watched[1].revents &&
        !detail::readAvailable(terminal.output.readEnd, result.standardOutput)) {
      terminal.output.readEnd.close();
    }
    if (watched[2].revents &&
        !detail::readAvailable(terminal.error.readEnd, result.standardError)) {
      terminal.error.readEnd.close();
    }
  }
}

}  // namespace

PtyResult runToolUnderPty(const PtyRequest& request) {
  return runCommandUnderPty(toolCommand(), request);
}

PtyResult runCommandUnderPty(const std::vector<std::string>& command, const PtyRequest& request) {
  detail::keepStandardDescriptorsTaken();
  std::vector<std::string> words = command;
  words.insert(words.end(), request.arguments.begin(), request.arguments.end());

  winsize size{};
  size.ws_col = static_cast<unsigned short>(request.columns);
  size.ws_row = static_cast<unsigned short>(request.rows);
  PtyResult result;
  PseudoTerminal pseudoTerminal(&size);
  if (!pseudoTerminal.opened()) return result;
  Terminal terminal{pseudoTerminal.takeMaster(), pseudoTerminal.takeSlave(),
                    pipeFor(request.output), pipeFor(request.error)};
  const int master = terminal.master.get();
  const int slave = terminal.slave.get();
  detail::Pipe unreadInputPipe = request.asForegroundJob ? detail::makePipe() : detail::Pipe{};
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  termios before{};
  tcgetattr(slave, &before);

  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(request.timeoutSeconds);
  const pid_t child = fork();
  if (child == 0) {
    arrangeChild(request, terminal);
    if (request.asForegroundJob) {
      runAsForegroundJob(words, request.workingDirectory, slave, unreadInputPipe.writeEnd);
    }
    if (request.asOrphanedJob) runAsOrphanedJob(words, request.workingDirectory);
    detail::executeInChild(words, request.workingDirectory);
  }
  terminal.slave.close();
  terminal.output.writeEnd.close();
  terminal.error.writeEnd.close();
  unreadInputPipe.writeEnd.close();
  if (child > 0) {
    for (const FileDescriptor* end :
         {&terminal.master, &terminal.output.readEnd, &terminal.error.readEnd}) {
      if (end->valid()) detail::setNonBlocking(*end);
    }
    collect(request, terminal, result, child, deadline);
    const detail::ChildExit exit = detail::waitForChild(child, deadline);
    result.exitStatus = exit.exitStatus;
    result.termSignal = exit.termSignal;
    termios after{};
    result.settingsRestored = tcgetattr(master, &after) == 0 && sameSettings(before, after);
    if (unreadInputPipe.readEnd.valid()) {
      result.unreadInput = detail::readToEnd(unreadInputPipe.readEnd);
    }
  }
  return result;
}

}  // namespace quorle::testing

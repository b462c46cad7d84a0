#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "io/write_all.h"
#include "testing/child_process.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

using detail::Clock;

bool sameSettings(const termios& before, const termios& after) {
  return before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
         before.c_cflag == after.c_cflag && before.c_lflag == after.c_lflag &&
         std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0 &&
         cfgetispeed(&before) == cfgetispeed(&after) && cfgetospeed(&before) == cfgetospeed(&after);
}

struct Terminal {
  int master = -1;
  int slave = -1;
  detail::Pipe output, error;
};

// In the child: the pseudo-terminal becomes the controlling terminal and
// the standard descriptors as the request asks.
void arrangeChild(const PtyRequest& request, const Terminal& terminal) {
  setsid();
  ioctl(terminal.slave, TIOCSCTTY, 0);
  if (request.standardInputFromNull) {
    detail::redirectToNull(STDIN_FILENO);
  } else {
    dup2(terminal.slave, STDIN_FILENO);
  }
  dup2(request.standardOutputToPipe ? terminal.output.writeEnd : terminal.slave, STDOUT_FILENO);
  dup2(request.separateStandardError ? terminal.error.writeEnd : terminal.slave, STDERR_FILENO);
}

// In the session leader: runs the command as its foreground job, waits for
// it and ends as it ended. Neither dumps core (SIGQUIT).
[[noreturn]] void runAsForegroundJob(const std::vector<std::string>& command,
                                     const std::string& directory, int terminal) {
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
  if (!WIFSIGNALED(status)) _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  std::signal(WTERMSIG(status), SIG_DFL);
  raise(WTERMSIG(status));
  _exit(127);
}

// Types the sends of every step whose text has now appeared.
void playScript(const PtyRequest& request, int master, PtyResult& result, std::size_t& searchFrom) {
  while (result.stepsDone < request.script.size()) {
    const PtyStep& step = request.script[result.stepsDone];
    const std::size_t found = result.output.find(step.whenOutputContains, searchFrom);
    if (found == std::string::npos) return;
    searchFrom = found + step.whenOutputContains.size();
    if (step.act) {
      step.act(master);
    } else {
      writeAll(master, step.send);
    }
    ++result.stepsDone;
  }
}

// Collects the terminal's output and the pipes until all reach their end
// (the child and everything it started have let go of them).
void collect(const PtyRequest& request, Terminal& terminal, PtyResult& result, pid_t child,
             Clock::time_point deadline) {
  std::size_t searchFrom = 0;
  playScript(request, terminal.master, result, searchFrom);
  int master = terminal.master;  // -1 here at its end; the object keeps it for the settings
  bool killed = false;
  while (master >= 0 || terminal.output.readEnd >= 0 || terminal.error.readEnd >= 0) {
    pollfd watched[3] = {{master, POLLIN, 0},
                         {terminal.output.readEnd, POLLIN, 0},
                         {terminal.error.readEnd, POLLIN, 0}};
    if (poll(watched, 3, detail::millisecondsUntil(deadline)) == 0) {
      if (killed) return;
      kill(child, SIGKILL);
      killed = true;
      deadline = Clock::now() + std::chrono::seconds(2);  // let the ends arrive
      continue;
    }
    if (watched[0].revents) {
      // The master reports EIO once no process has the terminal open.
      if (!detail::readAvailable(master, result.output)) master = -1;
      playScript(request, terminal.master, result, searchFrom);
    }
    if (watched[1].revents &&
        !detail::readAvailable(terminal.output.readEnd, result.standardOutput)) {
      detail::closeDescriptor(terminal.output.readEnd);
    }
    if (watched[2].revents &&
        !detail::readAvailable(terminal.error.readEnd, result.standardError)) {
      detail::closeDescriptor(terminal.error.readEnd);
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

  Terminal terminal;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(request.columns);
  size.ws_row = static_cast<unsigned short>(request.rows);
  PtyResult result;
  if (openpty(&terminal.master, &terminal.slave, nullptr, nullptr, &size) != 0) return result;
  fcntl(terminal.master, F_SETFD, FD_CLOEXEC);
  fcntl(terminal.slave, F_SETFD, FD_CLOEXEC);
  if (request.standardOutputToPipe) terminal.output = detail::makePipe();
  if (request.separateStandardError) terminal.error = detail::makePipe();
  termios before{};
  tcgetattr(terminal.slave, &before);

  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(request.timeoutSeconds);
  const pid_t child = fork();
  if (child == 0) {
    arrangeChild(request, terminal);
    if (request.asForegroundJob) {
      runAsForegroundJob(words, request.workingDirectory, terminal.slave);
    }
    detail::executeInChild(words, request.workingDirectory);
  }
  detail::closeDescriptor(terminal.slave);
  detail::closeDescriptor(terminal.output.writeEnd);
  detail::closeDescriptor(terminal.error.writeEnd);
  if (child > 0) {
    for (const int descriptor :
         {terminal.master, terminal.output.readEnd, terminal.error.readEnd}) {
      if (descriptor >= 0) detail::setNonBlocking(descriptor);
    }
    collect(request, terminal, result, child, deadline);
    const detail::ChildExit exit = detail::waitForChild(child, deadline);
    result.exitStatus = exit.exitStatus;
    result.termSignal = exit.termSignal;
    termios after{};
    result.settingsRestored =
        tcgetattr(terminal.master, &after) == 0 && sameSettings(before, after);
  }
  detail::closeDescriptor(terminal.master);
  detail::closeDescriptor(terminal.output.readEnd);
  detail::closeDescriptor(terminal.error.readEnd);
  return result;
}

}  // namespace quorle::testing

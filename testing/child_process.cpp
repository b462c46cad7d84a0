/*
 * POSIX building blocks for running a command in a child process and collecting its output and its
 * end. In the child, standard descriptors are pointed at /dev/null and the process is replaced by
 * the command; status 127 tells that this could not be done. In the parent, pipes are made and
 * drained, and the child is reaped against a deadline.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

namespace quorle::testing::detail {

void executeInChild(const std::vector<std::string>& command, const std::string& directory) {
  // The signal mask and ignored signals survive exec, so the command would otherwise inherit
  // whatever the test process blocks or ignores.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
  // _exit skips the exit handlers and stdio flushing, which belong to the parent and would run
  // twice.
  if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
  std::vector<char*> words;
  words.reserve(command.size() + 1);
  // The pointers borrow from `command`; execvp needs the null after the last one.
  for (const std::string& word : command) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);
  execvp(words[0], words.data());
  _exit(127);
}

namespace {

ChildExit exitOf(int status) {
  ChildExit result;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
  return result;
}

}  // namespace

ChildExit waitForChild(pid_t child, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) return exitOf(status);
    if (ended < 0 && errno != EINTR) return {};
    if (Clock::now() >= deadline) {
      // An ended child stays a zombie until reaped, so its number cannot have passed to another
      // process. If it ended just before the kill, its own status is still returned.
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return exitOf(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Pipe makePipe() {
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

void setNonBlocking(const FileDescriptor& descriptor) {
  fcntl(descriptor.get(), F_SETFL, fcntl(descriptor.get(), F_GETFL) | O_NONBLOCK);
}

bool readAvailable(const FileDescriptor& descriptor, std::string& sink) {
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(descriptor.get(), buffer, sizeof buffer);
    if (count > 0) {
      // One read at a time: the caller looks at what came before reading
      // on, or a child that writes as fast as this reads would run to its
      // end before a script could answer what it showed first.
      sink.append(buffer, static_cast<std::size_t>(count));
      return true;
    }
    if (count < 0 && errno == EINTR) continue;
    // EAGAIN means nothing has come yet, so the descriptor stays in use; a count of 0 is the end.
    return count < 0 && errno == EAGAIN;
  }
}

std::string readToEnd(const FileDescriptor& descriptor) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(descriptor.get(), buffer, sizeof buffer);
    if (count > 0) {
      text.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      return text;
    }
  }
}

int millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // A negative timeout would make poll wait forever.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void redirectToNull(int standardDescriptor) {
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) _exit(127);
  dup2(null, standardDescriptor);
  // If the standard descriptor was closed, open may return that very number, and closing it would
  // undo the redirection.
  if (null != standardDescriptor) close(null);
}

}  // namespace quorle::testing::detail

namespace quorle::testing::detail {

void keepStandardDescriptorsTaken() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    // Going upwards matters: open takes the lowest free number, so once 0 is taken, a closed 1 is
    // filled next.
    if (fcntl(descriptor, F_GETFD) != -1) continue;
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != descriptor) close(opened);
  }
}

}  // namespace quorle::testing::detail

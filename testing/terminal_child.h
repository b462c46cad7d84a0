#pragma once

#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>

#include "console/raw_mode.h"

/// In-process tests of the terminal's owner: a pseudo-terminal, and child
/// processes that work on its slave side.
namespace quorle::testing {

/// A pseudo-terminal whose slave side a child works on.
struct PseudoTerminal {
  PseudoTerminal() { openpty(&master, &slave, nullptr, nullptr, nullptr); }
  ~PseudoTerminal() {
    close(master);
    close(slave);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  bool opened() const { return master >= 0 && slave >= 0; }
  termios settings() const {
    termios current{};
    tcgetattr(slave, &current);
    return current;
  }
  void change(const termios& settings) const { tcsetattr(slave, TCSANOW, &settings); }
  int master = -1;
  int slave = -1;
};

/// Runs `body` in a child process of its own process group (so that a stop
/// signal really stops it); the child ends with the status `body` returns,
/// and dumps no core when a signal ends it. The pseudo-terminal is not the
/// child's controlling terminal: the child is told that its own group is
/// in the terminal's foreground, unless `body` puts in calls of its own.
inline pid_t runInChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    TerminalSettingsCalls calls = systemTerminalSettingsCalls();
    calls.foregroundGroup = [](int /*descriptor*/) { return getpgrp(); };
    useTerminalSettingsCalls(calls);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    _exit(body());
  }
  return child;
}

/// The status of the child once it stops or ends, as waitpid gives it.
inline int waitForChild(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
  return status;
}

/// Ends a child that is stopped (after a failed expectation).
inline void endChild(pid_t child, int status) {
  if (!WIFSTOPPED(status)) return;
  kill(child, SIGKILL);
  kill(child, SIGCONT);
  waitForChild(child);
}

/// Whether the child ended by exiting with `code`.
inline bool exitedWith(int status, int code) {
  return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

}  // namespace quorle::testing

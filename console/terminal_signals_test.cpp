// The signal layer under raw mode, in child processes on a pseudo-terminal:
// which signals are held, which handlers exist when, and what a stop or an
// ending signal does to the terminal's settings through their owner.
#include "console/terminal_signals.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "console/posix_terminal.h"
#include "console/raw_mode.h"
#include "console/raw_settings.h"
#include "testing/signal_support.h"
#include "testing/terminal_child.h"
#include "testing/terminal_settings.h"

namespace quorle {
namespace {

using testing::endChild;
using testing::isRaw;
using testing::PseudoTerminal;
using testing::runInChild;
using testing::sameSettings;
using testing::waitForChild;

bool isBlocked(int signal) {
  sigset_t current;
  sigprocmask(SIG_BLOCK, nullptr, &current);
  return sigismember(&current, signal) == 1;
}

TEST(HeldTerminalSignalsTest, BlocksEveryTableSignalAndPutsTheMaskBack) {
  sigset_t previous;
  sigset_t onlyUsr1;
  sigemptyset(&onlyUsr1);
  sigaddset(&onlyUsr1, SIGUSR1);
  sigprocmask(SIG_SETMASK, &onlyUsr1, &previous);
  {
    const HeldTerminalSignals held;
    // SIGTTOU too: nothing can stop the process while the others are held.
    for (const TerminalSignal& row : terminalSignals()) {
      if (!testing::systemCarriesSignal(row.signal)) continue;  // an emulator's limit
      EXPECT_TRUE(isBlocked(row.signal)) << strsignal(row.signal);
    }
  }
  for (const TerminalSignal& row : terminalSignals()) {
    if (!testing::systemCarriesSignal(row.signal)) continue;
    EXPECT_EQ(isBlocked(row.signal), row.signal == SIGUSR1) << strsignal(row.signal);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// The rule, stated apart from the table: every catchable signal whose
// default action ends or stops the process has a row, the real-time ones
// included, with the kind of its default action.
TEST(TerminalSignalsTest, EveryCatchableEndingOrStoppingSignalHasARow) {
  const std::array uncatchable = {SIGKILL, SIGSTOP};
  const std::array ignoredByDefault = {SIGCHLD, SIGCONT, SIGURG, SIGWINCH};
  const std::array ignoredByTheTool = {SIGPIPE, SIGXFSZ};  // a failed write is reported instead
  const std::array stopping = {SIGTSTP, SIGTTIN, SIGTTOU};
  const auto holds = [](const auto& list, int signal) {
    return std::find(list.begin(), list.end(), signal) != list.end();
  };
  const std::vector<TerminalSignal> rows = terminalSignals();
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    const auto row = std::find_if(rows.begin(), rows.end(), [signal](const TerminalSignal& each) {
      return each.signal == signal;
    });
    const bool exempt = holds(uncatchable, signal) || holds(ignoredByDefault, signal) ||
                        holds(ignoredByTheTool, signal);
    struct sigaction current {};
    // Between the classic and the real-time signals, the C library keeps a
    // few for its threads and refuses them to the program.
    const bool reservedByTheLibrary =
        signal < SIGRTMIN && sigaction(signal, nullptr, &current) != 0;
    if (exempt || reservedByTheLibrary) {
      EXPECT_EQ(row, rows.end()) << "signal " << signal << " needs no row";
      continue;
    }
    ASSERT_NE(row, rows.end()) << "signal " << signal << " (" << strsignal(signal)
                               << ") has no row";
    EXPECT_EQ(row->kind, holds(stopping, signal) ? SignalKind::kStops : SignalKind::kEnds)
        << strsignal(signal);
  }
}

/// The handler of each signal of the table, in the table's order.
std::vector<void (*)(int)> currentHandlers() {
  std::vector<void (*)(int)> handlers;
  for (const TerminalSignal& row : terminalSignals()) {
    struct sigaction now {};
    sigaction(row.signal, nullptr, &now);
    handlers.push_back(now.sa_handler);
  }
  return handlers;
}

TEST(TerminalSignalsTest, HandlersLastOnlyWhileTheTerminalIsRaw) {
  PseudoTerminal terminal;
  const pid_t child = runInChild([&terminal] {
    dup2(terminal.slave, STDIN_FILENO);
    dup2(terminal.slave, STDOUT_FILENO);
    std::signal(SIGHUP, SIG_IGN);  // as under nohup: stays ignored
    // What was there before (the default, or a sanitizer's own handler for
    // the crash signals) is what must be there again afterwards.
    const std::vector<void (*)(int)> before = currentHandlers();
    PosixTerminal posix;
    if (!posix.enterRawMode()) return 1;
    for (const TerminalSignal& row : terminalSignals()) {
      struct sigaction now {};
      sigaction(row.signal, nullptr, &now);
      if ((now.sa_handler == SIG_IGN) != (row.signal == SIGHUP)) return 2;
      if (now.sa_handler == SIG_DFL) return 3;
    }
    posix.restoreMode();
    if (currentHandlers() != before) return 4;
    return 0;
  });
  const int status = waitForChild(child);
  // 2: an ignored signal was taken over; 3: a signal has no handler in raw
  // mode; 4: a handler outlived the raw mode.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  endChild(child, status);
}

TEST(TerminalSignalsTest, EveryStopRestoresAndEveryContinueMakesRawAgain) {
  PseudoTerminal terminal;
  const termios saved = terminal.settings();
  // What `stty` might change while the process is stopped.
  termios changed = saved;
  changed.c_cc[VERASE] = saved.c_cc[VERASE] == 8 ? 127 : 8;
  changed.c_lflag ^= ECHOK;

  const pid_t child = runInChild([&] {
    if (!startRawMode(terminal.slave)) return 90;  // not made raw
    for (int cycle = 0; cycle < 2; ++cycle) {
      raise(SIGTSTP);
      termios now{};
      tcgetattr(terminal.slave, &now);
      if (!sameSettings(now, rawSettings(changed))) return 10 + cycle;
    }
    stopRawMode();
    return 0;
  });
  for (const termios& expected : {saved, changed}) {
    const int status = waitForChild(child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
    EXPECT_TRUE(sameSettings(terminal.settings(), expected)) << "not restored while stopped";
    tcsetattr(terminal.slave, TCSANOW, &changed);
    kill(child, SIGCONT);
  }
  const int status = waitForChild(child);
  // 10 + n: not raw (from the changed settings) after continue number n.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(sameSettings(terminal.settings(), changed))
      << "the change made while stopped is lost";
  endChild(child, status);
}

/// A session on the pseudo-terminal: its leader plays the shell. The job
/// makes the terminal raw in the foreground and is stopped (SIGTSTP), then
/// continued in the background (bg), where it must stop again with the
/// terminal as it was; `finish` then does what the shell does next and
/// gives the leader's exit status: 3 or 4 when the job went on in the
/// background, raw.
int playJobContinuedInTheBackground(PseudoTerminal& terminal,
                                    const std::function<int(pid_t job)>& finish) {
  const termios saved = terminal.settings();
  const pid_t shell = fork();
  if (shell == 0) {
    alarm(20);  // a hang guard
    setsid();
    ioctl(terminal.slave, TIOCSCTTY, 0);
    const pid_t job = runInChild([&] {
      alarm(20);                                                     // a hang guard
      while (tcgetpgrp(terminal.slave) != getpgrp()) sched_yield();  // until fg
      if (!startRawMode(terminal.slave)) return 90;                  // not made raw
      raise(SIGTSTP);
      termios now{};
      tcgetattr(terminal.slave, &now);
      return sameSettings(now, rawSettings(saved)) ? 0 : 1;
    });
    setpgid(job, job);
    tcsetpgrp(terminal.slave, job);
    std::signal(SIGTTOU, SIG_IGN);  // the shell takes the terminal back
    if (!WIFSTOPPED(waitForChild(job))) _exit(2);
    tcsetpgrp(terminal.slave, getpgrp());
    kill(job, SIGCONT);  // bg
    if (!WIFSTOPPED(waitForChild(job))) _exit(3);
    if (!sameSettings(terminal.settings(), saved)) _exit(4);
    _exit(finish(job));
  }
  const int status = waitForChild(shell);
  endChild(shell, status);
  return status;
}

TEST(TerminalSignalsTest, ContinuedInTheBackgroundStopsInsteadOfGoingRaw) {
  PseudoTerminal terminal;
  const int status = playJobContinuedInTheBackground(terminal, [&terminal](pid_t job) {
    tcsetpgrp(terminal.slave, job);
    kill(job, SIGCONT);  // fg
    const int jobStatus = waitForChild(job);
    if (WIFSTOPPED(jobStatus)) kill(job, SIGKILL);
    return WIFEXITED(jobStatus) ? 10 + WEXITSTATUS(jobStatus) : 5;
  });
  // 11: not raw after fg.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 10) << "status " << status;
}

// Stopped again in the background, the job is sent SIGTERM and SIGCONT (as
// `kill %1` does): the ending signal is not held while it is stopped, so it
// ends the job as soon as it can go on.
TEST(TerminalSignalsTest, StoppedInTheBackgroundIsEndedByAnEndingSignal) {
  PseudoTerminal terminal;
  const termios saved = terminal.settings();
  const int status = playJobContinuedInTheBackground(terminal, [](pid_t job) {
    kill(job, SIGTERM);
    kill(job, SIGCONT);
    const int jobStatus = waitForChild(job);
    if (WIFSTOPPED(jobStatus)) kill(job, SIGKILL);
    return WIFSIGNALED(jobStatus) && WTERMSIG(jobStatus) == SIGTERM ? 0 : 6;
  });
  // 6: the job stopped again, or went on, instead of ending by SIGTERM.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(sameSettings(terminal.settings(), saved));
}

// Another run on the same terminal (or the person) changes the settings
// after this process made them raw: neither a stop nor an ending signal
// puts this process's saved settings over that change.
TEST(TerminalSignalsTest, SettingsChangedByAnotherRunAreLeftAlone) {
  PseudoTerminal terminal;
  const termios saved = terminal.settings();
  termios other = saved;
  other.c_lflag ^= ECHOK;
  const pid_t child = runInChild([&] {
    if (!startRawMode(terminal.slave)) return 90;  // not made raw
    tcsetattr(terminal.slave, TCSANOW, &other);
    raise(SIGTSTP);
    // Continued: the settings found are saved again and made raw; a second
    // change then stays through the ending signal as well.
    tcsetattr(terminal.slave, TCSANOW, &other);
    raise(SIGTERM);
    return 0;
  });
  int status = waitForChild(child);
  ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
  EXPECT_TRUE(sameSettings(terminal.settings(), other)) << "a stop put its own settings back";
  kill(child, SIGCONT);
  status = waitForChild(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_TRUE(sameSettings(terminal.settings(), other)) << "an ending put its own settings back";
  endChild(child, status);
}

/// Recurses until the stack runs out; each frame holds a kilobyte that the
/// compiler cannot leave out.
[[gnu::noinline]] int recurseWithoutEnd(int depth) {
  volatile char frame[1024] = {};
  frame[static_cast<unsigned>(depth) % sizeof frame] = 1;
  if (depth < 0) return 0;  // never: keeps the recursion from looking endless
  return recurseWithoutEnd(depth + 1) + frame[0];
}

TEST(TerminalSignalsTest, StackOverflowStillRestores) {
  PseudoTerminal terminal;
  const termios saved = terminal.settings();
  const pid_t child = runInChild([&] {
    // A small stack, so that it runs out soon (an emulator may keep a stack
    // size of its own; the recursion reaches its end there as well).
    constexpr rlim_t kSmallStack = rlim_t{256} * 1024;
    const rlimit small{kSmallStack, kSmallStack};
    setrlimit(RLIMIT_STACK, &small);
    if (!startRawMode(terminal.slave)) return 90;  // not made raw
    return recurseWithoutEnd(0);
  });
  const int status = waitForChild(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << "status " << status;
  EXPECT_TRUE(sameSettings(terminal.settings(), saved)) << "the crash left the terminal raw";
  endChild(child, status);
}

TEST(TerminalSignalsTest, StopArrivingWhileAnEndingSignalIsHandledIsNotActedOn) {
  for (const int ending : {SIGTERM, SIGUSR1, SIGSEGV}) {
    PseudoTerminal terminal;
    const termios saved = terminal.settings();
    const pid_t child = runInChild([&] {
      if (!startRawMode(terminal.slave)) return 90;  // not made raw
      // Both arrive while held; the ending one, lower in number, is
      // delivered first, and the stop then finds its handler running.
      const HeldTerminalSignals held;
      raise(SIGTSTP);
      raise(ending);
      return 0;
    });
    const int status = waitForChild(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending)
        << strsignal(ending) << ": status " << status;
    EXPECT_TRUE(sameSettings(terminal.settings(), saved)) << strsignal(ending);
    EXPECT_FALSE(isRaw(terminal.settings())) << strsignal(ending);
    endChild(child, status);
  }
}

}  // namespace
}  // namespace quorle

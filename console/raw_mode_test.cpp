// The owner of the terminal's settings, in child processes on a
// pseudo-terminal: what a run changes, what it puts back, and that runs
// overlapping on one terminal, in any order, leave it as they found it.
#include "console/raw_mode.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/console_services.h"
#include "console/posix_terminal.h"
#include "console/raw_settings.h"
#include "testing/terminal_child.h"
#include "testing/terminal_settings.h"

namespace quorle {
namespace {

using testing::endChild;
using testing::exitedWith;
using testing::isRaw;
using testing::PseudoTerminal;
using testing::runInChild;
using testing::sameSettings;
using testing::waitForChild;

// The pseudo-terminal of these tests is no child's controlling terminal;
// the foreground group they see is the one a test names.
pid_t anotherGroup(int /*descriptor*/) { return getpgrp() + 1; }
pid_t ownGroup(int /*descriptor*/) { return getpgrp(); }

/// A pipe between the test and a child.
struct Channel {
  Channel() {
    int ends[2] = {-1, -1};
    if (pipe(ends) == 0) {
      readEnd = ends[0];
      writeEnd = ends[1];
    }
  }
  ~Channel() {
    close(readEnd);
    close(writeEnd);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  void send(char byte) const { (void)!write(writeEnd, &byte, 1); }
  /// The next byte; 0 when the other side has closed it.
  char receive() const {
    char byte = 0;
    if (read(readEnd, &byte, 1) != 1) byte = 0;
    return byte;
  }
  int readEnd = -1;
  int writeEnd = -1;
};

// ---- Runs stepped call by call ----
//
// In the child, each read and write of the settings waits for the test's
// go-ahead and reports when it is done: the test chooses the interleaving.

const Channel* goAhead = nullptr;  // in the child: the test's go-aheads
const Channel* report = nullptr;   // in the child: back to the test

constexpr char kCallDone = 'c';
constexpr char kRunEnded = 'e';

template <typename Call>
int gated(const Call& call) {
  goAhead->receive();
  const int result = call();
  const int savedErrno = errno;
  report->send(kCallDone);
  errno = savedErrno;
  return result;
}

int gatedRead(int descriptor, termios* settings) {
  return gated([&] { return tcgetattr(descriptor, settings); });
}

int gatedWrite(int descriptor, const termios* settings) {
  return gated([&] { return tcsetattr(descriptor, TCSANOW, settings); });
}

/// One run whose every read and write of the settings is made only when
/// the test lets it.
class SteppedRun {
 public:
  explicit SteppedRun(int terminal) {
    child_ = runInChild([this, terminal] {
      goAhead = &goAhead_;
      report = &report_;
      useTerminalSettingsCalls({gatedRead, gatedWrite, ownGroup, tcdrain});
      startRawMode(terminal);
      stopRawMode();
      report_.send(kRunEnded);
      return 0;
    });
  }
  ~SteppedRun() {
    if (!ended_) kill(child_, SIGKILL);
    waitForChild(child_);
  }
  SteppedRun(const SteppedRun&) = delete;
  SteppedRun& operator=(const SteppedRun&) = delete;

  /// Lets the run make its next call; nothing once it has ended.
  void step() {
    if (ended_) return;
    goAhead_.send('g');
    ended_ = report_.receive() != kCallDone;
  }
  bool ended() const { return ended_; }

 private:
  Channel goAhead_, report_;
  pid_t child_ = -1;
  bool ended_ = false;
};

/// Every order of `ones` steps of run 1 among `zeros` steps of run 0.
std::vector<std::string> everySchedule(int zeros, int ones) {
  if (zeros == 0 || ones == 0) return {std::string(zeros, '0') + std::string(ones, '1')};
  std::vector<std::string> schedules;
  for (const std::string& rest : everySchedule(zeros - 1, ones)) schedules.push_back("0" + rest);
  for (const std::string& rest : everySchedule(zeros, ones - 1)) schedules.push_back("1" + rest);
  return schedules;
}

// The reads and writes of two runs, interleaved in every possible order
// (each run reads, switches, reads back; then reads and puts back: at most
// five calls, and the end). Whatever the order, the terminal ends as it
// was: a run that reads the other's raw settings changes nothing and puts
// nothing back.
TEST(RawModeTest, NoInterleavingOfTwoRunsLeavesTheTerminalChanged) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.opened());
  const termios before = terminal.settings();
  constexpr int kStepsOfARun = 6;
  std::vector<std::string> leftChanged;
  for (const std::string& schedule : everySchedule(kStepsOfARun, kStepsOfARun)) {
    terminal.change(before);
    {
      SteppedRun first(terminal.slave);
      SteppedRun second(terminal.slave);
      for (const char run : schedule) (run == '0' ? first : second).step();
      EXPECT_TRUE(first.ended() && second.ended()) << schedule << ": more calls than expected";
    }
    if (!sameSettings(terminal.settings(), before)) leftChanged.push_back(schedule);
  }
  EXPECT_EQ(leftChanged, std::vector<std::string>{})
      << "orders of the calls (0: first run, 1: second) that leave the terminal changed";
}

// ---- Whole runs ----

/// A run that takes the terminal, tells the test, and puts it back when the
/// test says so. Its exit status: 0, or 1 when the terminal was not raw.
class HeldRun {
 public:
  explicit HeldRun(int terminal) {
    child_ = runInChild([this, terminal] {
      const bool raw = startRawMode(terminal);
      report_.send(raw ? 'r' : 'n');
      goAhead_.receive();
      stopRawMode();
      return raw ? 0 : 1;
    });
    raw_ = report_.receive() == 'r';
  }
  ~HeldRun() { end(); }
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  bool raw() const { return raw_; }
  /// Lets the run put the terminal back and end; its status.
  int end() {
    if (child_ < 0) return status_;
    goAhead_.send('g');
    status_ = waitForChild(child_);
    endChild(child_, status_);
    child_ = -1;
    return status_;
  }

 private:
  Channel goAhead_, report_;
  pid_t child_ = -1;
  bool raw_ = false;
  int status_ = -1;
};

/// "s2" for the start of run 2, "e2" for its end.
std::string eventOf(char kind, int run) {
  std::string event(1, kind);
  event += std::to_string(run);
  return event;
}

/// Every order of starting and ending `runs` runs, the runs numbered by
/// their start: "s0 s1 e1 e0" is one.
void addOrders(int runs, int started, std::vector<bool>& ended, std::vector<std::string>& prefix,
               std::vector<std::vector<std::string>>& orders) {
  bool allEnded = started == runs;
  if (started < runs) {
    prefix.push_back(eventOf('s', started));
    addOrders(runs, started + 1, ended, prefix, orders);
    prefix.pop_back();
  }
  for (int run = 0; run < started; ++run) {
    if (ended[run]) continue;
    allEnded = false;
    ended[run] = true;
    prefix.push_back(eventOf('e', run));
    addOrders(runs, started, ended, prefix, orders);
    prefix.pop_back();
    ended[run] = false;
  }
  if (allEnded) orders.push_back(prefix);
}

std::vector<std::vector<std::string>> everyOrderOfStartAndEnd(int runs) {
  std::vector<std::vector<std::string>> orders;
  std::vector<bool> ended(static_cast<std::size_t>(runs), false);
  std::vector<std::string> prefix;
  addOrders(runs, 0, ended, prefix, orders);
  return orders;
}

TEST(RawModeTest, OverlappingRunsInEveryOrderOfStartAndEndLeaveTheTerminalAsFound) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.opened());
  const termios before = terminal.settings();
  for (const int runs : {2, 4}) {
    for (const std::vector<std::string>& order : everyOrderOfStartAndEnd(runs)) {
      std::string shown;
      for (const std::string& event : order) shown += event + " ";
      SCOPED_TRACE(shown);
      terminal.change(before);
      std::vector<std::unique_ptr<HeldRun>> started;
      for (const std::string& event : order) {
        const auto run = static_cast<std::size_t>(std::stoi(event.substr(1)));
        if (event[0] == 's') {
          started.push_back(std::make_unique<HeldRun>(terminal.slave));
          EXPECT_TRUE(started.back()->raw()) << "run " << run << " is not in raw mode";
        } else {
          EXPECT_TRUE(exitedWith(started[run]->end(), 0)) << "run " << run;
        }
      }
      EXPECT_TRUE(sameSettings(terminal.settings(), before));
    }
  }
}

// Settings count as the run's own only when every flag, control character
// and speed is as it set them: a change to any one of them, made by another
// program while the run has the terminal, stays when the run ends.
TEST(RawModeTest, ChangeOfAnyOneFieldByAnotherProgramIsKept) {
  const struct {
    const char* change;
    std::function<void(termios&)> make;
  } cases[] = {
      {"a flag", [](termios& settings) { settings.c_lflag ^= ECHOK; }},
      {"one control character",
       [](termios& settings) { settings.c_cc[VERASE] = settings.c_cc[VERASE] == 8 ? 127 : 8; }},
      {"the output speed",
       [](termios& settings) {
         cfsetospeed(&settings, cfgetospeed(&settings) == B9600 ? B19200 : B9600);
       }},
      {"the input speed",
       [](termios& settings) {
         cfsetispeed(&settings, cfgetispeed(&settings) == B9600 ? B19200 : B9600);
       }},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.change);
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.opened());
    const termios before = terminal.settings();
    HeldRun run(terminal.slave);
    ASSERT_TRUE(run.raw());
    termios other = terminal.settings();
    entry.make(other);
    terminal.change(other);
    ASSERT_FALSE(sameSettings(terminal.settings(), rawSettings(before)))
        << "the terminal did not take the change";
    EXPECT_TRUE(exitedWith(run.end(), 0));
    EXPECT_TRUE(sameSettings(terminal.settings(), other)) << "the run put its settings over it";
  }
}

// ---- A driver that behaves otherwise ----

// A driver that takes raw settings with a flag of its own (and others as
// they are given).
int adjustingWrite(int descriptor, const termios* settings) {
  termios adjusted = *settings;
  if ((adjusted.c_lflag & ICANON) == 0) adjusted.c_lflag |= ECHOCTL;
  return tcsetattr(descriptor, TCSANOW, &adjusted);
}

int failingWrite(int /*descriptor*/, const termios* /*settings*/) {
  errno = EIO;
  return -1;
}

bool writeSeen = false;  // in the child

int recordingWrite(int descriptor, const termios* settings) {
  writeSeen = true;
  return tcsetattr(descriptor, TCSANOW, settings);
}

TEST(RawModeTest, SettingsComeBackWhateverTheDriverMadeOfTheRawOnes) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.opened());
  termios before = terminal.settings();
  before.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  terminal.change(before);
  const pid_t child = runInChild([&terminal] {
    useTerminalSettingsCalls({tcgetattr, adjustingWrite, ownGroup, tcdrain});
    if (!startRawMode(terminal.slave)) return 1;
    if ((terminal.settings().c_lflag & ECHOCTL) == 0) return 2;  // not adjusted: no test
    stopRawMode();
    return 0;
  });
  const int status = waitForChild(child);
  EXPECT_TRUE(exitedWith(status, 0)) << "status " << status;
  EXPECT_TRUE(sameSettings(terminal.settings(), before)) << "the run left its raw settings";
  endChild(child, status);
}

// Each call fails once with EINTR (a signal came) before it is made.
bool interruptNext = true;  // in the child

bool interruptedThisTime() {
  interruptNext = !interruptNext;
  if (interruptNext) return false;
  errno = EINTR;
  return true;
}

int interruptedRead(int descriptor, termios* settings) {
  return interruptedThisTime() ? -1 : tcgetattr(descriptor, settings);
}

int interruptedWrite(int descriptor, const termios* settings) {
  return interruptedThisTime() ? -1 : tcsetattr(descriptor, TCSANOW, settings);
}

int interruptedDrain(int descriptor) { return interruptedThisTime() ? -1 : tcdrain(descriptor); }

TEST(RawModeTest, EveryCallIsMadeAgainAfterAnInterruption) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.opened());
  const termios before = terminal.settings();
  const pid_t child = runInChild([&terminal] {
    useTerminalSettingsCalls({interruptedRead, interruptedWrite, ownGroup, interruptedDrain});
    if (!startRawMode(terminal.slave)) return 1;
    if (!isRaw(terminal.settings())) return 2;
    stopRawMode();
    return 0;
  });
  const int status = waitForChild(child);
  EXPECT_TRUE(exitedWith(status, 0)) << "status " << status << " (1, 2: not made raw)";
  EXPECT_TRUE(sameSettings(terminal.settings(), before)) << "not put back";
  endChild(child, status);
}

// A terminal found in the raw state the run would set (another run's) is
// not the run's: it writes no settings, now or at its end.
TEST(RawModeTest, TerminalFoundRawIsNeitherChangedNorPutBack) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.opened());
  const termios raw = rawSettings(terminal.settings());
  terminal.change(raw);
  const pid_t child = runInChild([&terminal] {
    useTerminalSettingsCalls({tcgetattr, recordingWrite, ownGroup, tcdrain});
    if (!startRawMode(terminal.slave)) return 1;  // raw mode is in effect all the same
    stopRawMode();
    return writeSeen ? 2 : 0;
  });
  const int status = waitForChild(child);
  EXPECT_TRUE(exitedWith(status, 0)) << "status " << status << " (2: settings written)";
  EXPECT_TRUE(sameSettings(terminal.settings(), raw));
  endChild(child, status);
}

// A terminal that is not made raw (the settings cannot be changed, or the
// run is outside the terminal's foreground job) keeps its settings and is
// not asked for the cursor position: its reply would wait, echoed, in the
// line for the shell.
TEST(RawModeTest, TerminalNotMadeRawIsNotAskedForTheCursorPosition) {
  const struct {
    const char* why;
    TerminalSettingsCalls calls;
  } cases[] = {
      {"the settings cannot be changed", {tcgetattr, failingWrite, ownGroup, tcdrain}},
      {"outside the foreground job", {tcgetattr, recordingWrite, anotherGroup, tcdrain}},
      // No foreground group is told for a terminal that is not the
      // process's controlling one: another session's.
      {"another session's terminal", {tcgetattr, recordingWrite, tcgetpgrp, tcdrain}},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.why);
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.opened());
    const termios before = terminal.settings();
    const pid_t child = runInChild([&terminal, &entry] {
      useTerminalSettingsCalls(entry.calls);
      dup2(terminal.slave, STDIN_FILENO);
      dup2(terminal.slave, STDOUT_FILENO);
      PosixTerminal posix;
      ConsoleServices console(posix);
      console.consoleStart();
      console.writeLine("done");
      console.consoleStop();
      return writeSeen ? 2 : 0;
    });
    const int status = waitForChild(child);
    EXPECT_TRUE(exitedWith(status, 0)) << "status " << status << " (2: settings written)";
    std::string shown;
    char bytes[256];
    ssize_t count = 0;
    while ((count = read(terminal.master, bytes, sizeof bytes)) > 0) {
      shown.append(bytes, static_cast<std::size_t>(count));
      if (shown.find("done") != std::string::npos) break;
    }
    EXPECT_NE(shown.find("done"), std::string::npos);
    EXPECT_EQ(shown.find("\x1b[6n"), std::string::npos) << "the position query was sent";
    EXPECT_TRUE(sameSettings(terminal.settings(), before));
    endChild(child, status);
  }
}

// Changing the settings from outside the terminal's foreground job would
// stop the process (SIGTTOU): the run is moved to the background after it
// looked and before it switched. It neither stops nor changes the
// settings, and goes on in line mode.
TEST(RawModeTest, MovedToTheBackgroundBeforeTheSwitchGoesOnWithoutStopping) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.opened());
  const termios before = terminal.settings();
  const pid_t session = fork();
  if (session == 0) {
    alarm(20);  // a hang guard
    setsid();
    ioctl(terminal.slave, TIOCSCTTY, 0);
    // The job looks at the foreground before the shell gives it away: the
    // look finds its own group.
    const pid_t job = runInChild([&terminal] {
      TerminalSettingsCalls calls = systemTerminalSettingsCalls();
      calls.foregroundGroup = ownGroup;
      useTerminalSettingsCalls(calls);
      return startRawMode(terminal.slave) ? 1 : 0;
    });
    const int status = waitForChild(job);
    endChild(job, status);
    _exit(WIFSTOPPED(status) ? 3 : WIFEXITED(status) ? WEXITSTATUS(status) : 4);
  }
  const int status = waitForChild(session);
  // 1: the terminal was made raw from the background; 3: the job stopped.
  EXPECT_TRUE(exitedWith(status, 0)) << "status " << status;
  EXPECT_TRUE(sameSettings(terminal.settings(), before));
  endChild(session, status);
}

}  // namespace
}  // namespace quorle

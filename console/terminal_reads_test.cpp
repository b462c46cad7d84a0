// Reads of a terminal that another reader empties first, on a
// pseudo-terminal: a read never blocks, through the description the reader
// opens for itself and, where the terminal cannot be opened again, through
// the shared one.
#include "console/terminal_reads.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testing/terminal_child.h"

namespace quorle {
namespace {

using testing::exitedWith;
using testing::PseudoTerminal;
using testing::runInChild;
using testing::waitForChild;

bool readable(int descriptor) {
  pollfd ready{descriptor, POLLIN, 0};
  return poll(&ready, 1, 5000) == 1;
}

// The terminal cannot be opened again by this process: its device allows
// nobody, and the process is no longer root.
bool lockOut(int slave) {
  if (fchmod(slave, 0) != 0) return false;
  return geteuid() != 0 || setresuid(65534, 65534, 65534) == 0;
}

TEST(TerminalReadsTest, ALostRaceSaysNothingNowInsteadOfBlocking) {
  const struct {
    const char* how;
    bool reopenable;
  } cases[] = {{"a description of its own", true}, {"bytes counted first", false}};
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.how);
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.opened());
    termios raw = terminal.settings();
    cfmakeraw(&raw);
    terminal.change(raw);
    const int slave = terminal.slave;
    const int master = terminal.master;
    const pid_t child = runInChild([&entry, slave, master] {
      alarm(20);  // a hang guard: a blocking read ends the child with SIGALRM
      if (!entry.reopenable && !lockOut(slave)) return 10;
      TerminalReads first(slave);
      TerminalReads second(slave);
      if (write(master, "a", 1) != 1 || !readable(slave)) return 11;
      char byte = 0;
      // Both were woken; the first takes the byte, the second finds none.
      if (first.read(&byte, 1) != 1 || byte != 'a') return 12;
      if (second.read(&byte, 1) != TerminalReads::kNothingNow) return 13;
      // What comes next is read as before.
      if (write(master, "bc", 2) != 2 || !readable(slave)) return 14;
      char bytes[4] = {};
      const std::int64_t count = second.read(bytes, sizeof bytes);
      if (count < 1 || bytes[0] != 'b') return 15;
      return 0;
    });
    const int status = waitForChild(child);
    EXPECT_TRUE(exitedWith(status, 0)) << "status " << status << " (SIGALRM: a read blocked)";
  }
}

// In line mode the end-of-file key holds no byte: counted reads return the
// end of input at once instead of waiting for bytes that never come.
TEST(TerminalReadsTest, EndOfFileKeyInLineModeEndsTheInputWithCountedReads) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.opened());
  const int slave = terminal.slave;
  const int master = terminal.master;
  const pid_t child = runInChild([slave, master] {
    alarm(20);  // a hang guard
    if (!lockOut(slave)) return 10;
    TerminalReads reads(slave);
    termios settings{};
    tcgetattr(slave, &settings);
    const auto endOfFile = static_cast<char>(settings.c_cc[VEOF]);
    if (write(master, &endOfFile, 1) != 1 || !readable(slave)) return 11;
    char byte = 0;
    return reads.read(&byte, 1) == 0 ? 0 : 12;
  });
  const int status = waitForChild(child);
  EXPECT_TRUE(exitedWith(status, 0)) << "status " << status;
}

}  // namespace
}  // namespace quorle

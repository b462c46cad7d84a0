// The reader of strace's log that the system-call sweep builds on, on a
// fixed sample in the forms strace 6 writes with -y: a call left unfinished
// and resumed, a call interrupted and restarted, signals, an injected error
// and the exit. A change of these forms must fail here rather than leave
// calls out of the sweep without a word.
#include "testing/system_call_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorle::testing {
namespace {

constexpr std::string_view kLog =
    R"(execve("/b/quorle", ["/b/quorle", "in.ans", "out.ans", "-lf"], 0x7ffd2b1c8a40 /* 12 vars */) = 0
brk(NULL)                               = 0x55a9c11a2000
mmap(NULL, 8192, PROT_READ|PROT_WRITE, MAP_PRIVATE|MAP_ANONYMOUS, -1, 0) = 0x7fed2ba98000
openat(AT_FDCWD</t>, "/lib/x86_64-linux-gnu/libc.so.6", O_RDONLY|O_CLOEXEC) = 3</usr/lib/x86_64-linux-gnu/libc.so.6>
close(3</usr/lib/x86_64-linux-gnu/libc.so.6>) = 0
fcntl(0</dev/pts/3>, F_GETFD)           = 0
ioctl(0</dev/pts/3>, TCGETS, {c_iflag=ICRNL|IXON, c_oflag=NL0|CR0|TAB0|BS0|VT0|FF0|OPOST|ONLCR, c_cflag=B38400|CS8|CREAD, c_lflag=ISIG|ICANON|ECHO|ECHOE|ECHOK|IEXTEN|ECHOCTL|ECHOKE, ...}) = 0
ioctl(0</dev/pts/3>, SNDCTL_TMR_START or TCSETS, {c_iflag=, c_oflag=NL0|CR0|TAB0|BS0|VT0|FF0|OPOST|ONLCR, c_cflag=B38400|CS8|CREAD, c_lflag=, ...}) = 0
mmap(NULL, 266240, PROT_READ|PROT_WRITE, MAP_PRIVATE|MAP_ANONYMOUS, -1, 0) = 0x7fed2ba57000
write(1</dev/pts/3>, "\33[6n", 4)       = 4
read(0</dev/pts/3>,  <unfinished ...>
--- SIGWINCH {si_signo=SIGWINCH, si_code=SI_KERNEL} ---
<... read resumed>"\33[3;1R", 64)      = 6
read(0</dev/pts/3>, 0x7ffc6a0b9f37, 1)  = ? ERESTARTSYS (To be restarted if SA_RESTART is set)
--- SIGINT {si_signo=SIGINT, si_code=SI_KERNEL} ---
read(0</dev/pts/3>, 0x7ffc6a0b9f37, 1)  = -1 EIO (Input/output error) (INJECTED)
openat(AT_FDCWD</t>, "in.ans", O_RDONLY|O_NONBLOCK|O_CLOEXEC) = 3</t/in.ans>
pread64(3</t/in.ans>, "a\r\nb\r\n", 6, 0) = 6
openat(AT_FDCWD</t>, "out.ans", O_RDWR|O_CREAT|O_EXCL|O_CLOEXEC, 0666) = 4</t/out.ans>
write(4</t/out.ans>, "a\nb\n", 4)       = 4
close(4</t/out.ans>)                    = 0
+++ exited with 0 +++
)";

const std::vector<std::string> kRunFiles = {"in.ans", "out.ans"};
const std::vector<std::string> kRoles = {"input", "output"};

/// Each call as "name #ordinal target".
std::vector<std::string> described(const std::vector<TracedCall>& calls) {
  std::vector<std::string> lines;
  lines.reserve(calls.size());
  for (const TracedCall& call : calls) {
    lines.push_back(call.name + " #" + std::to_string(call.ordinal) + " " + call.target);
  }
  return lines;
}

std::vector<std::string> namesAndOrdinals(const std::vector<TracedCall>& calls) {
  std::vector<std::string> lines;
  lines.reserve(calls.size());
  for (const TracedCall& call : calls) {
    lines.push_back(call.name + " #" + std::to_string(call.ordinal));
  }
  return lines;
}

// Each call is counted once, as strace counts calls for `when=`: a resumed
// call is the call that was left unfinished, a restarted call is a call of
// its own, and signals and the exit are no calls.
TEST(StraceLog, EveryCallOnceInStracesOwnCount) {
  const std::vector<TracedCall> calls = parseStraceLog(kLog, kRunFiles, kRoles);
  ASSERT_EQ(namesAndOrdinals(calls),
            (std::vector<std::string>{"execve #1", "brk #1", "mmap #1", "openat #1", "close #1",
                                      "fcntl #1", "ioctl #1", "ioctl #2", "mmap #2", "write #1",
                                      "read #1", "read #2", "read #3", "openat #2", "pread64 #1",
                                      "openat #3", "write #2", "close #2"}));
  EXPECT_EQ(calls[12].line,
            "read(0</dev/pts/3>, 0x7ffc6a0b9f37, 1)  = -1 EIO (Input/output error) (INJECTED)");
}

// The run starts at its first call on a standard descriptor or a file of
// the run; a call is named by what it acts on: a file of the run by its
// role, a standard descriptor by number, with a terminal request by the
// terminal's name for it; memory the run maps. The loader's files and
// memory, and calls on nothing of the run, are left out.
TEST(StraceLog, CallsOfTheRunAreNamedByWhatTheyActOn) {
  EXPECT_EQ(
      described(callsOfTheRun(parseStraceLog(kLog, kRunFiles, kRoles))),
      (std::vector<std::string>{
          "fcntl #1 fd 0 F_GETFD", "ioctl #1 fd 0 TCGETS", "ioctl #2 fd 0 TCSETS", "mmap #2 memory",
          "write #1 fd 1", "read #1 fd 0", "read #2 fd 0", "read #3 fd 0", "openat #2 path in.ans",
          "pread64 #1 input", "openat #3 path out.ans", "write #2 output", "close #2 output"}));
}

// Each call site (a name on a target) is failed at its first, middle and
// last call, and the terminal's requests at every call, each with every
// error the call can really give.
TEST(StraceLog, InjectionsCoverEachSiteAtItsEndsAndMiddle) {
  std::string log;
  for (int i = 0; i < 5; ++i) log += "pread64(3</t/in.ans>, \"a\", 1, 0) = 1\n";
  for (int i = 0; i < 4; ++i) log += "ioctl(0</dev/pts/3>, TCGETS, {c_iflag=ICRNL, ...}) = 0\n";
  std::vector<std::string> chosen;
  for (const Injection& injection :
       chooseInjections(callsOfTheRun(parseStraceLog(log, kRunFiles, kRoles)), false)) {
    chosen.push_back(injection.call.name + " #" + std::to_string(injection.call.ordinal) + " " +
                     injection.error);
  }
  EXPECT_EQ(chosen, (std::vector<std::string>{
                        "pread64 #1 EIO", "pread64 #1 EINTR", "pread64 #3 EIO", "pread64 #3 EINTR",
                        "pread64 #5 EIO", "pread64 #5 EINTR", "ioctl #1 EIO", "ioctl #1 EINTR",
                        "ioctl #2 EIO", "ioctl #2 EINTR", "ioctl #3 EIO", "ioctl #3 EINTR",
                        "ioctl #4 EIO", "ioctl #4 EINTR"}));
}

}  // namespace
}  // namespace quorle::testing

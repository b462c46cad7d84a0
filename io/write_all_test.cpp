#include "io/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "io/file_descriptor.h"
#include "testing/fixtures.h"

namespace quorle {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing::copies;

struct PipeEnds {
  FileDescriptor reader;
  FileDescriptor writer;
};

PipeEnds makePipe() {
  int ends[2] = {-1, -1};
  EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

/// Bytes whose period (251) is no divisor of any buffer size, so that a lost
/// or repeated chunk shows.
std::string numberedBytes(std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

/// A reader that lets the pipe fill: it waits 200 ms, then takes 4 KiB at a
/// time with a pause of 1 ms in between, until the end of the pipe. After
/// ten seconds it closes its end, so a writer that waits for ever fails.
std::string readSlowly(FileDescriptor reader) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  std::this_thread::sleep_for(milliseconds(200));
  std::string received;
  char chunk[4096];
  for (;;) {
    pollfd ready{reader.get(), POLLIN, 0};
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) return received;
    const ssize_t count = ::read(reader.get(), chunk, sizeof chunk);
    if (count <= 0) return received;
    received.append(chunk, static_cast<std::size_t>(count));
    std::this_thread::sleep_for(milliseconds(1));
  }
}

TEST(WriteAll, WaitsOnAFullNonBlockingPipeUntilEveryByteIsTaken) {
  PipeEnds pipe = makePipe();
  ASSERT_EQ(::fcntl(pipe.writer.get(), F_SETFL, O_NONBLOCK), 0);
  std::string received;
  std::thread reader([&received, end = std::move(pipe.reader)]() mutable {
    received = readSlowly(std::move(end));
  });
  const std::string sent = numberedBytes(std::size_t{512} * 1024);  // eight times a pipe's buffer

  const bool written = writeAll(pipe.writer.get(), sent);
  { FileDescriptor closed(std::move(pipe.writer)); }  // the reader sees the end
  reader.join();

  EXPECT_TRUE(written);
  ASSERT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent) << "the bytes arrived out of order";
}

void ignoreSignal(int /*signal*/) {}

TEST(WriteAll, RetriesAWriteInterruptedByASignal) {
  // A handler installed without SA_RESTART makes a blocked write fail with
  // EINTR. A timer interrupts the writer every millisecond while it waits on
  // a full pipe that a slow reader, a child process, empties. (A process
  // timer rather than a signalling thread: the i386 emulator mishandles a
  // thread signalling another.)
  struct sigaction interrupting {};
  interrupting.sa_handler = ignoreSignal;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGALRM, &interrupting, &previous), 0);
  const std::string sent = numberedBytes(std::size_t{512} * 1024);
  PipeEnds pipe = makePipe();
  const pid_t reader = ::fork();
  if (reader == 0) {
    pipe.writer.close();
    const std::string received = readSlowly(std::move(pipe.reader));
    ::_exit(received == sent ? 0 : received.size() == sent.size() ? 2 : 1);
  }
  ASSERT_GT(reader, 0);
  pipe.reader.close();
  const itimerval everyMillisecond{{0, 1000}, {0, 1000}};
  ::setitimer(ITIMER_REAL, &everyMillisecond, nullptr);

  const bool written = writeAll(pipe.writer.get(), sent);
  const itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  pipe.writer.close();
  int status = 0;
  while (::waitpid(reader, &status, 0) < 0 && errno == EINTR) {
  }
  ::sigaction(SIGALRM, &previous, nullptr);

  EXPECT_TRUE(written);
  // 1: bytes are missing; 2: they arrived out of order.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(WriteAll, ReportsFailures) {
  std::signal(SIGPIPE, SIG_IGN);  // as the tool does
  {
    PipeEnds pipe = makePipe();
    { FileDescriptor gone(std::move(pipe.reader)); }
    EXPECT_FALSE(writeAll(pipe.writer.get(), std::string("text"))) << "no reader";
  }
  {
    FileDescriptor full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full.valid());
    EXPECT_FALSE(writeAll(full.get(), std::string("text"))) << "no space";
  }
}

/// Everything in the file from its start.
std::string contents(int descriptor) {
  std::string bytes;
  char chunk[4096];
  for (off_t offset = 0;;) {
    const ssize_t count = ::pread(descriptor, chunk, sizeof chunk, offset);
    if (count <= 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(count));
    offset += count;
  }
}

TEST(WriteRepeated, WritesEveryCopyInOrder) {
  struct Case {
    std::string block;
    std::uint64_t times;
  };
  // Counts around the 1024 entries of one writev, and a block of 4 KiB.
  const Case cases[] = {
      {"x", 1},      {"abc", 0},     {"abc", 1023}, {"abc", 1024},
      {"abc", 1025}, {"  7%", 3000}, {"", 5},       {numberedBytes(4096), 2049},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    ASSERT_TRUE(file);
    EXPECT_TRUE(writeRepeated(::fileno(file.get()), {}, c.block, c.times, {}));
    const std::string written = contents(::fileno(file.get()));
    EXPECT_EQ(written.size(), c.block.size() * c.times) << c.block.size() << " x" << c.times;
    EXPECT_TRUE(written == copies(c.block, c.times)) << c.block.size() << " x" << c.times;
  }
}

TEST(WriteRepeated, WritesTheLeadEveryCopyThenTheTail) {
  struct Case {
    std::string lead;
    std::string block;
    std::uint64_t times;
    std::string tail;
  };
  // Around the 1024 entries of one writev, of which the lead takes one and
  // the tail another where they fit.
  const Case cases[] = {
      {"lead", "abc", 0, ""},        {"", "abc", 5, ""},
      {"lead", "", 5, "tail"},       {"lead", "abc", 1, "tail"},
      {"", "abc", 0, "tail"},        {"lead", "abc", 1022, "tail"},
      {"lead", "abc", 1023, "tail"}, {"", "abc", 1024, "tail"},
      {"lead", "abc", 1025, "tail"}, {numberedBytes(100000), "  7%", 3000, numberedBytes(70000)},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    ASSERT_TRUE(file);
    EXPECT_TRUE(writeRepeated(::fileno(file.get()), c.lead, c.block, c.times, c.tail));
    const std::string expected = c.lead + copies(c.block, c.times) + c.tail;
    EXPECT_TRUE(contents(::fileno(file.get())) == expected)
        << c.lead.size() << " + " << c.block.size() << " x" << c.times << " + " << c.tail.size();
  }
}

// The pipe takes 64 KiB at a time, no multiple of the 1000-byte block, so
// most writes stop inside a copy; 1300 copies are more than one writev; the
// lead and the tail are longer than the pipe takes at once.
TEST(WriteRepeated, WaitsOnAFullNonBlockingPipeAndResumesWhereAWriteStopped) {
  struct Case {
    const char* why;
    std::string lead;
    std::string tail;
  };
  const Case cases[] = {
      {"inside a copy", "", ""},
      {"inside the lead and the tail", numberedBytes(100000), numberedBytes(150000)},
  };
  const std::string block = numberedBytes(1000);
  const std::uint64_t times = 1300;
  for (const Case& c : cases) {
    PipeEnds pipe = makePipe();
    ASSERT_EQ(::fcntl(pipe.writer.get(), F_SETFL, O_NONBLOCK), 0);
    std::string received;
    std::thread reader([&received, end = std::move(pipe.reader)]() mutable {
      received = readSlowly(std::move(end));
    });

    const bool written = writeRepeated(pipe.writer.get(), c.lead, block, times, c.tail);
    { FileDescriptor closed(std::move(pipe.writer)); }  // the reader sees the end
    reader.join();

    EXPECT_TRUE(written) << c.why;
    ASSERT_EQ(received.size(), c.lead.size() + block.size() * times + c.tail.size()) << c.why;
    EXPECT_TRUE(received == c.lead + copies(block, times) + c.tail)
        << c.why << ": the bytes arrived out of order";
  }
}

TEST(WriteRepeated, ReportsFailures) {
  std::signal(SIGPIPE, SIG_IGN);  // as the tool does
  {
    PipeEnds pipe = makePipe();
    { FileDescriptor gone(std::move(pipe.reader)); }
    EXPECT_FALSE(writeRepeated(pipe.writer.get(), {}, std::string("text"), 3000, {}))
        << "no reader";
  }
  {
    FileDescriptor full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full.valid());
    EXPECT_FALSE(writeRepeated(full.get(), {}, std::string("text"), 3000, {})) << "no space";
  }
}

}  // namespace
}  // namespace quorle

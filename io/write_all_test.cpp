#include "io/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "io/file_descriptor.h"

namespace quorle {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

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

void countSignal(int /*signal*/) {}

TEST(WriteAll, RetriesAWriteInterruptedByASignal) {
  // A handler installed without SA_RESTART makes a blocked write fail with
  // EINTR; the writer thread gets a signal every millisecond while it waits
  // on a full pipe that a slow reader empties.
  struct sigaction interrupting {};
  interrupting.sa_handler = countSignal;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &interrupting, &previous), 0);
  PipeEnds pipe = makePipe();
  std::string received;
  std::thread reader([&received, end = std::move(pipe.reader)]() mutable {
    received = readSlowly(std::move(end));
  });
  std::atomic<bool> writing = true;
  std::thread interrupter([&writing, writer = ::pthread_self()] {
    while (writing) {
      ::pthread_kill(writer, SIGUSR1);
      std::this_thread::sleep_for(milliseconds(1));
    }
  });
  const std::string sent = numberedBytes(std::size_t{512} * 1024);

  const bool written = writeAll(pipe.writer.get(), sent);
  writing = false;
  interrupter.join();
  { FileDescriptor closed(std::move(pipe.writer)); }
  reader.join();
  ::sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_TRUE(written);
  ASSERT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent) << "the bytes arrived out of order";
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

std::string copies(const std::string& block, std::uint64_t times) {
  std::string text;
  for (; times > 0; --times) text += block;
  return text;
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
    EXPECT_TRUE(writeRepeated(::fileno(file.get()), c.block, c.times));
    const std::string written = contents(::fileno(file.get()));
    EXPECT_EQ(written.size(), c.block.size() * c.times) << c.block.size() << " x" << c.times;
    EXPECT_TRUE(written == copies(c.block, c.times)) << c.block.size() << " x" << c.times;
  }
}

TEST(WriteRepeated, WaitsOnAFullNonBlockingPipeAndResumesInsideABlock) {
  PipeEnds pipe = makePipe();
  ASSERT_EQ(::fcntl(pipe.writer.get(), F_SETFL, O_NONBLOCK), 0);
  std::string received;
  std::thread reader([&received, end = std::move(pipe.reader)]() mutable {
    received = readSlowly(std::move(end));
  });
  // The pipe takes 64 KiB at a time, no multiple of the 1000-byte block, so
  // most writes stop inside a copy; 1300 copies are more than one writev.
  const std::string block = numberedBytes(1000);
  const std::uint64_t times = 1300;

  const bool written = writeRepeated(pipe.writer.get(), block, times);
  { FileDescriptor closed(std::move(pipe.writer)); }  // the reader sees the end
  reader.join();

  EXPECT_TRUE(written);
  ASSERT_EQ(received.size(), block.size() * times);
  EXPECT_TRUE(received == copies(block, times)) << "the bytes arrived out of order";
}

TEST(WriteRepeated, ReportsFailures) {
  std::signal(SIGPIPE, SIG_IGN);  // as the tool does
  {
    PipeEnds pipe = makePipe();
    { FileDescriptor gone(std::move(pipe.reader)); }
    EXPECT_FALSE(writeRepeated(pipe.writer.get(), std::string("text"), 3000)) << "no reader";
  }
  {
    FileDescriptor full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full.valid());
    EXPECT_FALSE(writeRepeated(full.get(), std::string("text"), 3000)) << "no space";
  }
}

}  // namespace
}  // namespace quorle

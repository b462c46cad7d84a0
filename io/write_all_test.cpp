#include "io/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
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

}  // namespace
}  // namespace quorle

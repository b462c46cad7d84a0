// The console on a standard output that a parent left non-blocking: a full
// pipe makes writes fail with EAGAIN, and the tool must wait for the reader
// instead of dropping the rest of its text.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

/// About 110 KB of art lines with CR LF ends. Through a pipe the progress
/// field grows by four bytes per input byte, so the console text is some
/// 430 KiB: many times what a pipe holds while its reader waits.
std::string largeCrLfArt() {
  std::string art;
  for (int line = 0; art.size() < 110'000; ++line) {
    art += "\x1b[1;3" + std::to_string(line % 8) + "mline " + std::to_string(line) +
           " of the art, drawn with blocks \xdb\xdb\xb2\xb1\xb0\r\n";
  }
  return art;
}

/// A pipe whose writing end is non-blocking, as a parent may leave it, and a
/// reader slower than the tool: nothing for 200 ms, then at most 4 KiB at a
/// time with a pause of 1 ms in between, until the end of the pipe.
class SlowReaderPipe {
 public:
  SlowReaderPipe() {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) == 0) {
      readEnd_ = FileDescriptor(ends[0]);
      writeEnd_ = FileDescriptor(ends[1]);
    }
    fcntl(writeEnd_.get(), F_SETFL, fcntl(writeEnd_.get(), F_GETFL) | O_NONBLOCK);
    reader_ = std::thread([this] { readSlowly(); });
  }
  ~SlowReaderPipe() { received(); }
  SlowReaderPipe(const SlowReaderPipe&) = delete;
  SlowReaderPipe& operator=(const SlowReaderPipe&) = delete;

  const FileDescriptor& writeEnd() const { return writeEnd_; }
  /// Everything read, once the writing end is closed and the reader is done.
  const std::string& received() {
    writeEnd_.close();
    if (reader_.joinable()) reader_.join();
    return received_;
  }

 private:
  void readSlowly() {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    char buffer[4096];
    for (;;) {
      const ssize_t count = read(readEnd_.get(), buffer, sizeof buffer);
      if (count == 0 || (count < 0 && errno != EINTR)) return;
      if (count > 0) received_.append(buffer, static_cast<std::size_t>(count));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  FileDescriptor readEnd_, writeEnd_;
  std::string received_;
  std::thread reader_;
};

std::string withLfEnds(const std::string& art) {
  std::string converted;
  for (const char byte : art) {
    if (byte != '\r') converted += byte;
  }
  return converted;
}

TEST(NonBlockingStandardOutput, EveryConsoleByteArrivesInOrder) {
  TempDir dir;
  const std::string art = largeCrLfArt();
  dir.write("in.ans", art);
  const ProcessRequest blocking{.arguments = {"in.ans", "out.ans", "-lf"},
                                .workingDirectory = dir.path()};
  const ProcessResult expected = runTool(blocking);
  ASSERT_EQ(expected.exitStatus, 0);
  ASSERT_GT(expected.standardOutput.size(), 400'000u);
  ASSERT_EQ(dir.read("out.ans"), withLfEnds(art));
  ASSERT_TRUE(std::remove(dir.file("out.ans").c_str()) == 0);

  SlowReaderPipe slowReader;
  ProcessRequest nonBlocking = blocking;
  nonBlocking.output = StandardStream::given(slowReader.writeEnd());
  const ProcessResult result = runTool(nonBlocking);
  const std::string& received = slowReader.received();

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(received.size(), expected.standardOutput.size());
  EXPECT_TRUE(received == expected.standardOutput)
      << "the console text differs from a blocking run's";
  EXPECT_EQ(dir.read("out.ans"), withLfEnds(art));
}

}  // namespace
}  // namespace quorle::testing

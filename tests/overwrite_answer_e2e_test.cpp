// The overwrite question when standard input cannot give an answer: a
// descriptor that may not be read (as nohup leaves it) and a socket that is
// reset at the question (a door-style caller that went away). A failed read
// is no answer: the run aborts as after n.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "testing/console_texts.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

const std::string kAborted =
    texts::questionAfterEmptyLine() + std::string(texts::kAborting) + "\n\n";

TEST(OverwriteAnswerFromInput, UnreadableStandardInputAborts) {
  // nohup makes a terminal's standard input unreadable on purpose: a
  // descriptor opened for writing only, where read fails with EBADF.
  TempDir dir;
  dir.write("in.ans", "a\r\nb\r\n");
  dir.write("out.ans", "old");
  const FileDescriptor writeOnly(open("/dev/null", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(writeOnly.valid());
  const ProcessResult result = runTool({.arguments = {"in.ans", "out.ans", "-lf"},
                                        .input = StandardStream::given(writeOnly),
                                        .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, kAborted);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(dir.read("out.ans"), "old");
}

TEST(OverwriteAnswerFromInput, SocketResetAtTheQuestionAborts) {
  // Standard input is one end of a stream socket. Once the question shows,
  // the other end goes away with bytes unread in it, which resets the
  // tool's end: its read fails with ECONNRESET.
  TempDir dir;
  dir.write("in.ans", "a\r\nb\r\n");
  dir.write("out.ans", "old");
  int ends[2] = {-1, -1};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const FileDescriptor tools(ends[0]);
  FileDescriptor callers(ends[1]);
  const ProcessResult result = runTool(
      {.arguments = {"in.ans", "out.ans", "-lf"},
       .input = StandardStream::given(tools),
       .workingDirectory = dir.path(),
       .question = Question{.prompt = std::string(texts::kOverwriteQuestion), .atPrompt = [&] {
                              // Written to the tool's end, it waits unread at the caller's.
                              ASSERT_EQ(write(tools.get(), "x", 1), 1);
                              callers.close();
                            }}});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, kAborted);
  EXPECT_EQ(dir.read("out.ans"), "old");
}

}  // namespace
}  // namespace quorle::testing

// The tool started with some of its standard descriptors closed. The files
// it opens would otherwise take the lowest free numbers, 0 to 2, and the
// console would write into them; each case is arranged so that such a
// console write reaches a file before the run ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "testing/console_texts.h"
#include "testing/fixtures.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

/// Standard input from /dev/null (a key read there answers "yes") and
/// standard output closed, as `quorle ... </dev/null >&-` starts it.
ProcessRequest outputClosed(const TempDir& dir) {
  return {.arguments = {"in.ans", "out.ans", "-lf"},
          .output = StandardStream::closed(),
          .workingDirectory = dir.path()};
}

ProcessRequest allClosed(const TempDir& dir) {
  return {.arguments = {"in.ans", "out.ans", "-lf"},
          .input = StandardStream::closed(),
          .output = StandardStream::closed(),
          .error = StandardStream::closed(),
          .workingDirectory = dir.path()};
}

// The cases below rely on the runner: a program it starts must find the
// descriptors closed, not quietly reopened on something.
TEST(StandardDescriptorsClosed, RunnerLeavesThemClosedAtExec) {
  TempDir dir;
  const std::vector<std::string> report = {
      "/bin/sh", "-c",
      "s=; for n in 0 1 2; do if [ -e /proc/$$/fd/$n ]; then s=\"$s open\"; "
      "else s=\"$s closed\"; fi; done; printf %s \"$s\" >\"$0/state\"",
      dir.path()};
  ProcessRequest request = outputClosed(dir);
  request.arguments.clear();
  runCommand(report, request);
  EXPECT_EQ(dir.read("state"), " open closed open");

  request = allClosed(dir);
  request.arguments.clear();
  runCommand(report, request);
  EXPECT_EQ(dir.read("state"), " closed closed closed");
}

// The input is opened read-write before the overwrite question is asked:
// on descriptor 1 it would receive the question and the progress.
TEST(StandardDescriptorsClosed, OutputClosedKeepsTheQuestionOutOfBothFiles) {
  TempDir dir;
  const std::string input = "a\r\nb\r\n";
  dir.write("in.ans", input);
  dir.write("out.ans", "old");
  const ProcessResult result = runTool(outputClosed(dir));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(dir.read("in.ans"), input);
  EXPECT_EQ(dir.read("out.ans"), "a\nb\n");
}

// 2,500 lines (some 27 KB) give over 100 KB of progress text through a redirected
// console, so its 64 KiB buffer is handed on during the copy, while the
// output file (descriptor 1 if nothing took it) is still open.
TEST(StandardDescriptorsClosed, AllClosedKeepProgressOutOfALargeOutput) {
  TempDir dir;
  const std::string input = crlfLines(2500);
  dir.write("in.ans", input);
  const ProcessResult result = runTool(allClosed(dir));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.termSignal, 0);
  EXPECT_EQ(dir.read("in.ans"), input);
  const std::string output = dir.read("out.ans");
  const std::string expected = lfLines(2500);
  EXPECT_EQ(output.substr(0, 40), expected.substr(0, 40));
  EXPECT_EQ(output.size(), expected.size());
  EXPECT_TRUE(output == expected);
}

/// Where descriptor `fd` of the one process working in `directory` leads
/// (the tool, found through /proc while it waits at the question).
std::string descriptorOfProcessIn(const std::string& directory, int fd) {
  namespace fs = std::filesystem;
  const fs::path wanted = fs::canonical(directory);
  std::string found;
  int processes = 0;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
    if (error || cwd != wanted) continue;
    ++processes;
    found = fs::read_symlink(entry.path() / "fd" / std::to_string(fd), error).string();
  }
  EXPECT_EQ(processes, 1) << "processes working in " << directory;
  return found;
}

// With only descriptor 2 closed, the input, opened read-write, would take
// its number: whatever the process writes to standard error (an
// out-of-memory abort message, for one) would land in the user's file.
TEST(StandardDescriptorsClosed, ErrorClosedIsReopenedOnDevNull) {
  TempDir dir;
  const std::string input = "a\r\nb\r\n";
  dir.write("in.ans", input);
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("folder")));
  std::string descriptor2;
  // The output is a directory: after the answer the run fails, and its
  // report goes to descriptor 2.
  const ProcessResult result = runTool(
      {.arguments = {"in.ans", "folder", "-lf"},
       .input = StandardStream::pipe(),
       .error = StandardStream::closed(),
       .workingDirectory = dir.path(),
       .question = Question{
           .prompt = std::string(texts::kOverwriteQuestion), .answer = "y", .atPrompt = [&] {
             descriptor2 = descriptorOfProcessIn(dir.path(), 2);
           }}});
  EXPECT_EQ(descriptor2, "/dev/null");
  EXPECT_EQ(result.exitStatus, 217);
  EXPECT_EQ(dir.read("in.ans"), input);
}

}  // namespace
}  // namespace quorle::testing

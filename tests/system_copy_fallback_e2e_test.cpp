// The built tool with its system copy (copy_file_range) declined in every
// way the kernel declines it, through strace: each refusal, and a copy of
// nothing before the end, at the first copy and at a later one. The pass
// must then copy the rest itself, with the same output, the same console
// text and status 0; a failure the copy meets once is no failure either.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/conversion_options.h"
#include "testing/fixtures.h"
#include "testing/reference_pass.h"
#include "testing/temp_dir.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

/// strace's words that make the `when`-th copy_file_range return `fault`
/// ("error=EXDEV", "retval=0") without making it.
std::vector<std::string> straceFailingCopy(const std::string& fault, int when) {
  return {"strace", "-qq",
          "-o",     "/dev/null",
          "-f",     "--seccomp-bpf",
          "-e",     "trace=copy_file_range",
          "-e",     "inject=copy_file_range:" + fault + ":when=" + std::to_string(when)};
}

TEST(SystemCopyFallback, EveryRefusalGivesTheSameOutputAndConsoleText) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "LeakSanitizer cannot run in a traced process";
#endif
  if (!emulatorCommand().empty()) GTEST_SKIP() << "strace does not run under an emulator";
  const ProcessResult probe = runCommand({"strace", "-qq", "-o", "/dev/null", "true"}, {});
  if (probe.exitStatus != 0) GTEST_SKIP() << "strace cannot trace here: " << probe.standardError;

  // Several blocks (1 MiB), so that there is a later copy to refuse: the
  // first block goes out with the code written in front.
  const std::string input = "|PO" + crlfLines(300000) + sauceRecord();
  const std::vector<std::string> switches = {"--po", "--sauce", "-cl"};
  ConversionOptions options;
  options.removeNoPause = options.removeSauce = options.addClearScreen = true;
  const std::string expected = referencePass(input, options, referencePipeCodes(input)).output;
  TempDir dir;
  dir.write("in.ans", input);
  auto run = [&](const std::vector<std::string>& prefix) {
    std::filesystem::remove(dir.file("out.ans"));
    std::vector<std::string> arguments = {"in.ans", "out.ans"};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    return runTool({.arguments = arguments,
                    .workingDirectory = dir.path(),
                    .prefix = prefix,
                    .timeoutSeconds = 60});
  };
  const ProcessResult plain = run({});
  ASSERT_EQ(plain.exitStatus, 0) << plain.standardError;
  ASSERT_TRUE(dir.read("out.ans") == expected);
  // The faults below are made at the first and the second copy: the run
  // must make both.
  TempDir logs;
  const ProcessResult traced =
      run({"strace", "-qq", "-e", "trace=copy_file_range", "-o", logs.file("copies.log")});
  ASSERT_EQ(traced.exitStatus, 0) << traced.standardError;
  const std::string log = logs.read("copies.log");
  const std::size_t first = log.find("copy_file_range(");
  ASSERT_NE(first, std::string::npos) << "the tool made no system copy";
  ASSERT_NE(log.find("copy_file_range(", first + 1), std::string::npos) << log;

  std::vector<std::string> faults = {"retval=0"};
  for (const char* refusal : {"EXDEV", "EINVAL", "ENOSYS", "EOPNOTSUPP", "EIO", "ENOSPC"})
    faults.push_back(std::string("error=") + refusal);
  for (const std::string& fault : faults) {
    for (const int when : {1, 2}) {
      SCOPED_TRACE(fault + " at copy " + std::to_string(when));
      const ProcessResult declined = run(straceFailingCopy(fault, when));
      EXPECT_EQ(declined.exitStatus, 0);
      EXPECT_EQ(declined.standardError, "");
      EXPECT_TRUE(dir.read("out.ans") == expected) << "the output differs";
      EXPECT_TRUE(declined.standardOutput == plain.standardOutput) << "the console text differs";
    }
  }
}

}  // namespace
}  // namespace quorle::testing

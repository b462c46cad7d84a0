// Faults from outside the tool, run against the built binary: full file
// systems, standard streams that fail, an input that shrinks while it is
// read, links and odd path names, an input beyond 2 GiB, and the terminal
// after every way the tool can end. Each checks that nothing is lost: the
// input is unchanged, and the output is either complete or the failure is
// reported with status 217.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "testing/console_texts.h"
#include "testing/fixtures.h"
#include "testing/report_check.h"
#include "testing/terminal_input.h"
#include "testing/tool_process.h"

namespace quorle::testing {
namespace {

// ---------------------------------------------------------------------------
// Full file systems

/// A tmpfs mounted on a fresh directory for the life of the object. Mounting
/// needs root (or a user namespace); `error` says why when it failed.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::string& directory, const std::string& options) : directory_(directory) {
    if (mkdir(directory.c_str(), 0777) != 0 ||
        mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      error = std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallTmpfs() {
    if (mounted_) umount2(directory_.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  std::string error;

 private:
  std::string directory_;
  bool mounted_ = false;
};

TEST(FaultMatrix, OutputOnAFullFileSystemIsReportedOrComplete) {
  TempDir dir;
  SmallTmpfs small(dir.file("small"), "size=64k,mode=0777");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << small.error;

  // Too big for 64 KiB: the write that fails is reported.
  const std::string big = crlfLines(20000);
  dir.write("big.ans", big);
  ProcessResult result = runTool({.arguments = {"big.ans", "small/out.ans", "-lf"},
                                  .output = StandardStream::null(),
                                  .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 217);
  expectReport(result.standardError, "EWriteError: Unable to write file \"small/out.ans\"");
  EXPECT_EQ(dir.read("big.ans"), big);
  const std::string partial = dir.read("small/out.ans");
  EXPECT_LT(partial.size(), lfLines(20000).size());
  EXPECT_TRUE(startsWith(lfLines(20000), partial)) << "what was written is not the copy";

  // A file that fits is complete, in the room the failed one left.
  ASSERT_EQ(unlink(dir.file("small/out.ans").c_str()), 0);
  dir.write("fits.ans", crlfLines(100));
  result =
      runTool({.arguments = {"fits.ans", "small/out.ans", "-lf"}, .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(dir.read("small/out.ans"), lfLines(100));
}

TEST(FaultMatrix, OutputOnAFileSystemWithoutFreeInodesIsReported) {
  TempDir dir;
  // The root directory takes the only inode: no file can be created.
  SmallTmpfs small(dir.file("small"), "size=64k,nr_inodes=1,mode=0777");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << small.error;
  dir.write("in.ans", crlfLines(3));
  const ProcessResult result =
      runTool({.arguments = {"in.ans", "small/out.ans", "-lf"}, .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 217);
  EXPECT_EQ(result.standardOutput, "\n");
  expectReport(result.standardError, "EFOpenError: Unable to open file \"small/out.ans\"");
  EXPECT_FALSE(dir.exists("small/out.ans"));
  EXPECT_EQ(dir.read("in.ans"), crlfLines(3));
}

// ---------------------------------------------------------------------------
// Standard streams that fail

/// Runs the tool with its standard output and error redirected by the shell.
ProcessResult runRedirected(const std::string& redirections, std::vector<std::string> arguments,
                            const std::string& directory) {
  return runTool({.arguments = std::move(arguments),
                  .workingDirectory = directory,
                  .prefix = {"/bin/sh", "-c", "exec \"$@\" " + redirections, "sh"}});
}

TEST(FaultMatrix, ConsoleOnAFullDeviceNeitherStopsNorHidesAnything) {
  TempDir dir;
  const std::string input = crlfLines(5000);
  dir.write("in.ans", input);
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);

  // Every console write fails; the conversion goes on to the end.
  ProcessResult result = runRedirected(">/dev/full", {"in.ans", "out.ans", "-lf"}, dir.path());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(dir.read("out.ans"), lfLines(5000));

  // A report that cannot be written still ends the run with 217.
  result = runRedirected(">/dev/full 2>/dev/full", {"folder", "new.ans", "-lf"}, dir.path());
  EXPECT_EQ(result.exitStatus, 217);
  EXPECT_FALSE(dir.exists("new.ans"));

  // So does one whose standard streams are all closed.
  result = runTool({.arguments = {"in.ans", "no such dir/out.ans", "-lf"},
                    .input = StandardStream::closed(),
                    .output = StandardStream::closed(),
                    .error = StandardStream::closed(),
                    .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 217);
  EXPECT_EQ(dir.read("in.ans"), input);
}

// ---------------------------------------------------------------------------
// An input that shrinks while it is read

struct ShrinkCase {
  std::string name;
  std::vector<std::string> switches;
  /// Makes the input when the case runs: the rows are made when the test
  /// program starts, for every test it runs, and a large input made then
  /// costs each of them time under an emulator.
  std::string (*input)();
  std::ptrdiff_t shrunkTo;  // the input is cut to this length at the question; below 0: that
                            // many bytes short of its whole length
  std::optional<std::string> completeOutput;  // nothing: the read must be reported
};

void PrintTo(const ShrinkCase& c, std::ostream* os) { *os << c.name; }

class InputShrinks : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(InputShrinks, AfterTheProbesIsReportedUnlessTheCopyNeverReadsThere) {
  const ShrinkCase& c = GetParam();
  const std::string input = c.input();
  const auto shrunkTo =
      static_cast<std::size_t>(c.shrunkTo < 0 ? std::ssize(input) + c.shrunkTo : c.shrunkTo);
  TempDir dir;
  dir.write("in.ans", input);
  dir.write("out.ans", "old");
  std::vector<std::string> arguments = {"in.ans", "out.ans"};
  arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());

  const ProcessResult result = runTool(
      {.arguments = arguments,
       .input = StandardStream::pipe(),
       .workingDirectory = dir.path(),
       .question = Question{
           .prompt = texts::questionAfterEmptyLine(), .answer = "y", .atPrompt = [&] {
             ASSERT_EQ(truncate(dir.file("in.ans").c_str(), static_cast<off_t>(shrunkTo)), 0);
           }}});

  ASSERT_NE(result.standardOutput.find(texts::questionAfterEmptyLine()), std::string::npos)
      << result.standardOutput;
  EXPECT_EQ(dir.read("in.ans"), input.substr(0, shrunkTo)) << "the tool wrote to its input";
  if (c.completeOutput) {
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(dir.read("out.ans"), *c.completeOutput);
  } else {
    EXPECT_EQ(result.exitStatus, 217);
    expectReport(result.standardError, "EReadError: Unable to read file \"in.ans\"");
  }
}

const std::string kSauceRecord = sauceRecord();

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Truncations, InputShrinks,
    ::testing::Values(
        ShrinkCase{"ToNothing", {"-lf"}, [] { return crlfLines(50000); }, 0, {}},
        ShrinkCase{"ToAFewLines", {"-lf"}, [] { return crlfLines(50000); }, 1000, {}},
        ShrinkCase{"ByOneByte", {"-lf"}, [] { return crlfLines(50000); }, -1, {}},
        ShrinkCase{"PlainCopy", {"-sauce"}, [] { return crlfLines(10); }, 7, {}},
        // The copy stops before the record: losing part of it loses nothing.
        ShrinkCase{"InsideTheRecordThatIsLeftBehind", {"--sauce", "-lf"},
                   [] { return crlfLines(10) + sauceRecord(); },
                   std::ssize(crlfLines(10)) + 100, lfLines(10)},
        // The line limit is reached before the missing part.
        ShrinkCase{"AfterTheLineLimit", {"-lf", "-23"}, [] { return crlfLines(50); },
                   std::ssize(crlfLines(40)), lfLines(23)}),
    [](const auto& info) { return info.param.name; });
// clang-format on

// ---------------------------------------------------------------------------
// Memory

/// True when this build runs under AddressSanitizer, which reserves far more
/// address space than any limit that would still let the tool start.
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

// Under every address-space limit, from one too small to load the tool to
// one that lets it finish, the old output is either replaced by the
// complete conversion or left as it was; where memory runs out after
// start-up the report says so, with status 217, wherever the limit falls:
// the exception's own object and the report need memory too. Just above the
// smallest limits that load the tool, the C++ runtime could not set aside
// its memory for thrown exceptions: such a run reports at start instead of
// ending in std::terminate at its first failed allocation. The pass's
// memory is taken before the output is emptied, and a failure to get it is
// no abort. The steps are finer than the tool's few allocations are apart.
TEST(FaultMatrix, AddressSpaceLimitNeverEmptiesTheOutput) {
  if (!emulatorCommand().empty())
    GTEST_SKIP() << "the emulator maps its own memory within the limit";
  if (kAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer needs more address space than a limit leaves";
  TempDir dir;
  dir.write("in.ans", "a\r\nb\r\n");
  int outOfMemoryReports = 0;
  bool finished = false;
  for (int kibibytes = 1024; kibibytes <= 32768 && !finished; kibibytes += 16) {
    dir.write("out.ans", "old");
    const ProcessResult result =
        runTool({.arguments = {"in.ans", "out.ans", "-lf"},
                 .input = StandardStream::pipe("y"),
                 .output = StandardStream::null(),
                 .workingDirectory = dir.path(),
                 .prefix = {"sh", "-c",
                            "ulimit -v " + std::to_string(kibibytes) + R"( && exec "$0" "$@")"}});
    finished = result.exitStatus == 0;
    if (finished) {
      EXPECT_EQ(dir.read("out.ans"), "a\nb\n");
      break;
    }
    EXPECT_EQ(dir.read("out.ans"), "old") << kibibytes << " KiB: " << result.standardError;
    // Too little to start: the kernel ends with SIGSEGV a process it cannot
    // map once exec has passed the point of no return. Any other signal (an
    // abort where a throw found no memory) is the tool's.
    if (result.termSignal != SIGSEGV) {
      EXPECT_EQ(result.termSignal, 0) << kibibytes << " KiB: " << result.standardError;
    }
    if (result.exitStatus == 217) {
      expectReport(result.standardError, "EOutOfMemory: Out of memory");
      ++outOfMemoryReports;
    }
  }
  EXPECT_TRUE(finished) << "no limit up to 32 MiB let the tool finish";
  EXPECT_GT(outOfMemoryReports, 0) << "no limit let the tool start and then run out";
}

// ---------------------------------------------------------------------------
// Links

TEST(FaultMatrix, InputThatLinksToTheOutputIsRefused) {
  TempDir dir;
  dir.write("out.ans", "a\r\nb\r\n");
  ASSERT_EQ(symlink("out.ans", dir.file("in.ans").c_str()), 0);
  const ProcessResult result = runTool({.arguments = {"in.ans", "out.ans", "-lf"},
                                        .input = StandardStream::pipe("y"),
                                        .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, std::string(texts::kSameFile) + "\n\n");
  EXPECT_EQ(dir.read("out.ans"), "a\r\nb\r\n");
}

// A link planted at the output path would choose where the output lands:
// it is not written through, even where its target could be made.
TEST(FaultMatrix, DanglingOutputLinkIsRefusedWhereItsTargetCouldBeMade) {
  TempDir dir;
  dir.write("in.ans", "a\r\n");
  ASSERT_EQ(symlink("made.ans", dir.file("out.ans").c_str()), 0);
  const ProcessResult result = runTool({.arguments = {"in.ans", "out.ans", "-lf"},
                                        .input = StandardStream::pipe("y"),
                                        .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 217);
  EXPECT_EQ(result.standardOutput, "\n") << "no overwrite question";
  expectReport(result.standardError, "EFOpenError: Unable to open file \"out.ans\"");
  EXPECT_FALSE(dir.exists("made.ans"));
  EXPECT_EQ(dir.read("in.ans"), "a\r\n");
}

TEST(FaultMatrix, OutputLinksThatLeadNowhereAreReported) {
  TempDir dir;
  dir.write("in.ans", "a\r\n");
  ASSERT_EQ(symlink("no dir/made.ans", dir.file("dangling.ans").c_str()), 0);
  ASSERT_EQ(symlink("loop-b.ans", dir.file("loop-a.ans").c_str()), 0);
  ASSERT_EQ(symlink("loop-a.ans", dir.file("loop-b.ans").c_str()), 0);
  for (const std::string output : {"dangling.ans", "loop-a.ans"}) {
    const ProcessResult result =
        runTool({.arguments = {"in.ans", output, "-lf"}, .workingDirectory = dir.path()});
    EXPECT_EQ(result.exitStatus, 217) << output;
    EXPECT_EQ(result.standardOutput, "\n") << output;
    expectReport(result.standardError, "EFOpenError: Unable to open file \"" + output + "\"");
  }
  EXPECT_EQ(dir.read("in.ans"), "a\r\n");
}

TEST(FaultMatrix, LinkLoopAsInputDoesNotExist) {
  TempDir dir;
  ASSERT_EQ(symlink("loop.ans", dir.file("loop.ans").c_str()), 0);
  const ProcessResult result =
      runTool({.arguments = {"loop.ans", "out.ans", "-lf"}, .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, std::string(texts::kSourceMissing) + "\n");
  EXPECT_FALSE(dir.exists("out.ans"));
}

TEST(FaultMatrix, FifoOutputIsRefusedInsteadOfBlocking) {
  TempDir dir;
  const std::string input = crlfLines(20000);  // more than a pipe holds
  dir.write("in.ans", input);
  ASSERT_EQ(mkfifo(dir.file("out.fifo").c_str(), 0644), 0);
  const ProcessResult result = runTool({.arguments = {"in.ans", "out.fifo", "-lf"},
                                        .input = StandardStream::pipe("y"),
                                        .workingDirectory = dir.path(),
                                        .timeoutSeconds = 60});
  EXPECT_EQ(result.termSignal, 0) << "blocked writing to a FIFO nobody reads";
  EXPECT_EQ(result.exitStatus, 217);
  expectReport(result.standardError, "EFOpenError: Unable to open file \"out.fifo\"");
  EXPECT_EQ(dir.read("in.ans"), input);
}

// ---------------------------------------------------------------------------
// Path names reach the file system byte for byte

// clang-format off
const std::vector<std::string> kOddNames = {
    "with space.ans", "new\nline.ans", "-lf", "--cl", "caf\xc3\xa9.ans", "\xff\xfe\x80.ans",
    " ", "tab\tand\rcr.ans"};
// clang-format on

TEST(FaultMatrix, OddPathNamesAreConverted) {
  for (const std::string& name : kOddNames) {
    TempDir dir;
    dir.write(name, "a\nb\n");
    const std::string output = "out " + name;
    const ProcessResult result =
        runTool({.arguments = {name, output, "-crlf"}, .workingDirectory = dir.path()});
    EXPECT_EQ(result.exitStatus, 0) << name;
    EXPECT_EQ(result.standardError, "") << name;
    EXPECT_EQ(dir.read(output), "a\r\nb\r\n") << name;
    EXPECT_EQ(dir.read(name), "a\nb\n") << name;
  }
}

TEST(FaultMatrix, OddPathNamesAreReportedExactly) {
  for (const std::string& name : kOddNames) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0) << name;
    dir.write("in.ans", "a\nb\n");
    // As an input that cannot be opened, and as an output that cannot be made.
    ProcessResult result =
        runTool({.arguments = {name, "out.ans", "-25"}, .workingDirectory = dir.path()});
    EXPECT_EQ(result.exitStatus, 217) << name;
    expectReport(result.standardError, "EFOpenError: Unable to open file \"" + name + "\"");
    const std::string output = name + "/no dir/" + name;
    result = runTool({.arguments = {"in.ans", output, "-25"}, .workingDirectory = dir.path()});
    EXPECT_EQ(result.exitStatus, 217) << name;
    expectReport(result.standardError, "EFOpenError: Unable to open file \"" + output + "\"");
    // And missing altogether.
    result = runTool(
        {.arguments = {name + ".missing", "out.ans", "-25"}, .workingDirectory = dir.path()});
    EXPECT_EQ(result.standardOutput, std::string(texts::kSourceMissing) + "\n") << name;
    EXPECT_FALSE(dir.exists("out.ans"));
  }
}

TEST(FaultMatrix, OverlongPathNamesAreMissingOrReported) {
  TempDir dir;
  dir.write("in.ans", "a\nb\n");
  const std::string overlong(5000, 'n');  // longer than any path the system takes
  ProcessResult result =
      runTool({.arguments = {overlong, "out.ans", "-crlf"}, .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, std::string(texts::kSourceMissing) + "\n");
  result = runTool({.arguments = {"in.ans", overlong, "-crlf"}, .workingDirectory = dir.path()});
  EXPECT_EQ(result.exitStatus, 217);
  expectReport(result.standardError, "EFOpenError: Unable to open file \"" + overlong + "\"");
  EXPECT_EQ(dir.read("in.ans"), "a\nb\n");
}

// ---------------------------------------------------------------------------
// An input beyond 2 GiB

constexpr std::int64_t kTwoGiB = std::int64_t{1} << 31;

/// Writes `bytes` at `offset` of the open file.
void writeAt(int descriptor, std::int64_t offset, const std::string& bytes) {
  ASSERT_EQ(pwrite(descriptor, bytes.data(), bytes.size(), offset), std::ssize(bytes));
}

TEST(FaultMatrix, SparseInputBeyondTwoGiBIsConvertedCompletely) {
  TempDir dir;
  const std::int64_t size = kTwoGiB + 1024;
  {
    const int descriptor = open(dir.file("big.ans").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(ftruncate(descriptor, size), 0);
    writeAt(descriptor, 0, "a\r\n");
    writeAt(descriptor, kTwoGiB - 1, "\r\n");  // a pair across the 2 GiB mark
    writeAt(descriptor, kTwoGiB + 500, "\r");  // a lone CR beyond it
    writeAt(descriptor, size - 128 - 3, "END" + kSauceRecord);
    close(descriptor);
  }
  // The console's progress text would be four bytes per input byte: 8 GiB.
  const ProcessResult result = runTool({.arguments = {"big.ans", "out.ans", "-lf", "--sauce"},
                                        .output = StandardStream::null(),
                                        .workingDirectory = dir.path(),
                                        .timeoutSeconds = 900});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError, "");

  // Both CR LF pairs lose a byte; the record stays behind. Everything else
  // is zeros, which the output must hold in the same places.
  const std::int64_t outputSize = size - 128 - 2;
  struct stat status {};
  ASSERT_EQ(stat(dir.file("out.ans").c_str(), &status), 0);
  ASSERT_EQ(status.st_size, outputSize);
  // clang-format off
  std::vector<std::pair<std::int64_t, char>> marks = {
      {0, 'a'}, {1, '\n'}, {kTwoGiB - 2, '\n'}, {kTwoGiB + 500 - 2, '\n'},
      {outputSize - 3, 'E'}, {outputSize - 2, 'N'}, {outputSize - 1, 'D'}};
  // clang-format on
  const int descriptor = open(dir.file("out.ans").c_str(), O_RDONLY);
  ASSERT_GE(descriptor, 0);
  std::vector<char> block(1 << 20);
  std::size_t nextMark = 0;
  std::int64_t wrongBytes = 0;
  for (std::int64_t offset = 0; offset < outputSize;) {
    const ssize_t got = pread(descriptor, block.data(), block.size(), offset);
    ASSERT_GT(got, 0) << "at " << offset;
    for (ssize_t i = 0; i < got; ++i, ++offset) {
      char expected = 0;
      if (nextMark < marks.size() && marks[nextMark].first == offset)
        expected = marks[nextMark++].second;
      if (block[static_cast<std::size_t>(i)] != expected && ++wrongBytes <= 5)
        ADD_FAILURE() << "output byte " << offset << " is "
                      << int{block[static_cast<std::size_t>(i)]} << ", not " << int{expected};
    }
  }
  close(descriptor);
  EXPECT_EQ(wrongBytes, 0);
  EXPECT_EQ(nextMark, marks.size());
}

// ---------------------------------------------------------------------------
// The terminal after every way the tool ends, and odd terminals

struct ExitCase {
  std::string name;
  std::vector<std::string> arguments;
  std::vector<PtyStep> script;  // played after the answer to the position query
  int exitStatus;
  std::string madeFile{};  // the output that ends up holding "a\nb\n"; empty: none
  std::optional<std::string> positionReply = "\x1b[3;1R";  // nothing: the query goes unanswered
  int columns = 80;
  int rows = 25;
  bool standardInputFromNull = false;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class TerminalAfterExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(TerminalAfterExit, SettingsAreRestoredAndNothingIsLost) {
  const ExitCase& c = GetParam();
  TempDir dir;
  dir.write("in.ans", "a\r\nb\r\n");
  dir.write("exists.ans", "old");
  std::vector<PtyStep> script;
  if (c.positionReply) script.push_back({input::kPositionQuery, *c.positionReply});
  script.insert(script.end(), c.script.begin(), c.script.end());

  const PtyResult result =
      runToolUnderPty({.arguments = c.arguments,
                       .script = script,
                       .workingDirectory = dir.path(),
                       .columns = c.columns,
                       .rows = c.rows,
                       .input = c.standardInputFromNull ? PtyStream::null : PtyStream::terminal});

  EXPECT_EQ(result.termSignal, 0);
  EXPECT_EQ(result.exitStatus, c.exitStatus) << result.output;
  EXPECT_TRUE(result.settingsRestored) << result.output;
  EXPECT_EQ(result.stepsDone, script.size()) << result.output;
  EXPECT_EQ(dir.read("in.ans"), "a\r\nb\r\n");
  if (!c.madeFile.empty()) {
    EXPECT_EQ(dir.read(c.madeFile), "a\nb\n");
  }
  if (c.madeFile != "out.ans") {
    EXPECT_FALSE(dir.exists("out.ans"));
  }
}

const std::string kQuestion(texts::kOverwriteQuestion);
const std::vector<std::string> kConvert = {"in.ans", "out.ans", "-lf"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ExitPaths, TerminalAfterExit,
    ::testing::Values(
        ExitCase{"Usage", {}, {}, 0},
        ExitCase{"UnknownSwitch", {"in.ans", "out.ans", "-x"}, {}, 0},
        ExitCase{"MissingInput", {"none.ans", "out.ans", "-lf"}, {}, 0},
        ExitCase{"SuspendKeyGetsOut", {"in.ans", "exists.ans", "-lf"}, {{kQuestion, "\x1a"}}, 0},
        ExitCase{"OutputCannotBeCreated", {"in.ans", "no dir/out.ans", "-lf"}, {}, 217},
        ExitCase{"OutputRefusesWrites", {"in.ans", "/dev/full", "-lf"}, {{kQuestion, "y"}}, 217},
        ExitCase{"QuestionAtEndOfInput", {"in.ans", "exists.ans", "-lf"}, {}, 0, "exists.ans",
                 std::nullopt, 80, 25, true}),
    [](const auto& info) { return info.param.name; });
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    OddTerminals, TerminalAfterExit,
    ::testing::Values(
        ExitCase{"PositionQueryUnanswered", kConvert, {}, 0, "out.ans", std::nullopt},
        ExitCase{"MalformedPositionReply", kConvert, {}, 0, "out.ans", "\x1b[;R"},
        ExitCase{"PositionReplyWithHugeNumbers", kConvert, {}, 0, "out.ans",
                 "\x1b[99999999999999999999;4294967297R"},
        ExitCase{"PositionBeyondTheScreen", kConvert, {}, 0, "out.ans", "\x1b[300;999R"},
        ExitCase{"NoiseBeforeThePositionReply", kConvert, {}, 0, "out.ans",
                 "xyz\x1b[A\x1b[2;7R"},
        ExitCase{"ZeroWindowSize", kConvert, {}, 0, "out.ans", "\x1b[1;1R", 0, 0},
        ExitCase{"OneByOneWindow", kConvert, {}, 0, "out.ans", "\x1b[1;1R", 1, 1},
        ExitCase{"WiderThan255Columns", {"in.ans", "out.ans", std::string(600, 'x')}, {}, 0, "",
                 "\x1b[1;250R", 300, 300}),
    [](const auto& info) { return info.param.name; });
// clang-format on

}  // namespace
}  // namespace quorle::testing

#include "convert/posix_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "convert/conversion_pass.h"
#include "testing/fixtures.h"
#include "testing/memory_files.h"
#include "testing/recording_progress.h"
#include "testing/temp_dir.h"

namespace quorle {
namespace {

namespace fs = std::filesystem;

class PosixFiles : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name); }
  std::string make(const std::string& name, const std::string& bytes) const {
    dir_.write(name, bytes);
    return path(name);
  }
  static std::string contents(const std::string& file) { return testing::readFile(file); }
  static std::string readAll(InputFile& file, std::int64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    const std::int64_t got = file.readAt(offset, bytes);
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
  }

  testing::TempDir dir_;
};

TEST_F(PosixFiles, ExistenceFollowsLinksAndCountsAnyEntry) {
  const std::string file = make("art.ans", "x");
  fs::create_symlink(file, path("link"));
  fs::create_symlink(path("missing"), path("dangling"));
  EXPECT_TRUE(pathExists(file));
  EXPECT_TRUE(pathExists(dir_.path()));
  EXPECT_TRUE(pathExists(path("link")));
  EXPECT_FALSE(pathExists(path("dangling")));
  EXPECT_FALSE(pathExists(path("missing")));
  EXPECT_FALSE(pathExists(""));
}

TEST_F(PosixFiles, SameFileThroughHardAndSymbolicLinks) {
  const std::string file = make("art.ans", "x");
  const std::string other = make("other.ans", "x");
  fs::create_hard_link(file, path("hard"));
  fs::create_symlink(file, path("soft"));
  EXPECT_TRUE(sameFile(file, file));
  EXPECT_TRUE(sameFile(file, path("hard")));
  EXPECT_TRUE(sameFile(path("soft"), file));
  EXPECT_TRUE(sameFile(file, path(".") + "/art.ans"));
  EXPECT_FALSE(sameFile(file, other));
  EXPECT_FALSE(sameFile(file, path("missing")));
  EXPECT_FALSE(sameFile(path("missing"), path("missing")));
}

TEST_F(PosixFiles, InputReadsAtOffsetsAndIsLeftUnchanged) {
  const std::string file = make("art.ans", "0123456789");
  {
    const std::unique_ptr<InputFile> input = openInputFile(file);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->size(), 10);
    EXPECT_EQ(readAll(*input, 7, 100), "789");
    EXPECT_EQ(readAll(*input, 2, 3), "234");
    EXPECT_EQ(readAll(*input, 10, 5), "");
    EXPECT_EQ(input->readAt(-1, std::span<char>()), -1);
  }
  EXPECT_EQ(contents(file), "0123456789");
}

TEST_F(PosixFiles, InputsWithoutSizeOrAccessAreRefused) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0666), 0);
  EXPECT_EQ(openInputFile(path("fifo")), nullptr) << "a FIFO has no size";
  EXPECT_EQ(openInputFile(dir_.path()), nullptr);
  EXPECT_EQ(openInputFile(path("missing")), nullptr);
  EXPECT_EQ(openInputFile(""), nullptr);
}

TEST_F(PosixFiles, InputWithoutWritePermissionIsRefused) {
  const std::string file = make("art.ans", "x");
  fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (::geteuid() != 0) {
    EXPECT_EQ(openInputFile(file), nullptr);
    return;
  }
  // Root may write anything: ask as an unprivileged user instead.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(!pathExists(file) ? 3 : openInputFile(file) == nullptr ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened, 2: could not drop privileges, 3: not found";
}

TEST_F(PosixFiles, OffsetsBeyondFourGibibytes) {
  const std::string file = path("sparse.bin");
  const std::uintmax_t hole = (std::uintmax_t{1} << 32) + 5;
  { std::ofstream(file, std::ios::binary); }
  fs::resize_file(file, hole);
  std::ofstream(file, std::ios::binary | std::ios::in | std::ios::ate) << "tail";
  const std::unique_ptr<InputFile> input = openInputFile(file);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->size(), static_cast<std::int64_t>(hole) + 4);
  EXPECT_EQ(readAll(*input, static_cast<std::int64_t>(hole) - 1, 10), std::string("\0tail", 5));
}

TEST_F(PosixFiles, OutputIsCreatedWithMode0666LessUmaskOrTruncated) {
  const mode_t previous = ::umask(027);
  {
    const std::unique_ptr<OutputFile> output = createOutputFile(path("new.ans"));
    ::umask(previous);
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(output->write(std::string_view("abc")));
    EXPECT_TRUE(output->write(std::string_view("de")));
  }
  EXPECT_EQ(contents(path("new.ans")), "abcde");
  EXPECT_EQ(fs::status(path("new.ans")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  const std::string existing = make("old.ans", "a much longer old text");
  fs::permissions(existing, fs::perms::owner_read | fs::perms::owner_write);
  {
    const std::unique_ptr<OutputFile> output = createOutputFile(existing);
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(output->write(std::string_view("new")));
  }
  EXPECT_EQ(contents(existing), "new");
  EXPECT_EQ(fs::status(existing).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write)
      << "keeps its permissions";

  EXPECT_EQ(createOutputFile(dir_.path()), nullptr);
  EXPECT_EQ(createOutputFile(path("missing/out.ans")), nullptr);
  EXPECT_EQ(createOutputFile(""), nullptr);
}

TEST_F(PosixFiles, FullDiskIsAWriteError) {
  if (!pathExists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  const std::unique_ptr<OutputFile> full = createOutputFile("/dev/full");
  ASSERT_NE(full, nullptr);
  EXPECT_FALSE(full->write(std::string_view("x")));

  testing::MemoryInputFile input("some art\r\n");
  testing::RecordingProgress progress;
  EXPECT_EQ(ConversionPass(input, *full, ConversionOptions{}, {}, progress), IoOutcome::writeError);
}

TEST_F(PosixFiles, PassFromFileToFile) {
  const std::string source = make("in.ans", "|CLart\r\nmore\r\n");
  const std::unique_ptr<InputFile> input = openInputFile(source);
  {
    const std::unique_ptr<OutputFile> output = createOutputFile(path("out.ans"));
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    ConversionOptions options;
    options.removeClearScreen = true;
    options.lineEnding = LineEndingMode::lf;
    testing::RecordingProgress progress;
    EXPECT_EQ(ConversionPass(*input, *output, options, {.clearScreen = 0}, progress),
              IoOutcome::ok);
  }
  EXPECT_EQ(contents(path("out.ans")), "art\nmore\n");
}

}  // namespace
}  // namespace quorle

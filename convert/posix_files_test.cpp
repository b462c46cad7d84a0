/*
 * Runs PosixFileSystem and the files it opens against real files, links, FIFOs and devices,
 * because the results depend on what the kernel does with them. Tests build their files through
 * the fixture, open them by path and then check the returned objects as well as the bytes left on
 * disk. Where a test must change something that belongs to the whole process, such as mounts, user
 * or standard descriptors, it forks, and the child reports through its exit status, since an
 * expectation failing there would not reach the parent. The last test joins an opened input and
 * output in a conversion pass.
 */
#include "convert/posix_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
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
#include "testing/tuned_pass.h"

namespace quorle {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so no test sees the directory object or
// file system object of another.
class PosixFiles : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name); }
  // Hands back the path, so that a test can create a file right where its name is needed. Calling
  // it again with the same name and bytes gives the same path, which the system copy cases rely
  // on.
  std::string make(const std::string& name, const std::string& bytes) const {
    dir_.write(name, bytes);
    return path(name);
  }
  static std::string contents(const std::string& file) { return testing::readFile(file); }
  // Makes a single readAt call and cuts the string to what arrived. A failed read gives an empty
  // string, just as the end of the file does, so a test that must tell them apart calls readAt
  // itself.
  static std::string readAll(InputFile& file, std::int64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    const std::int64_t got = file.readAt(offset, bytes);
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
  }

  testing::TempDir dir_;
  PosixFileSystem files_;
};

TEST_F(PosixFiles, ExistenceFollowsLinksAndCountsAnyEntry) {
  const std::string file = make("art.ans", "x");
  fs::create_symlink(file, path("link"));
  fs::create_symlink(path("missing"), path("dangling"));
  EXPECT_TRUE(files_.exists(file));
  EXPECT_TRUE(files_.exists(dir_.path()));
  EXPECT_TRUE(files_.exists(path("link")));
  EXPECT_FALSE(files_.exists(path("dangling")));
  EXPECT_FALSE(files_.exists(path("missing")));
  EXPECT_FALSE(files_.exists(""));

  // A link to itself can be examined with lstat, but following it fails, so it counts as dangling
  // although an entry of that name exists.
  fs::create_symlink(path("loop"), path("loop"));
  EXPECT_TRUE(files_.isDanglingLink(path("dangling")));
  EXPECT_TRUE(files_.isDanglingLink(path("loop")));
  // Each of these fails a different part of the check: the file is no link, the link has a target,
  // and the last two have no entry for lstat to find.
  for (const std::string& notDangling : {file, path("link"), path("missing"), std::string()})
    EXPECT_FALSE(files_.isDanglingLink(notDangling)) << notDangling;
}

TEST_F(PosixFiles, SameFileThroughHardAndSymbolicLinks) {
  const std::string file = make("art.ans", "x");
  const std::string other = make("other.ans", "x");
  fs::create_hard_link(file, path("hard"));
  fs::create_symlink(file, path("soft"));
  EXPECT_TRUE(namesSameFile(files_, file, file));
  EXPECT_TRUE(namesSameFile(files_, file, path("hard")));
  EXPECT_TRUE(namesSameFile(files_, path("soft"), file));
  // The same file under another spelling of its path: comparing the strings would call these two
  // files.
  EXPECT_TRUE(namesSameFile(files_, file, path(".") + "/art.ans"));
  EXPECT_FALSE(namesSameFile(files_, file, other));
  EXPECT_FALSE(namesSameFile(files_, file, path("missing")));
  // Neither path has an identity, and two absent identities must not count as a match, although
  // two empty optionals compare equal.
  EXPECT_FALSE(namesSameFile(files_, path("missing"), path("missing")));
}

// Inode numbers repeat across file systems: two fresh tmpfs mounts number
// their files alike. Mounting needs root; the child does it in a mount
// namespace of its own, so nothing outlives it.
TEST_F(PosixFiles, SameInodeOnAnotherFileSystemIsAnotherFile) {
  // Exit codes of the child. Zero is the wanted result; the last two mean that the test could not
  // be set up, and lead to a skip instead of a failure.
  enum : int { kDifferent = 0, kSame = 1, kCannotMount = 2, kInodesDiffer = 3 };
  const std::string first = path("first");
  const std::string second = path("second");
  fs::create_directory(first);
  fs::create_directory(second);
  // The child leaves through _exit on every path, which runs no destructors, so its copy of the
  // fixture cannot clean up the directory the parent still uses.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The order matters: the child first gets its own mount namespace, then makes every mount in
    // it private, so that the two tmpfs mounts do not spread back to the parent's namespace.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", first.c_str(), "tmpfs", 0, nullptr) != 0 ||
        ::mount("none", second.c_str(), "tmpfs", 0, nullptr) != 0)
      ::_exit(kCannotMount);
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete before they are examined.
    std::ofstream(first + "/art.ans") << "x";
    std::ofstream(second + "/art.ans") << "y";
    struct stat firstStatus {};
    struct stat secondStatus {};
    // Only equal inode numbers put the device number to the test. With different ones the files
    // would be told apart by inode alone, and a pass would prove nothing.
    if (::stat((first + "/art.ans").c_str(), &firstStatus) != 0 ||
        ::stat((second + "/art.ans").c_str(), &secondStatus) != 0 ||
        firstStatus.st_ino != secondStatus.st_ino)
      ::_exit(kInodesDiffer);
    const std::unique_ptr<OpenedInputFile> input = files_.openInput(first + "/art.ans");
    const OutputOpening output = files_.openExistingOutput(second + "/art.ans");
    // A file that failed to open counts as the same, so that a broken setup cannot pass for the
    // wanted result. These checks also stand in front of the identity calls, which need both
    // files.
    const bool same = namesSameFile(files_, first + "/art.ans", second + "/art.ans") || !input ||
                      !output.file || input->identity() == output.file->identity();
    ::_exit(same ? kSame : kDifferent);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit status means something only after a normal exit; a child ended by a signal fails
  // here.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotMount) GTEST_SKIP() << "cannot mount tmpfs (needs root)";
  if (WEXITSTATUS(status) == kInodesDiffer)
    GTEST_SKIP() << "this kernel numbers tmpfs inodes across mounts";
  EXPECT_EQ(WEXITSTATUS(status), kDifferent) << "taken for the same file";
}

TEST_F(PosixFiles, InputReadsAtOffsetsAndIsLeftUnchanged) {
  const std::string file = make("art.ans", "0123456789");
  {
    const std::unique_ptr<InputFile> input = files_.openInput(file);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->size(), 10);
    // Only three bytes follow offset 7 in the ten-byte file, so a request for 100 comes back
    // short. Asking at offset 10, the end itself, gives nothing and is no error.
    EXPECT_EQ(readAll(*input, 7, 100), "789");
    EXPECT_EQ(readAll(*input, 2, 3), "234");
    EXPECT_EQ(readAll(*input, 10, 5), "");
    // The system refuses a negative offset, and readAt passes its -1 on.
    EXPECT_EQ(input->readAt(-1, std::span<char>()), -1);
  }
  EXPECT_EQ(contents(file), "0123456789");
}

TEST_F(PosixFiles, InputsThatAreNoFileToConvertAreRefused) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0666), 0);
  // No writer holds the FIFO open: the open itself must not wait for one.
  EXPECT_EQ(files_.openInput(path("fifo")), nullptr) << "a FIFO has no size";
  EXPECT_EQ(files_.openInput(dir_.path()), nullptr) << "a directory opens for reading";
  EXPECT_EQ(files_.openInput(path("missing")), nullptr);
  EXPECT_EQ(files_.openInput(""), nullptr);
}

// The input is only read: a file that may not be written opens all the
// same, and is not written (its time of change stays).
TEST_F(PosixFiles, InputWithoutWritePermissionOpensForReading) {
  const std::string file = make("art.ans", "x");
  // Others may read and enter the directory, or the unprivileged child could not reach the file at
  // all and would exit with 3.
  fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Root may write anything: ask as an unprivileged user.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is changed first, because after setuid the child no longer has the privilege to
    // change it. A run that is not root keeps its user.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    const std::unique_ptr<OpenedInputFile> input = files_.openInput(file);
    ::_exit(!files_.exists(file) ? 3 : input && input->size() == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: refused, 2: could not drop privileges, 3: not found";
}

// Standard output or error that is a regular file is told apart from any
// other file; a device on them (here /dev/null) is no console file.
TEST_F(PosixFiles, ConsoleFilesAreTheRegularFilesOnStandardOutputAndError) {
  const std::string console = make("console.txt", "");
  const std::string other = make("other.txt", "");
  const std::optional<FileIdentity> consoleIdentity = files_.identityAt(console);
  const std::optional<FileIdentity> otherIdentity = files_.identityAt(other);
  const std::optional<FileIdentity> nullIdentity = files_.identityAt("/dev/null");
  ASSERT_TRUE(consoleIdentity && otherIdentity && nullIdentity);
  EXPECT_EQ(files_.identityAt(path("missing")), std::nullopt);
  // One descriptor at a time gets the console file while the other gets /dev/null, so a match can
  // come only from the descriptor under test. It also puts the identity of /dev/null on a standard
  // descriptor, where only its kind keeps it from matching.
  for (const int standard : {STDOUT_FILENO, STDERR_FILENO}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int consoleFd = ::open(console.c_str(), O_WRONLY);
      const int nullFd = ::open("/dev/null", O_WRONLY);
      const int otherStandard = standard == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO;
      if (consoleFd < 0 || nullFd < 0 || ::dup2(consoleFd, standard) < 0 ||
          ::dup2(nullFd, otherStandard) < 0)
        ::_exit(2);
      const bool right = files_.isConsoleFile(*consoleIdentity) &&
                         !files_.isConsoleFile(*otherIdentity) &&
                         !files_.isConsoleFile(*nullIdentity);
      ::_exit(right ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "descriptor " << standard;
  }
}

TEST_F(PosixFiles, OffsetsBeyondFourGibibytes) {
  const std::string file = path("sparse.bin");
  // This is 4294967301. Cut to 32 bits it would become 5, so an offset that lost its upper half
  // would read the wrong place.
  const std::uintmax_t hole = (std::uintmax_t{1} << 32) + 5;
  { std::ofstream(file, std::ios::binary); }
  fs::resize_file(file, hole);
  // Opening with in and ate keeps the length and starts at the end; a plain output stream would
  // empty the file first.
  std::ofstream(file, std::ios::binary | std::ios::in | std::ios::ate) << "tail";
  const std::unique_ptr<InputFile> input = files_.openInput(file);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->size(), static_cast<std::int64_t>(hole) + 4);
  // The read starts on the last zero byte of the hole and gets five of the ten bytes asked for.
  // The explicit length keeps the leading zero from ending the expected string.
  EXPECT_EQ(readAll(*input, static_cast<std::int64_t>(hole) - 1, 10), std::string("\0tail", 5));
}

// A umask of 0 shows the mode asked for as it is; 002 and 027 show that
// the umask is applied, not a fixed mode.
TEST_F(PosixFiles, NewOutputHasMode0666LessTheUmask) {
  // In octal, 0666 less 002 is 0664, and less 027 it is 0640.
  const struct {
    mode_t umask;
    fs::perms expected;
  } cases[] = {
      {0, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
              fs::perms::group_write | fs::perms::others_read | fs::perms::others_write},
      {002, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write | fs::perms::others_read},
      {027, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
  };
  for (const auto& c : cases) {
    // The mask is printed in decimal, giving new0, new2 and new23. The names must differ, since
    // createNewOutput refuses a path that is taken.
    const std::string name = "new" + std::to_string(c.umask) + ".ans";
    // The umask belongs to the whole process, so it is put back right after the creation, before
    // an assertion can leave the test.
    const mode_t previous = ::umask(c.umask);
    OutputOpening created = files_.createNewOutput(path(name));
    ::umask(previous);
    ASSERT_NE(created.file, nullptr) << name;
    EXPECT_TRUE(created.file->write(std::string_view("abc")));
    EXPECT_TRUE(created.file->write(std::string_view("de")));
    EXPECT_TRUE(created.file->close());
    EXPECT_EQ(contents(path(name)), "abcde");
    EXPECT_EQ(fs::status(path(name)).permissions() & fs::perms::all, c.expected)
        << "umask " << c.umask;
  }
}

TEST_F(PosixFiles, ExistingOutputIsEmptiedOnlyWhenAskedAndKeepsItsPermissions) {
  const std::string existing = make("old.ans", "a much longer old text");
  fs::permissions(existing, fs::perms::owner_read | fs::perms::owner_write);
  OutputOpening opened = files_.openExistingOutput(existing);
  ASSERT_NE(opened.file, nullptr);
  EXPECT_EQ(contents(existing), "a much longer old text") << "opening alone empties nothing";
  EXPECT_TRUE(opened.file->truncate());
  // Shorter than the old text on purpose: without the cut the file would read "newuch longer old
  // text".
  EXPECT_TRUE(opened.file->write(std::string_view("new")));
  EXPECT_TRUE(opened.file->close());
  EXPECT_EQ(contents(existing), "new");
  EXPECT_EQ(fs::status(existing).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PosixFiles, OutputOpeningsTellWhatStandsAtThePath) {
  make("old.ans", "old");
  fs::create_symlink(path("target.ans"), path("dangling"));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0666), 0);
  // Exclusive creation does not follow a link at the end of the path, so a dangling link counts as
  // something there, while opening it finds nothing. The FIFO does open for reading and writing,
  // and is refused only once its kind is known.
  const struct {
    std::string name;
    bool create;  // createNewOutput, else openExistingOutput
    std::string path;
    OutputOpenError error;
  } cases[] = {
      {"existing file, created", true, path("old.ans"), OutputOpenError::somethingThere},
      {"dangling link, created", true, path("dangling"), OutputOpenError::somethingThere},
      {"directory, created", true, dir_.path(), OutputOpenError::somethingThere},
      {"missing folder, created", true, path("missing/out.ans"), OutputOpenError::nothingThere},
      {"empty path, created", true, "", OutputOpenError::nothingThere},
      {"missing file, opened", false, path("missing.ans"), OutputOpenError::nothingThere},
      {"dangling link, opened", false, path("dangling"), OutputOpenError::nothingThere},
      {"directory, opened", false, dir_.path(), OutputOpenError::other},
      {"FIFO, opened", false, path("fifo"), OutputOpenError::other},
  };
  for (const auto& c : cases) {
    const OutputOpening opening =
        c.create ? files_.createNewOutput(c.path) : files_.openExistingOutput(c.path);
    EXPECT_EQ(opening.file, nullptr) << c.name;
    EXPECT_EQ(opening.error, c.error) << c.name;
  }
  EXPECT_EQ(contents(path("old.ans")), "old");
  EXPECT_FALSE(fs::exists(fs::symlink_status(path("target.ans"))))
      << "nothing is written through a dangling link";
}

TEST_F(PosixFiles, OpenedFilesShowWhichFileTheyAre) {
  const std::string file = make("art.ans", "x");
  make("other.ans", "y");
  fs::create_hard_link(file, path("hard"));
  const std::unique_ptr<OpenedInputFile> input = files_.openInput(file);
  ASSERT_NE(input, nullptr);
  OutputOpening sameFile = files_.openExistingOutput(path("hard"));
  OutputOpening otherFile = files_.openExistingOutput(path("other.ans"));
  ASSERT_NE(sameFile.file, nullptr);
  ASSERT_NE(otherFile.file, nullptr);
  // Must hold before the comparison, as two missing identities would also be equal.
  ASSERT_TRUE(input->identity().has_value());
  EXPECT_EQ(input->identity(), sameFile.file->identity());
  EXPECT_NE(input->identity(), otherFile.file->identity());
}

TEST_F(PosixFiles, FullDiskIsAWriteError) {
  if (!files_.exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  OutputOpening full = files_.openExistingOutput("/dev/full");
  ASSERT_NE(full.file, nullptr);
  EXPECT_TRUE(full.file->truncate()) << "a device has no length to cut";
  // Writes to this device fail as on a full disk, which the pass below must report as a write
  // error.
  EXPECT_FALSE(full.file->write(std::string_view("x")));

  testing::MemoryInputFile input("some art\r\n");
  testing::RecordingProgress progress;
  EXPECT_EQ(testing::tunedConversionPass(input, *full.file, ConversionOptions{}, {}, progress),
            IoOutcome::writeError);
}

/// The system's copy appends at the output's offset, behind what was
/// written, where the bytes keep their place within a page; it appends
/// nothing, or less, where it cannot copy, and nothing more once a copy
/// stopped short.
TEST_F(PosixFiles, SystemCopyAppendsWhereTheSystemCanCopy) {
  // At 5020 bytes the input reaches past one page of 4096, so offsets such as 4099 lie in its
  // second page.
  const std::string art = "0123456789abcdefghij" + std::string(5000, 'x');
  // Written in front so that the bytes from `offset` keep their place in the page.
  const auto inFront = [](std::int64_t offset) {
    // For offset 5010 this gives 914 bytes, and 914 - 5010 is -4096, a whole page.
    return std::string(static_cast<std::size_t>(offset % 4096), '-');
  };
  struct Case {
    const char* why;
    std::string input;
    std::string written;  ///< in front of the copy
    std::int64_t offset;
    std::int64_t count;
    std::string appended;
    std::int64_t secondOffset;  ///< of a second copy, of 10 bytes
    std::string appendedBySecond;
  };
  // The second offset always equals the output's length after the first copy, so the page check
  // passes there. In the third case 914 + 10 bytes make 924, which is 5020 - 4096, and only the
  // earlier short copy can decline it. The two bytes written in the fifth case do not fit offset
  // 3, but that copy is declined without being tried, so the next one, at offset 2, still works.
  const Case cases[] = {
      {"a range inside the file", make("in.ans", art), "<<<", 3, 10, art.substr(3, 10), 13,
       art.substr(13, 10)},
      {"a range a page further on", make("in.ans", art), "<<<", 4099, 10, art.substr(4099, 10),
       4109, art.substr(4109, 10)},
      {"a range that runs past the end, then none", make("in.ans", art), inFront(5010), 5010, 20,
       art.substr(5010), 5020 - 4096, ""},
      {"a range past the end, then none", make("in.ans", art), inFront(6000), 6000, 10, "",
       6000 - 4096, ""},
      {"bytes that would move within the page", make("in.ans", art), "<<", 3, 10, "", 2,
       art.substr(2, 10)},
      {"a device, which the system does not copy", "/dev/zero", "", 0, 10, "", 0, ""},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<OpenedInputFile> input = files_.openInput(c.input);
    // The output is created exclusively, so the one from the case before has to go; removing a
    // missing file is no error.
    fs::remove(path("out.ans"));
    OutputOpening output = files_.createNewOutput(path("out.ans"));
    ASSERT_NE(input, nullptr) << c.why;
    ASSERT_NE(output.file, nullptr) << c.why;
    ASSERT_TRUE(output.file->write(c.written));
    EXPECT_EQ(output.file->appendCopyOf(*input, c.offset, c.count),
              static_cast<std::int64_t>(c.appended.size()))
        << c.why;
    EXPECT_EQ(output.file->appendCopyOf(*input, c.secondOffset, 10),
              static_cast<std::int64_t>(c.appendedBySecond.size()))
        << c.why;
    // Lands behind the copied bytes only if the copy moved the output's own file offset.
    ASSERT_TRUE(output.file->write(std::string_view(">>")));
    EXPECT_TRUE(output.file->close());
    EXPECT_TRUE(contents(path("out.ans")) == c.written + c.appended + c.appendedBySecond + ">>")
        << c.why;
  }
  testing::MemoryInputFile inMemory(art);
  OutputOpening output = files_.createNewOutput(path("other.ans"));
  ASSERT_NE(output.file, nullptr);
  // Offset 0 and an empty output pass the page check, so that check is not what gives 0 here.
  EXPECT_EQ(output.file->appendCopyOf(inMemory, 0, 10), 0) << "an input the system has not opened";
}

TEST_F(PosixFiles, PassFromFileToFile) {
  const std::string source = make("in.ans", "|CLart\r\nmore\r\n");
  const std::unique_ptr<OpenedInputFile> input = files_.openInput(source);
  OutputOpening output = files_.createNewOutput(path("out.ans"));
  ASSERT_NE(input, nullptr);
  ASSERT_NE(output.file, nullptr);
  // The input has 14 bytes; dropping the three of the code and two carriage returns leaves the
  // nine expected below.
  ConversionOptions options;
  options.removeClearScreen = true;
  options.lineEnding = LineEndingMode::lf;
  testing::RecordingProgress progress;
  EXPECT_EQ(
      testing::tunedConversionPass(*input, *output.file, options, {.clearScreen = 0}, progress),
      IoOutcome::ok);
  EXPECT_TRUE(output.file->close());
  EXPECT_EQ(contents(path("out.ans")), "art\nmore\n");
}

}  // namespace
}  // namespace quorle

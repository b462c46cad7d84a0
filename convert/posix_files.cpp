#include "convert/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "io/file_descriptor.h"
#include "io/write_all.h"

namespace quorle {
namespace {

// Offsets and inode numbers must hold every file's, also on 32-bit machines
// (the build asks for 64-bit file offsets).
static_assert(sizeof(off_t) == 8,
              "64-bit file offsets are needed: build with _FILE_OFFSET_BITS=64");
static_assert(sizeof(ino_t) == 8,
              "64-bit inode numbers are needed: build with _FILE_OFFSET_BITS=64");

/// The page (and file-system block) size the system's copy works in.
constexpr std::int64_t kSystemCopyPage = 4096;

int openRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::optional<std::int64_t> sizeOf(int fd) {
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) return std::nullopt;
  return static_cast<std::int64_t>(end);
}

/// Opened for reading and writing, a FIFO has the tool itself as a reader:
/// the open succeeds without anyone on the other side, and the copy then
/// blocks for ever once the pipe is full (in raw mode, where the keyboard
/// cannot interrupt it) or vanishes unread when it fits.
bool isFifo(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

/// What an input may be: a regular file or a device. A directory opens for
/// reading too, and a FIFO or socket has no size to judge the file at.
bool isConvertibleInput(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return false;
  return S_ISREG(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode);
}

/// Back to blocking reads once the kind of file is known: the input was
/// opened without blocking so that a FIFO with no writer cannot hold the
/// open for ever.
bool blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

FileIdentity identityIn(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

/// The identity of the file open at `fd`.
std::optional<FileIdentity> identityOf(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return identityIn(status);
}

/// The identity of the file the path names, links followed.
std::optional<FileIdentity> identityOfPath(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return identityIn(status);
}

/// The identity of the regular file open at `fd`, or nothing for any other
/// kind of file (a terminal, a pipe, /dev/null) or a closed descriptor.
std::optional<FileIdentity> regularFileIdentityOf(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return identityIn(status);
}

/// Copies `count` bytes from `from` at `offset` to the file offset of `to`
/// inside the kernel; how many it copied. Any error ends the copy, the
/// refusals (EXDEV, EINVAL, ENOSYS, EOPNOTSUPP) and real failures alike: the
/// caller copies the rest with read and write, which report the failures
/// that last as a read or a write error. 0 also comes at the end of the
/// input, when it shrank.
std::int64_t copyRange(int from, std::int64_t offset, int to, std::int64_t count) {
  auto position = static_cast<off_t>(offset);
  std::int64_t copied = 0;
  while (copied < count) {
    const ssize_t done = ::copy_file_range(from, &position, to, nullptr,
                                           static_cast<std::size_t>(count - copied), 0);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) break;
    copied += done;
  }
  return copied;
}

class PosixInputFile final : public OpenedInputFile {
 public:
  PosixInputFile(FileDescriptor fd, std::int64_t size) : fd_(std::move(fd)), size_(size) {}

  /// The size found when the file was opened. The run judges the input (its
  /// SAUCE record, its CRs, its codes) at that size, so a file that shrinks
  /// afterwards must show as a read that ends early, not as a shorter copy
  /// that quietly loses its last bytes to --sauce.
  std::optional<std::int64_t> size() override { return size_; }

  std::int64_t readAt(std::int64_t offset, std::span<char> buffer) override {
    ssize_t delivered;
    do {
      delivered = ::pread(fd_.get(), buffer.data(), buffer.size(), static_cast<off_t>(offset));
    } while (delivered < 0 && errno == EINTR);
    return delivered;
  }

  int systemDescriptor() const override { return fd_.get(); }

  std::optional<FileIdentity> identity() override { return identityOf(fd_.get()); }

 private:
  FileDescriptor fd_;
  std::int64_t size_;
};

class PosixOutputFile final : public OpenedOutputFile {
 public:
  explicit PosixOutputFile(FileDescriptor fd) : fd_(std::move(fd)) {}

  /// False when the bytes could not all be written (a full disk, for example).
  bool write(std::span<const char> bytes) override {
    appended_ += static_cast<std::int64_t>(bytes.size());
    return writeAll(fd_.get(), bytes);
  }

  /// copy_file_range from a file the system has opened, at the output's
  /// file offset, where write() goes on. The system copies whole pages, or
  /// shares the file system's blocks, only where the bytes keep their place
  /// within a page; bytes shifted against the pages cost it more than the
  /// caller's reads and writes, so such a copy is declined. After a copy
  /// that stopped short, every further one is declined too: the caller's
  /// reads and writes find and report what stopped it.
  std::int64_t appendCopyOf(InputFile& input, std::int64_t offset, std::int64_t count) override {
    const int source = input.systemDescriptor();
    if (source < 0 || systemCopyStopped_ || (appended_ - offset) % kSystemCopyPage != 0) return 0;
    const std::int64_t copied = copyRange(source, offset, fd_.get(), count);
    appended_ += copied;
    systemCopyStopped_ = copied < count;
    return copied;
  }

  std::optional<FileIdentity> identity() override { return identityOf(fd_.get()); }

  /// Only a regular file has a length to cut; a device such as /dev/null
  /// is written as it is (as opening with O_TRUNC would leave it). A file
  /// that is empty already (one just created) is left alone: on ext4 a cut
  /// to nothing makes the close wait until every block written after it
  /// has been placed on the disk, a few milliseconds per run.
  bool truncate() override {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) return false;
    if (!S_ISREG(status.st_mode) || status.st_size == 0) return true;
    int result;
    do {
      result = ::ftruncate(fd_.get(), 0);
    } while (result != 0 && errno == EINTR);
    return result == 0;
  }

  bool close() override { return fd_.close(); }

 private:
  FileDescriptor fd_;
  std::int64_t appended_ = 0;  ///< where the next byte lands: the file is written from its start
  bool systemCopyStopped_ = false;
};

/// An output opening: the file, or why there is none.
OutputOpening openedOutput(int fd) {
  if (fd < 0) {
    return {nullptr, errno == ENOENT   ? OutputOpenError::nothingThere
                     : errno == EEXIST ? OutputOpenError::somethingThere
                                       : OutputOpenError::other};
  }
  FileDescriptor opened(fd);
  if (isFifo(opened.get())) return {nullptr, OutputOpenError::other};
  return {std::make_unique<PosixOutputFile>(std::move(opened)), OutputOpenError::none};
}

}  // namespace

bool PosixFileSystem::exists(const std::string& path) {
  return !path.empty() && ::access(path.c_str(), F_OK) == 0;
}

std::optional<FileIdentity> PosixFileSystem::identityAt(const std::string& path) {
  return identityOfPath(path);
}

bool PosixFileSystem::isConsoleFile(const FileIdentity& file) {
  for (const int console : {STDOUT_FILENO, STDERR_FILENO}) {
    if (regularFileIdentityOf(console) == file) return true;
  }
  return false;
}

bool PosixFileSystem::isErrorFile(const FileIdentity& file) {
  return regularFileIdentityOf(STDERR_FILENO) == file;
}

bool PosixFileSystem::isDanglingLink(const std::string& path) {
  struct stat linkStatus {};
  struct stat targetStatus {};
  return ::lstat(path.c_str(), &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode) &&
         ::stat(path.c_str(), &targetStatus) != 0;
}

std::unique_ptr<OpenedInputFile> PosixFileSystem::openInput(const std::string& path) {
  FileDescriptor fd(openRetrying(path, O_RDONLY | O_NONBLOCK));
  if (!fd.valid() || !isConvertibleInput(fd.get()) || !blocking(fd.get())) return nullptr;
  const std::optional<std::int64_t> size = sizeOf(fd.get());
  if (!size) return nullptr;
  return std::make_unique<PosixInputFile>(std::move(fd), *size);
}

OutputOpening PosixFileSystem::openExistingOutput(const std::string& path) {
  return openedOutput(openRetrying(path, O_RDWR));
}

OutputOpening PosixFileSystem::createNewOutput(const std::string& path) {
  return openedOutput(openRetrying(path, O_RDWR | O_CREAT | O_EXCL, 0666));
}

}  // namespace quorle

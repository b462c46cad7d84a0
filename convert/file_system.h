#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "convert/file_access.h"

namespace quorle {

/// What makes an open file that file: two open files are the same file when
/// both the device and the inode match. An inode number alone repeats on
/// every mounted file system.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// An input as the file system opens it: readable, and with the identity of
/// the file actually opened, whatever its path named when it was checked.
class OpenedInputFile : public InputFile {
 public:
  /// Nothing when the identity cannot be found.
  virtual std::optional<FileIdentity> identity() = 0;
};

/// An output as the file system opens it: not emptied yet, so that it can
/// be compared with the input first; closed by the run, which must hear
/// about a failing close (some file systems report a failed write only there).
class OpenedOutputFile : public OutputFile {
 public:
  /// Nothing when the identity cannot be found.
  virtual std::optional<FileIdentity> identity() = 0;
  /// Empties a regular file (it keeps its permissions and owner); leaves
  /// anything else (a device) as it is. False when it could not be emptied.
  virtual bool truncate() = 0;
  /// Closes the file; false when the system reports a failure, which means
  /// bytes written before may be lost.
  virtual bool close() = 0;
};

/// Why an output did not open.
enum class OutputOpenError {
  none,
  nothingThere,    ///< no file at the path (or only a link to a missing one)
  somethingThere,  ///< an entry already stands at the path, a link included
  other,           ///< anything else: no permission, a directory, a FIFO...
};

struct OutputOpening {
  std::unique_ptr<OpenedOutputFile> file;  ///< nothing when it did not open
  OutputOpenError error = OutputOpenError::none;
};

/// What the run asks of the file system, so that its judging can be driven
/// by an in-memory file system in tests and the fuzz target, and by the
/// POSIX one in the tool.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// True when something exists at the path (links followed; any kind of entry).
  virtual bool exists(const std::string& path) = 0;
  /// The identity of the file the path names (links followed); nothing when
  /// nothing stands there or it cannot be found.
  virtual std::optional<FileIdentity> identityAt(const std::string& path) = 0;
  /// True when standard output or standard error is a regular file with
  /// this identity: console text written there would mix with the output.
  virtual bool isConsoleFile(const FileIdentity& file) = 0;
  /// True when standard error is a regular file with this identity: a
  /// failure report written there would land in that file.
  virtual bool isErrorFile(const FileIdentity& file) = 0;
  /// True when the path is a symbolic link that leads to no file: its
  /// target is missing or cannot be reached (a loop of links, for one).
  virtual bool isDanglingLink(const std::string& path) = 0;
  /// Opens an existing file for reading only; nothing when it cannot be
  /// opened or is no file to convert (a directory, a FIFO).
  virtual std::unique_ptr<OpenedInputFile> openInput(const std::string& path) = 0;
  /// Opens the file that stands at the path for reading and writing,
  /// without creating or truncating it.
  virtual OutputOpening openExistingOutput(const std::string& path) = 0;
  /// Creates a new empty file at the path; fails with somethingThere when
  /// any entry stands there, a symbolic link included (never followed).
  virtual OutputOpening createNewOutput(const std::string& path) = 0;
};

/// True when both paths exist and name the same file (links followed).
inline bool namesSameFile(FileSystem& files, const std::string& first, const std::string& second) {
  const std::optional<FileIdentity> identity = files.identityAt(first);
  return identity && identity == files.identityAt(second);
}

}  // namespace quorle

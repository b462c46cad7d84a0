#pragma once

#include <memory>
#include <string>

#include "convert/file_system.h"

/// The tool's files on disk. This is the only place that makes POSIX file
/// calls; everything else sees the FileSystem and its files.
namespace quorle {

class PosixFileSystem final : public FileSystem {
 public:
  /// True when something exists at the path (links followed; any kind of entry).
  bool exists(const std::string& path) override;
  /// The device and inode of the file the path names (links followed);
  /// nothing when nothing stands there or it cannot be reached.
  std::optional<FileIdentity> identityAt(const std::string& path) override;
  /// Compares with standard output and standard error, where they are
  /// regular files.
  bool isConsoleFile(const FileIdentity& file) override;
  bool isErrorFile(const FileIdentity& file) override;
  bool isDanglingLink(const std::string& path) override;
  /// Opens an existing regular file or device for reading only, without a
  /// lock. Nothing when it cannot be opened, is of another kind (a
  /// directory, a FIFO, a socket) or its size cannot be found.
  std::unique_ptr<OpenedInputFile> openInput(const std::string& path) override;
  /// Opens what stands at the path (links followed) for reading and
  /// writing. A FIFO is refused: nobody may be reading it.
  OutputOpening openExistingOutput(const std::string& path) override;
  /// Creates the file exclusively with mode 0666 less the umask.
  OutputOpening createNewOutput(const std::string& path) override;
};

}  // namespace quorle

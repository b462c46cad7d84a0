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
  /// True when both paths exist and name the same file (same device and
  /// inode, links followed).
  bool sameFile(const std::string& first, const std::string& second) override;
  bool isDanglingLink(const std::string& path) override;
  /// Opens an existing file for reading and writing, without creating or
  /// truncating it and without a lock. Nothing when it cannot be opened or
  /// its size cannot be found (a directory, a FIFO, no write permission).
  std::unique_ptr<OpenedInputFile> openInput(const std::string& path) override;
  /// Opens what stands at the path (links followed) for reading and
  /// writing. A FIFO is refused: nobody may be reading it.
  OutputOpening openExistingOutput(const std::string& path) override;
  /// Creates the file exclusively with mode 0666 less the umask.
  OutputOpening createNewOutput(const std::string& path) override;
};

}  // namespace quorle

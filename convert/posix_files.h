#pragma once

#include <memory>
#include <string>

#include "convert/file_access.h"
#include "convert/file_system.h"

/// The tool's files on disk. This is the only place that makes POSIX file
/// calls; everything else sees InputFile and OutputFile.
namespace quorle {

/// True when something exists at the path (links followed; any kind of entry).
bool pathExists(const std::string& path);

/// True when both paths exist and name the same file (same device and inode,
/// links followed).
bool sameFile(const std::string& first, const std::string& second);

/// Opens an existing file for reading and writing, without creating or
/// truncating it and without a lock. Nothing when it cannot be opened or its
/// size cannot be found (a directory, a FIFO, no write permission).
std::unique_ptr<InputFile> openInputFile(const std::string& path);

/// Creates the file, or truncates an existing one, for reading and writing
/// with mode 0666 less the umask. Nothing when it cannot be created or is a
/// FIFO (which nobody may be reading).
std::unique_ptr<OutputFile> createOutputFile(const std::string& path);

/// The file system of the tool: the functions above.
class PosixFileSystem final : public FileSystem {
 public:
  bool exists(const std::string& path) override { return pathExists(path); }
  bool sameFile(const std::string& first, const std::string& second) override {
    return quorle::sameFile(first, second);
  }
  std::unique_ptr<InputFile> openInput(const std::string& path) override {
    return openInputFile(path);
  }
  std::unique_ptr<OutputFile> createOutput(const std::string& path) override {
    return createOutputFile(path);
  }
};

}  // namespace quorle

#pragma once

#include <memory>
#include <string>

#include "convert/file_access.h"

namespace quorle {

/// What the run asks of the file system, so that its judging can be driven
/// by an in-memory file system in tests and the fuzz target, and by the
/// POSIX one in the tool.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// True when something exists at the path (links followed; any kind of entry).
  virtual bool exists(const std::string& path) = 0;
  /// True when both paths exist and name the same file (links followed).
  virtual bool sameFile(const std::string& first, const std::string& second) = 0;
  /// Opens an existing file for reading and writing, without creating or
  /// truncating it; nothing when it cannot be opened.
  virtual std::unique_ptr<InputFile> openInput(const std::string& path) = 0;
  /// Creates the file, or empties an existing one; nothing when it cannot
  /// be created.
  virtual std::unique_ptr<OutputFile> createOutput(const std::string& path) = 0;
};

}  // namespace quorle

#pragma once

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "convert/file_system.h"
#include "testing/memory_files.h"

namespace quorle::testing {

/// A file system held in memory for driving the run in process: regular
/// files, directories, links (two names for one file), and the faults that
/// decide the run's failure paths.
class MemoryFileSystem final : public FileSystem {
 public:
  /// A regular file at `path` with `bytes` (replacing what stood there).
  void addFile(const std::string& path, std::string bytes);
  /// A directory: it exists, but opens neither as input nor as output.
  void addDirectory(const std::string& path);
  /// A second name for whatever stands at `target`.
  void addLink(const std::string& path, const std::string& target);
  /// The bytes of the regular file at `path`, if there is one.
  std::optional<std::string> contents(const std::string& path) const;

  /// Paths that exist but cannot be opened as input (no write permission).
  std::set<std::string> unopenable;
  /// Paths where no output can be created (a read-only folder).
  std::set<std::string> uncreatable;
  /// Runs on every input as it is opened, to give it faults.
  std::function<void(MemoryInputFile&)> inputFaults;
  /// The output takes this many bytes, then refuses (a full disk).
  std::size_t outputCapacity = std::numeric_limits<std::size_t>::max();

  bool exists(const std::string& path) override;
  bool sameFile(const std::string& first, const std::string& second) override;
  std::unique_ptr<InputFile> openInput(const std::string& path) override;
  std::unique_ptr<OutputFile> createOutput(const std::string& path) override;

 private:
  struct Node {
    std::string bytes;
    bool directory = false;
  };
  std::shared_ptr<Node> find(const std::string& path) const;

  std::map<std::string, std::shared_ptr<Node>> nodes_;
};

}  // namespace quorle::testing

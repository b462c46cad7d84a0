#pragma once

#include <cstdint>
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
/// files, directories, links (two names for one file, or a name for a
/// missing one), and the faults that decide the run's failure paths.
class MemoryFileSystem final : public FileSystem {
 public:
  /// A regular file at `path` with `bytes` (replacing what stood there).
  void addFile(const std::string& path, std::string bytes);
  /// A directory: it exists, but opens neither as input nor as output.
  void addDirectory(const std::string& path);
  /// A second name for whatever stands at `target` (replacing what stood there).
  void addLink(const std::string& path, const std::string& target);
  /// A symbolic link at `path` whose target does not exist.
  void addDanglingLink(const std::string& path);
  /// The identity the file at `path` shows once opened. Every file gets its
  /// own on device 1 when it is made.
  void setIdentity(const std::string& path, FileIdentity identity);
  /// Takes away the entry at `path` (a file stays while other names lead to it).
  void remove(const std::string& path);
  /// The bytes of the regular file at `path`, if there is one.
  std::optional<std::string> contents(const std::string& path) const;

  /// Paths that exist but cannot be opened as input (no write permission).
  std::set<std::string> unopenable;
  /// Paths where no output can be opened or created (a read-only folder).
  std::set<std::string> uncreatable;
  /// Runs on every input as it is opened, to give it faults.
  std::function<void(MemoryInputFile&)> inputFaults;
  /// The output takes this many bytes, then refuses (a full disk).
  std::size_t outputCapacity = std::numeric_limits<std::size_t>::max();
  /// Closing an output fails (a quota or a network file system that
  /// reports a lost write only there).
  bool outputCloseFails = false;
  /// An opened output cannot be shortened (truncate() answers false).
  bool outputTruncateFails = false;
  /// An opened output cannot tell its identity.
  bool outputIdentityUnknown = false;
  /// Paths of the files that standard output or standard error write to.
  std::set<std::string> consoleFiles;
  /// Paths of the files that standard error writes to (console files too).
  std::set<std::string> errorFiles;
  /// Runs right after each look at what stands at a path (identityAt), with
  /// that path: the place to change the files as another process may while
  /// the overwrite question waits, which follows that look.
  std::function<void(const std::string& path)> afterLookup;
  /// Runs right after each attempt to create a new output (createNewOutput),
  /// with its path and whether a file was made there: the place to change
  /// the files as another process may between that attempt and the next look.
  std::function<void(const std::string& path, bool created)> afterCreate;

  bool exists(const std::string& path) override;
  std::optional<FileIdentity> identityAt(const std::string& path) override;
  bool isConsoleFile(const FileIdentity& file) override;
  bool isErrorFile(const FileIdentity& file) override;
  bool isDanglingLink(const std::string& path) override;
  std::unique_ptr<OpenedInputFile> openInput(const std::string& path) override;
  OutputOpening openExistingOutput(const std::string& path) override;
  OutputOpening createNewOutput(const std::string& path) override;

  struct Node {
    std::string bytes;
    bool directory = false;
    FileIdentity identity;
  };

 private:
  std::shared_ptr<Node> find(const std::string& path) const;
  bool isFileAtOneOf(const std::set<std::string>& paths, const FileIdentity& file) const;
  std::shared_ptr<Node> makeNode(std::string bytes, bool directory);
  OutputOpening opened(std::shared_ptr<Node> node) const;
  OutputOpening created(const std::string& path);

  std::map<std::string, std::shared_ptr<Node>> nodes_;
  std::set<std::string> danglingLinks_;
  std::uint64_t lastInode_ = 0;
};

}  // namespace quorle::testing

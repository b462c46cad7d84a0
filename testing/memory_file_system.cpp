/*
 * Maps paths to shared nodes, so a link is a second path to the same node, and an open output
 * keeps writing to its node even after the path is removed or replaced. Paths are plain keys; no
 * parent folder is looked up. A path stands in nodes_ or in danglingLinks_, never in both, which
 * is why each change to one set erases from the other. The public fault settings and hooks are
 * consulted as the run looks up, opens and creates files.
 */
#include "testing/memory_file_system.h"

#include <algorithm>
#include <utility>

namespace quorle::testing {
namespace {

/// An output in the memory file system: writes up to a capacity, empties
/// its file only when told to, and may fail to close.
class NodeWriter final : public OpenedOutputFile {
 public:
  // Copied when the output is opened, so later changes to the file system's settings do not reach
  // a writer already open.
  struct Faults {
    std::size_t capacity;
    bool closeFails;
    bool truncateFails;
    bool identityUnknown;
  };

  NodeWriter(std::shared_ptr<MemoryFileSystem::Node> node, Faults faults)
      : node_(std::move(node)), faults_(faults) {}

  bool write(std::span<const char> written) override {
    std::string& bytes = node_->bytes;
    // The capacity limits the whole file, not one write: with capacity 10 and 8 bytes present,
    // writing 4 appends 2 and returns false. The min keeps the subtraction from wrapping when the
    // file is already larger.
    const std::size_t room = faults_.capacity - std::min(faults_.capacity, bytes.size());
    bytes.append(written.data(), std::min(room, written.size()));
    return written.size() <= room;
  }

  std::optional<FileIdentity> identity() override {
    if (faults_.identityUnknown) return std::nullopt;
    return node_->identity;
  }

  bool truncate() override {
    if (faults_.truncateFails) return false;
    node_->bytes.clear();
    return true;
  }

  // Bytes are already in the node by now, so a failing close does not take them back.
  bool close() override { return !faults_.closeFails; }

 private:
  std::shared_ptr<MemoryFileSystem::Node> node_;
  Faults faults_;
};

}  // namespace

void MemoryFileSystem::addFile(const std::string& path, std::string bytes) {
  danglingLinks_.erase(path);
  // A fresh node replaces the old one instead of changing it, so other names for the old file keep
  // its bytes and identity.
  nodes_[path] = makeNode(std::move(bytes), false);
}

void MemoryFileSystem::addDirectory(const std::string& path) {
  danglingLinks_.erase(path);
  nodes_[path] = makeNode({}, true);
}

void MemoryFileSystem::addLink(const std::string& path, const std::string& target) {
  // Looked up before anything is erased. A target that is missing or itself dangling has no node,
  // and a file added there later does not revive the link.
  std::shared_ptr<Node> node = find(target);
  if (!node) return addDanglingLink(path);
  danglingLinks_.erase(path);
  nodes_[path] = std::move(node);
}

void MemoryFileSystem::addDanglingLink(const std::string& path) {
  nodes_.erase(path);
  danglingLinks_.insert(path);
}

void MemoryFileSystem::setIdentity(const std::string& path, FileIdentity identity) {
  // Something must stand at `path`. The identity belongs to the node, so its other names show it
  // too.
  find(path)->identity = identity;
}

void MemoryFileSystem::remove(const std::string& path) {
  nodes_.erase(path);
  danglingLinks_.erase(path);
}

std::optional<std::string> MemoryFileSystem::contents(const std::string& path) const {
  const std::shared_ptr<Node> node = find(path);
  if (!node || node->directory) return std::nullopt;
  return node->bytes;
}

bool MemoryFileSystem::exists(const std::string& path) { return find(path) != nullptr; }

std::optional<FileIdentity> MemoryFileSystem::identityAt(const std::string& path) {
  const std::shared_ptr<Node> node = find(path);
  // Taken before the hook runs, so the caller gets what stood there even if the hook replaces the
  // file.
  const std::optional<FileIdentity> identity =
      node ? std::optional<FileIdentity>(node->identity) : std::nullopt;
  if (afterLookup) afterLookup(path);
  return identity;
}

bool MemoryFileSystem::isConsoleFile(const FileIdentity& file) {
  // Files listed only in errorFiles count as console files as well.
  return isFileAtOneOf(consoleFiles, file) || isErrorFile(file);
}

bool MemoryFileSystem::isErrorFile(const FileIdentity& file) {
  return isFileAtOneOf(errorFiles, file);
}

bool MemoryFileSystem::isFileAtOneOf(const std::set<std::string>& paths,
                                     const FileIdentity& file) const {
  return std::ranges::any_of(paths, [&](const std::string& path) {
    // Matching is by identity at the time of the call, so another name for a listed file matches
    // too.
    const std::shared_ptr<Node> node = find(path);
    return node && !node->directory && node->identity == file;
  });
}

bool MemoryFileSystem::isDanglingLink(const std::string& path) {
  return danglingLinks_.contains(path);
}

std::unique_ptr<OpenedInputFile> MemoryFileSystem::openInput(const std::string& path) {
  const std::shared_ptr<Node> node = find(path);
  if (!node || node->directory || unopenable.contains(path)) return nullptr;
  auto input = std::make_unique<MemoryInputFile>(node->bytes);
  input->fileIdentity = node->identity;
  // Runs last, so it can also override the identity just set.
  if (inputFaults) inputFaults(*input);
  return input;
}

OutputOpening MemoryFileSystem::openExistingOutput(const std::string& path) {
  const std::shared_ptr<Node> node = find(path);
  // A dangling link has no node and counts as nothing there, whereas creating at the same path
  // reports something there.
  if (!node) return {nullptr, OutputOpenError::nothingThere};
  if (node->directory || uncreatable.contains(path)) return {nullptr, OutputOpenError::other};
  // Existing bytes stay until the writer's truncate() is called.
  return opened(node);
}

OutputOpening MemoryFileSystem::createNewOutput(const std::string& path) {
  OutputOpening opening = created(path);
  // Runs after failed attempts too; a file just made can already be found by the hook.
  if (afterCreate) afterCreate(path, opening.file != nullptr);
  return opening;
}

OutputOpening MemoryFileSystem::created(const std::string& path) {
  if (path.empty()) return {nullptr, OutputOpenError::nothingThere};
  // As on disk, an entry that stands there is found before the folder is
  // asked whether a file may be made in it.
  if (find(path) || danglingLinks_.contains(path))
    return {nullptr, OutputOpenError::somethingThere};
  if (uncreatable.contains(path)) return {nullptr, OutputOpenError::other};
  std::shared_ptr<Node> node = makeNode({}, false);
  nodes_[path] = node;
  return opened(node);
}

OutputOpening MemoryFileSystem::opened(std::shared_ptr<Node> node) const {
  const NodeWriter::Faults faults{outputCapacity, outputCloseFails, outputTruncateFails,
                                  outputIdentityUnknown};
  return {std::make_unique<NodeWriter>(std::move(node), faults), OutputOpenError::none};
}

std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::find(const std::string& path) const {
  const auto found = nodes_.find(path);
  return found == nodes_.end() ? nullptr : found->second;
}

std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::makeNode(std::string bytes,
                                                                   bool directory) {
  // Numbers start at 1 and are not reused, so a file replaced at the same path can be told from
  // its predecessor.
  return std::make_shared<Node>(Node{std::move(bytes), directory, FileIdentity{1, ++lastInode_}});
}

}  // namespace quorle::testing

#include "testing/memory_file_system.h"

#include <algorithm>

namespace quorle::testing {
namespace {

/// Writes into a file of the memory file system, up to a capacity.
class NodeWriter final : public OutputFile {
 public:
  NodeWriter(std::string& bytes, std::size_t capacity) : bytes_(bytes), capacity_(capacity) {}

  bool write(std::span<const char> written) override {
    const std::size_t room = capacity_ - std::min(capacity_, bytes_.size());
    bytes_.append(written.data(), std::min(room, written.size()));
    return written.size() <= room;
  }

 private:
  std::string& bytes_;
  std::size_t capacity_;
};

}  // namespace

void MemoryFileSystem::addFile(const std::string& path, std::string bytes) {
  nodes_[path] = std::make_shared<Node>(Node{std::move(bytes), false});
}

void MemoryFileSystem::addDirectory(const std::string& path) {
  nodes_[path] = std::make_shared<Node>(Node{{}, true});
}

void MemoryFileSystem::addLink(const std::string& path, const std::string& target) {
  nodes_[path] = find(target);
}

std::optional<std::string> MemoryFileSystem::contents(const std::string& path) const {
  const std::shared_ptr<Node> node = find(path);
  if (!node || node->directory) return std::nullopt;
  return node->bytes;
}

bool MemoryFileSystem::exists(const std::string& path) { return find(path) != nullptr; }

bool MemoryFileSystem::sameFile(const std::string& first, const std::string& second) {
  const std::shared_ptr<Node> node = find(first);
  return node != nullptr && node == find(second);
}

std::unique_ptr<InputFile> MemoryFileSystem::openInput(const std::string& path) {
  const std::shared_ptr<Node> node = find(path);
  if (!node || node->directory || unopenable.contains(path)) return nullptr;
  auto input = std::make_unique<MemoryInputFile>(node->bytes);
  if (inputFaults) inputFaults(*input);
  return input;
}

std::unique_ptr<OutputFile> MemoryFileSystem::createOutput(const std::string& path) {
  if (path.empty() || uncreatable.contains(path)) return nullptr;
  std::shared_ptr<Node>& node = nodes_[path];
  if (!node) node = std::make_shared<Node>();
  if (node->directory) return nullptr;
  node->bytes.clear();
  return std::make_unique<NodeWriter>(node->bytes, outputCapacity);
}

std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::find(const std::string& path) const {
  const auto found = nodes_.find(path);
  return found == nodes_.end() ? nullptr : found->second;
}

}  // namespace quorle::testing

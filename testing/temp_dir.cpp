/*
 * Gives a test its own directory on disk, from creation to removal; the file helpers all resolve
 * names against the one stored path.
 */
#include "testing/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "testing/fixtures.h"

namespace quorle::testing {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/quorle-test-XXXXXX";
  // mkdtemp rewrites the X's in place, so it needs a writable, null-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) != nullptr) path_ = name.data();
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  // The overloads taking this report errors here instead of throwing out of the destructor.
  std::error_code ignored;
  // A test may have taken permissions away; give them back so that
  // everything can go.
  for (auto entry = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ignored);
       entry != std::filesystem::recursive_directory_iterator(); entry.increment(ignored)) {
    // The iterator enters a directory on the next increment, so rights added here let it descend;
    // links are skipped because permissions would change their target.
    if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
      std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

const std::string& TempDir::path() const { return path_; }

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

void TempDir::write(const std::string& name, std::string_view bytes) const {
  writeFile(file(name), bytes);
}

std::string TempDir::read(const std::string& name) const { return readFile(file(name)); }

bool TempDir::exists(const std::string& name) const {
  return access(file(name).c_str(), F_OK) == 0;
}

}  // namespace quorle::testing

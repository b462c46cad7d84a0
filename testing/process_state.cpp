#include "testing/process_state.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

namespace quorle::testing {
namespace {

namespace fs = std::filesystem;

// The state letter of /proc/<pid>/stat: after the name in parentheses,
// which may itself hold spaces and parentheses.
char stateOf(const fs::path& process) {
  std::ifstream stat(process / "stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t nameEnd = line.rfind(')');
  return nameEnd == std::string::npos || nameEnd + 2 >= line.size() ? '?' : line[nameEnd + 2];
}

// The state of the one live process working in `wanted`: '?' when there is
// none.
char stateOfProcessIn(const fs::path& wanted) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
    if (error || cwd != wanted) continue;
    const char state = stateOf(entry.path());
    if (state != 'Z') return state;
  }
  return '?';
}

}  // namespace

bool waitUntilAsleepIn(const std::string& directory) {
  const fs::path wanted = fs::canonical(directory);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const char state = stateOfProcessIn(wanted);
    if (state == 'S') return true;
    if (state == '?') return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace quorle::testing

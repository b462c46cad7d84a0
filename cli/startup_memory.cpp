#include "cli/startup_memory.h"

#include <cstdlib>

namespace quorle {
namespace {

/// A small part of what any run asks for (its conversion buffers alone are
/// many times this): a process refused this much could not finish a run.
constexpr std::size_t kProbeSize = std::size_t{16} * 1024;

}  // namespace

bool heapHasRoomAtStart() {
  // Held in a volatile, so that the compiler cannot leave out a block that
  // is freed unused and answer true.
  void* volatile block = std::malloc(kProbeSize);
  const bool had = block != nullptr;
  std::free(block);
  return had;
}

}  // namespace quorle

#include "cli/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace quorle {
namespace {

/// Ample for the exception objects of an out-of-memory failure and the few
/// small strings of its report, wherever it is caught.
constexpr std::size_t kReserveSize = std::size_t{16} * 1024;

void* reserve = nullptr;

void releaseReserveAndThrow() {
  std::free(reserve);
  reserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

bool reserveMemoryForFailures() {
  reserve = std::malloc(kReserveSize);
  if (reserve == nullptr) return false;
  std::set_new_handler(releaseReserveAndThrow);
  return true;
}

}  // namespace quorle

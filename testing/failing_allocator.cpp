// Allocation functions that run out of memory on demand, linked with the
// tool's entry point into quorle_failing_allocator: the whole process, from
// its first allocation to its exit, meets a failing allocation wherever the
// test asks for one.
//
//   QUORLE_FAIL_ALLOCATIONS_FROM=N    allocations are counted from 1 at the
//                                     start of the process; the Nth and every
//                                     later one throw std::bad_alloc, as on a
//                                     process whose address space is used up.
//                                     Unset or 0: none fails.
//   QUORLE_FAILED_ALLOCATION_MARK=P   the file P is created when the first
//                                     allocation fails, so that the test
//                                     knows whether the run reached the Nth.
//
// Every allocation and release goes through malloc and free, so that the
// forms not replaced here (if any) and a sanitizer's allocator still agree
// on who owns a block.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

namespace {

std::size_t failingFrom() {
  static const std::size_t from = [] {
    const char* text = std::getenv("QUORLE_FAIL_ALLOCATIONS_FROM");
    return text == nullptr ? std::size_t{0}
                           : static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
  }();
  return from;
}

// The tool runs one thread: plain counters do.

/// Leaves the mark once; nothing here allocates.
void markFailure() {
  static bool marked = false;
  if (marked) return;
  marked = true;
  const char* path = std::getenv("QUORLE_FAILED_ALLOCATION_MARK");
  if (path == nullptr) return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

/// True when this allocation is to fail.
bool nextFails() {
  static std::size_t made = 0;
  const std::size_t number = ++made;
  const std::size_t from = failingFrom();
  if (from == 0 || number < from) return false;
  markFailure();
  return true;
}

/// As the library's allocation functions do when memory runs out: the
/// new-handler, if one is installed, is called until it throws (or makes
/// room, which here it cannot); without one, std::bad_alloc.
void failAsTheLibraryDoes() {
  for (;;) {
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* allocate(std::size_t size) {
  if (nextFails()) failAsTheLibraryDoes();
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  if (nextFails()) failAsTheLibraryDoes();
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size + align - 1) / align * align;
  void* block = std::aligned_alloc(align, rounded == 0 ? align : rounded);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocateAligned(size, alignment);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return allocateAligned(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return allocateAligned(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}

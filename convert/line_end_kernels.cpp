#include "convert/line_end_kernels.h"

#include <array>

#include "convert/line_end_kernel_sets.h"

namespace quorle {
namespace {

constexpr LineEndKernels kPortable = {"scalar", nullptr, nullptr};

#if defined(__x86_64__)
bool hasAvx2() { return __builtin_cpu_supports("avx2") != 0; }
#endif

}  // namespace

std::span<const LineEndKernels> AvailableLineEndKernels() {
#if defined(__x86_64__)
  static const std::array<LineEndKernels, 3> kAll = {kPortable, kSse2LineEndKernels,
                                                     kAvx2LineEndKernels};
  return std::span<const LineEndKernels>(kAll).first(hasAvx2() ? 3 : 2);
#elif defined(__aarch64__)
  static const std::array<LineEndKernels, 2> kAll = {kPortable, kNeonLineEndKernels};
  return kAll;
#else
  // 32-bit ARM (armhf does not promise NEON, armel has none), i386 and the
  // rest: the pass's own copy between memchr hits.
  static const std::array<LineEndKernels, 1> kAll = {kPortable};
  return kAll;
#endif
}

const LineEndKernels& SelectedLineEndKernels() {
  // The last available path is the widest one the processor runs.
  static const LineEndKernels& selected = AvailableLineEndKernels().back();
  return selected;
}

}  // namespace quorle

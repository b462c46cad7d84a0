#include "convert/line_end_kernels.h"

#include <array>
#include <cstddef>

#include "convert/line_end_kernel_sets.h"

namespace quorle {
namespace {

constexpr LineEndKernels kPortable = {"scalar", nullptr, nullptr};

#if defined(__x86_64__)
bool hasAvx2() { return __builtin_cpu_supports("avx2") != 0; }

/// Every feature the AVX-512 file is compiled with.
bool hasAvx512LineEndFeatures() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

/// The x86-64 paths this processor runs, narrowest first.
std::size_t x86PathCount() {
  if (!hasAvx2()) return 2;
  return hasAvx512LineEndFeatures() ? 4 : 3;
}
#endif

}  // namespace

std::span<const LineEndKernels> AvailableLineEndKernels() {
#if defined(__x86_64__)
  static const std::array<LineEndKernels, 4> kAll = {kPortable, kSse2LineEndKernels,
                                                     kAvx2LineEndKernels, kAvx512LineEndKernels};
  return std::span<const LineEndKernels>(kAll).first(x86PathCount());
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

// Line-end kernels with NEON (Advanced SIMD, always present on arm64): 16
// bytes per step. The match mask has four bits per byte, made by narrowing
// the comparison result, since NEON has no byte mask instruction.

#include "convert/line_end_kernel_sets.h"

#if defined(__aarch64__)

#include <arm_neon.h>

#include <bit>
#include <cstdint>

#include "convert/line_end_kernel_loop.h"

namespace quorle {
namespace {

struct NeonVector {
  static constexpr std::size_t kWidth = 16;
  using Bytes = uint8x16_t;

  static Bytes load(const char* from) {
    return vld1q_u8(reinterpret_cast<const std::uint8_t*>(from));
  }
  static void store(char* to, Bytes bytes) { vst1q_u8(reinterpret_cast<std::uint8_t*>(to), bytes); }
  static std::uint64_t matches(Bytes bytes, char byte) {
    const uint8x16_t equal = vceqq_u8(bytes, vdupq_n_u8(static_cast<std::uint8_t>(byte)));
    const uint8x8_t nibbles = vshrn_n_u16(vreinterpretq_u16_u8(equal), 4);
    return vget_lane_u64(vreinterpret_u64_u8(nibbles), 0);
  }
  static std::size_t firstMatch(std::uint64_t mask) {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 4;
  }
};

}  // namespace

const LineEndKernels kNeonLineEndKernels = {"neon", line_end_loop::copyToLf<NeonVector>,
                                            line_end_loop::copyToCrlf<NeonVector>};

}  // namespace quorle

#endif

// Line-end kernels with SSE2: 64 bytes per step in four 16-byte registers.

#include "convert/line_end_kernel_sets.h"

#if defined(__x86_64__)

#include <emmintrin.h>

#include <bit>
#include <cstdint>

#include "convert/line_end_kernel_loop.h"

namespace quorle {
namespace {

// Four registers act as one 64-byte vector for the shared loops, so one bit per byte exactly fills
// the 64-bit mask.
struct Sse2Vector {
  static constexpr std::size_t kWidth = 64;
  struct Bytes {
    __m128i part[4];
  };

  static Bytes load(const char* from) {
    Bytes bytes;
    for (std::size_t i = 0; i < 4; ++i) {
      bytes.part[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * i));
    }
    return bytes;
  }
  static void store(char* to, const Bytes& bytes) {
    for (std::size_t i = 0; i < 4; ++i) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * i), bytes.part[i]);
    }
  }
  static std::uint64_t matches(const Bytes& bytes, char byte) {
    const __m128i wanted = _mm_set1_epi8(byte);
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const auto lanes =
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes.part[i], wanted)));
      // Widened before the shift, which reaches 48 for the last part. A match at byte 37 is lane 5
      // of part 2 and sets bit 32 + 5 = 37.
      mask |= std::uint64_t{lanes} << (16 * i);
    }
    return mask;
  }
  // The mask must not be zero, which would give 64, an index past the last byte; the loops test
  // for zero first.
  static std::size_t firstMatch(std::uint64_t mask) {
    return static_cast<std::size_t>(std::countr_zero(mask));
  }
};

}  // namespace

const LineEndKernels kSse2LineEndKernels = {"sse2", line_end_loop::copyToLf<Sse2Vector>,
                                            line_end_loop::copyToCrlf<Sse2Vector>};

}  // namespace quorle

#endif

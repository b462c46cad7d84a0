// Line-end kernels with AVX2: 64 bytes per step in two 32-byte registers.
// Only this file is compiled with -mavx2; the selection calls into it only
// on processors that report AVX2.

#include "convert/line_end_kernel_sets.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "convert/line_end_kernel_loop.h"

namespace quorle {
namespace {

struct Avx2Vector {
  static constexpr std::size_t kWidth = 64;
  struct Bytes {
    __m256i low;
    __m256i high;
  };

  static Bytes load(const char* from) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32))};
  }
  static void store(char* to, const Bytes& bytes) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), bytes.low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), bytes.high);
  }
  static std::uint64_t matches(const Bytes& bytes, char byte) {
    const __m256i wanted = _mm256_set1_epi8(byte);
    const auto low =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes.low, wanted)));
    const auto high =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes.high, wanted)));
    return std::uint64_t{low} | std::uint64_t{high} << 32;
  }
  static std::size_t firstMatch(std::uint64_t mask) {
    return static_cast<std::size_t>(std::countr_zero(mask));
  }
};

}  // namespace

const LineEndKernels kAvx2LineEndKernels = {"avx2", line_end_loop::copyToLf<Avx2Vector>,
                                            line_end_loop::copyToCrlf<Avx2Vector>};

}  // namespace quorle

#endif

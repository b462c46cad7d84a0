#pragma once

// The vector kernels each instruction-set file defines; which ones exist
// depends on the target the build is for.

#include "convert/line_end_kernels.h"

namespace quorle {

#if defined(__x86_64__)
/// SSE2, part of every x86-64 processor.
extern const LineEndKernels kSse2LineEndKernels;
/// AVX2, for processors that report it.
extern const LineEndKernels kAvx2LineEndKernels;
/// AVX-512 with its byte, vector-length and VBMI2 parts, BMI2 and POPCNT,
/// for processors that report all of them.
extern const LineEndKernels kAvx512LineEndKernels;
#endif

#if defined(__aarch64__)
/// NEON (Advanced SIMD), part of every arm64 processor.
extern const LineEndKernels kNeonLineEndKernels;
#endif

}  // namespace quorle

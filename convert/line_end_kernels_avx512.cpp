// Line-end kernels with AVX-512 (BW, VL and VBMI2) and BMI2. Where the
// AVX2 and SSE2 kernels stop at each line end and start the next vector
// just behind it, these turn a whole vector at once: -lf packs the bytes it
// keeps together (VPCOMPRESSB), -crlf spreads the input apart to make room
// for a CR in front of each LF (VPEXPANDB). A line end then costs no
// mispredicted branch. Only this file is compiled with these instruction
// sets; the selection calls into it only on processors that report all of
// them.

#include "convert/line_end_kernel_sets.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "convert/line_end_kernel_loop.h"

namespace quorle {
namespace {

constexpr std::size_t kLfStep = 64;    // input bytes per -lf step
constexpr std::size_t kCrlfStep = 32;  // input bytes per -crlf step: at most 64 come out
constexpr std::size_t kStore = 64;     // every step stores a whole register
constexpr std::uint64_t kEvenBits = 0x5555555555555555;
constexpr std::uint64_t kOddBits = 0xAAAAAAAAAAAAAAAA;

/// The scalar ends of both copies take the instruction set as a template
/// argument they do not use; this names the file's own copies.
struct Avx512Tag {};

/// CR LF and a lone CR become LF. Each step reads 64 bytes and the byte
/// after them (whether an LF follows the CR in the last lane), turns every
/// CR into LF, and leaves out those CRs that an LF follows. The store writes
/// 64 bytes, of which the kept ones count; the next step writes over the
/// rest. The output never outgrows the input, so the input alone bounds the
/// loop, within the room.
LineEndCopy copyToLf(const char* in, std::size_t inSize, char* out, std::size_t room) {
  const __m512i carriageReturns = _mm512_set1_epi8(kCR);
  const __m512i lineFeeds = _mm512_set1_epi8(kLF);
  const std::size_t span = inSize < room ? inSize : room;
  std::size_t read = 0;
  std::size_t written = 0;
  while (read + kLfStep < span) {
    const __m512i bytes = _mm512_loadu_si512(in + read);
    const std::uint64_t crs = _mm512_cmpeq_epi8_mask(bytes, carriageReturns);
    const std::uint64_t lfs = _mm512_cmpeq_epi8_mask(bytes, lineFeeds);
    const std::uint64_t lfNext = lfs >> 1 | std::uint64_t{in[read + kLfStep] == kLF} << 63;
    const std::uint64_t dropped = crs & lfNext;
    const __m512i converted = _mm512_mask_blend_epi8(crs, bytes, lineFeeds);
    _mm512_storeu_si512(out + written, _mm512_maskz_compress_epi8(~dropped, converted));
    read += kLfStep;
    written += kLfStep - static_cast<std::size_t>(std::popcount(dropped));
  }
  return line_end_loop::finishToLf<Avx512Tag>(in, inSize, out, room, {read, written});
}

/// A CR goes in front of every LF. Each step takes 32 bytes; BMI2 works out
/// which of the (32 + LFs) output places take an input byte and which a CR:
/// every input byte owns two bit places, the first for itself or for the CR
/// in front of it, the second only when it is an LF; gathering the places in
/// use (PEXT) gives the output's pattern, input byte 1 and CR 0. Most steps
/// of art hold no LF (its lines are longer than 32 bytes) and are stored as
/// they are, which takes half the time of spreading every step.
LineEndCopy copyToCrlf(const char* in, std::size_t inSize, char* out, std::size_t room) {
  const __m256i lineFeeds = _mm256_set1_epi8(kLF);
  const __m512i carriageReturns = _mm512_set1_epi8(kCR);
  std::size_t read = 0;
  std::size_t written = 0;
  while (read + kCrlfStep <= inSize && written + kStore <= room) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + read));
    const std::uint32_t lfs = _mm256_cmpeq_epi8_mask(bytes, lineFeeds);
    if (lfs == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + written), bytes);
      read += kCrlfStep;
      written += kCrlfStep;
      continue;
    }
    const std::uint64_t secondPlaces = _pdep_u64(lfs, kOddBits);
    const std::uint64_t inputPlaces = _pdep_u64(~lfs, kEvenBits) | secondPlaces;
    const std::uint64_t pattern = _pext_u64(inputPlaces, kEvenBits | secondPlaces);
    _mm512_storeu_si512(out + written, _mm512_mask_expand_epi8(carriageReturns, pattern,
                                                               _mm512_castsi256_si512(bytes)));
    read += kCrlfStep;
    written += kCrlfStep + static_cast<std::size_t>(std::popcount(lfs));
  }
  return line_end_loop::finishToCrlf<Avx512Tag>(in, inSize, out, room, {read, written});
}

}  // namespace

const LineEndKernels kAvx512LineEndKernels = {"avx512", copyToLf, copyToCrlf};

}  // namespace quorle

#endif

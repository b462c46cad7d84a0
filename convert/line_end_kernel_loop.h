#pragma once

// The loops shared by the vector kernels. Each instruction-set file supplies
// a `Vector` type:
//   kWidth                      bytes per step
//   Bytes load(const char*)     kWidth bytes, any alignment
//   void store(char*, Bytes)    kWidth bytes, any alignment
//   std::uint64_t matches(Bytes, char)   non-zero when the byte occurs
//   std::size_t firstMatch(std::uint64_t) index of its first occurrence
// Every step stores the whole vector before it looks for the line-end byte:
// the bytes in front of that byte are then already in place, and the ones
// behind it are overwritten by the next step, which starts just after it.
// The functions are templates on `Vector` so that each instruction-set file
// gets its own copies, compiled with its own instruction set.

#include <cstddef>
#include <cstdint>

#include "convert/line_end_kernels.h"
#include "text/byte_names.h"

namespace quorle::line_end_loop {

/// Byte-at-a-time end of a -lf copy, from `done` on.
template <class Vector>
LineEndCopy finishToLf(const char* in, std::size_t inSize, char* out, std::size_t room,
                       LineEndCopy done) {
  std::size_t read = done.consumed;
  std::size_t written = done.produced;
  while (read < inSize && written < room) {
    const char byte = in[read];
    if (byte != kCR) {
      out[written++] = byte;
      ++read;
      continue;
    }
    if (read + 1 == inSize) break;
    out[written++] = kLF;
    read += in[read + 1] == kLF ? 2 : 1;
  }
  return {read, written};
}

/// CR LF and a lone CR become LF.
template <class Vector>
LineEndCopy copyToLf(const char* in, std::size_t inSize, char* out, std::size_t room) {
  constexpr std::size_t kWidth = Vector::kWidth;
  const char* from = in;
  char* to = out;
  // The output never outgrows the input here, so input for the room is all
  // the loop checks; one byte must follow each vector for the CR behind its
  // last lane.
  const std::size_t span = inSize < room ? inSize : room;
  if (span > kWidth) {
    const char* const last = in + (span - kWidth);
    while (from < last) {
      const auto bytes = Vector::load(from);
      Vector::store(to, bytes);
      const std::uint64_t crs = Vector::matches(bytes, kCR);
      if (crs == 0) {
        from += kWidth;
        to += kWidth;
        continue;
      }
      const std::size_t before = Vector::firstMatch(crs);
      to += before;
      *to++ = kLF;
      from += before + (from[before + 1] == kLF ? 2 : 1);
    }
  }
  return finishToLf<Vector>(
      in, inSize, out, room,
      {static_cast<std::size_t>(from - in), static_cast<std::size_t>(to - out)});
}

/// Byte-at-a-time end of a -crlf copy, from `done` on.
template <class Vector>
LineEndCopy finishToCrlf(const char* in, std::size_t inSize, char* out, std::size_t room,
                         LineEndCopy done) {
  std::size_t read = done.consumed;
  std::size_t written = done.produced;
  for (; read < inSize; ++read) {
    const char byte = in[read];
    if (byte == kLF) {
      if (room - written < 2) break;
      out[written++] = kCR;
      out[written++] = kLF;
    } else {
      if (written == room) break;
      out[written++] = byte;
    }
  }
  return {read, written};
}

/// A CR goes in front of every LF.
template <class Vector>
LineEndCopy copyToCrlf(const char* in, std::size_t inSize, char* out, std::size_t room) {
  constexpr std::size_t kWidth = Vector::kWidth;
  const char* from = in;
  char* to = out;
  if (inSize >= kWidth && room > kWidth) {
    const char* const inLast = in + (inSize - kWidth);
    // One byte more room than a vector: an LF in its last lane becomes two bytes.
    char* const outLast = out + (room - kWidth - 1);
    while (from <= inLast && to <= outLast) {
      const auto bytes = Vector::load(from);
      Vector::store(to, bytes);
      const std::uint64_t lfs = Vector::matches(bytes, kLF);
      if (lfs == 0) {
        from += kWidth;
        to += kWidth;
        continue;
      }
      const std::size_t before = Vector::firstMatch(lfs);
      from += before + 1;
      to += before;
      *to++ = kCR;
      *to++ = kLF;
    }
  }
  return finishToCrlf<Vector>(
      in, inSize, out, room,
      {static_cast<std::size_t>(from - in), static_cast<std::size_t>(to - out)});
}

}  // namespace quorle::line_end_loop

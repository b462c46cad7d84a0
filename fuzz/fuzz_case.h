#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// One fuzz input, decoded. The bytes up to the first LF are the switches,
/// separated by single spaces (so two spaces make an empty switch); words
/// that begin with '@' are not switches but faults for the in-memory files:
///   @r<n>  the input shrank: only its first n bytes can still be read
///   @e<n>  every read from offset n on fails
///   @s<n>  a read delivers at most n bytes (n >= 1)
///   @w<n>  the output takes n bytes, then refuses (a full disk)
///   @u     the size of the input cannot be found
///   @b<n>  the probes and the pass read and write in blocks of n bytes
///          (n >= 1), so that block edges fall inside small inputs
/// Everything after the first LF is the input file. An input without LF is
/// all file and no switch.
namespace quorle::fuzz {

struct FuzzCase {
  std::vector<std::string> switches;
  std::string file;
  std::int64_t readableBytes = -1;   ///< -1: the whole file can be read
  std::int64_t failingFrom = -1;     ///< -1: no read fails
  std::size_t largestRead = 0;       ///< 0: reads deliver everything asked
  std::int64_t outputCapacity = -1;  ///< -1: the output takes everything
  bool sizeUnknown = false;
  std::size_t blockSize = 0;  ///< 0: the tool's own block size

  bool inputFaulty() const { return readableBytes >= 0 || failingFrom >= 0 || sizeUnknown; }
};

FuzzCase decodeFuzzCase(std::string_view data);

}  // namespace quorle::fuzz

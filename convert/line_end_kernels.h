#pragma once

#include <cstddef>
#include <span>

namespace quorle {

/// How far one call of a line-end kernel got.
struct LineEndCopy {
  std::size_t consumed;  ///< input bytes taken
  std::size_t produced;  ///< output bytes written
};

/// Copies input bytes from the first on to `out` (at most `room` bytes) with
/// the line ends converted. Stops when the input is used up, when the next
/// output would not fit, or before a CR that is the last input byte (whether
/// an LF follows it is not known here).
using LineEndKernel = LineEndCopy (*)(const char* in, std::size_t inSize, char* out,
                                      std::size_t room);

/// One way of doing the line-end work of the conversion pass. The kernels
/// look at a whole vector of bytes per step. Null kernels stand for the
/// pass's own copy run by run between the CR and LF bytes (memchr), the
/// portable path.
struct LineEndKernels {
  const char* name;
  LineEndKernel toLf;    ///< CR LF and a lone CR become LF, everything else is copied
  LineEndKernel toCrlf;  ///< a CR goes in front of every LF, everything else is copied
};

/// Every path of this build that this machine can run, the portable one first.
std::span<const LineEndKernels> AvailableLineEndKernels();

/// The path the conversion pass uses on this machine.
const LineEndKernels& SelectedLineEndKernels();

}  // namespace quorle

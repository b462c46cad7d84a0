#pragma once

#include <cstddef>

#include "convert/line_end_kernels.h"

namespace quorle {

/// Bytes read from the input at a time, and bytes gathered before a write.
/// Each block costs a read, a write and a hand-over of the progress to the
/// console, so larger blocks mean fewer system calls; but the pass holds two
/// blocks (input and output), and every page of them is touched for the
/// first time during the run, which on some virtual machines costs more
/// than the copy of its bytes (about 12 us a page on the one measured, where
/// the calls of one block cost about 8 us). 256 KiB is where the two costs
/// met there: a -lf pass over 64 MiB took 30 ms with 1 MiB blocks, 21 ms
/// with 256 KiB and with 128 KiB, where dd took 16.
inline constexpr std::size_t kBlockSize = std::size_t{256} * 1024;

/// How the carriage-return probe and the conversion pass do their work,
/// without changing what they answer or write: the block size of their
/// reads and writes, and the line-end path of the pass. The defaults are the
/// tool's own; tests and the fuzz target make blocks tiny, so that block
/// edges fall inside small inputs, and hold every line-end path of the build
/// to the same results.
struct PassTuning {
  std::size_t blockSize = kBlockSize;
  LineEndKernels lineEnds = SelectedLineEndKernels();
};

}  // namespace quorle

#pragma once

#include <cstddef>

#include "convert/line_end_kernels.h"

namespace quorle {

/// Bytes read from the input at a time, and bytes gathered before a write.
/// Each block costs a read, a write and a hand-over of the progress to the
/// console, so larger blocks mean fewer system calls; but the pass holds two
/// blocks (input and output), and every page of them is touched for the
/// first time during the run, which on some virtual machines costs more
/// than the copy of its bytes. The size is where the two costs meet on the
/// machines measured (docs/benchmark.md).
inline constexpr std::size_t kBlockSize = std::size_t{256} * 1024;

/// How the carriage-return probe and the conversion pass do their work,
/// without changing what they answer or write: the block size of their
/// reads and writes, and the line-end path of the pass. The defaults are the
/// tool's own; the tests make blocks tiny (testing/tuned_pass.h), so that
/// block edges fall inside small inputs, and hold every line-end path of the
/// build to the same results.
struct PassTuning {
  std::size_t blockSize = kBlockSize;
  LineEndKernels lineEnds = SelectedLineEndKernels();
};

}  // namespace quorle

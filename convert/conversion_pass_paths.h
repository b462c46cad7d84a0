#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/conversion_options.h"
#include "convert/file_access.h"
#include "convert/line_end_kernels.h"
#include "convert/progress_sink.h"

namespace quorle {

/// ConversionPassInBlocks doing the line-end work with `kernels` instead of
/// the path selected for this machine, so that tests hold every path of the
/// build to the same results.
IoOutcome ConversionPassWithKernels(InputFile& input, OutputFile& output,
                                    const ConversionOptions& options,
                                    std::int64_t clearScreenOffset, std::int64_t noPauseOffset,
                                    ProgressSink& progress, std::size_t blockSize,
                                    const LineEndKernels& kernels);

}  // namespace quorle

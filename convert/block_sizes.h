#pragma once

#include <cstddef>

#include "convert/conversion_options.h"
#include "convert/file_access.h"
#include "convert/input_probes.h"
#include "convert/progress_sink.h"

/// Block sizes of the reading and writing done by the probes and the pass,
/// and entry points that take the size explicitly so that tests can make
/// block boundaries fall anywhere in small inputs.
namespace quorle {

/// Bytes read from the input at a time, and bytes gathered before a write.
inline constexpr std::size_t kBlockSize = std::size_t{256} * 1024;

/// CarriageReturnProbe reading `blockSize` bytes at a time.
CarriageReturnAnswer CarriageReturnProbeInBlocks(InputFile& input, std::size_t blockSize);

/// ConversionPass with `blockSize` for the input blocks and the output buffer.
IoOutcome ConversionPassInBlocks(InputFile& input, OutputFile& output,
                                 const ConversionOptions& options, std::int64_t clearScreenOffset,
                                 std::int64_t noPauseOffset, ProgressSink& progress,
                                 std::size_t blockSize);

}  // namespace quorle

#pragma once

#include <cstdint>

#include "convert/conversion_options.h"
#include "convert/file_access.h"
#include "convert/progress_sink.h"

namespace quorle {

/// Copies the input to the (empty) output in one pass with every change the
/// options ask for: pipe codes written in front or left out, line ends
/// converted, the last 128 bytes left behind for `removeSauce`, and the copy
/// stopped after `maxLines` line ends. Reports progress to `progress`.
/// `clearScreenOffset` and `noPauseOffset` come from PipeCodeLocator.
/// Stops at the first failure: readError when the size cannot be found (then
/// nothing is written and `progress` is not called), when a read fails or the
/// input ends before the copy does; writeError when the output refuses a
/// write. Once begin() was called, finish() follows on every outcome.
IoOutcome ConversionPass(InputFile& input, OutputFile& output, const ConversionOptions& options,
                         std::int64_t clearScreenOffset, std::int64_t noPauseOffset,
                         ProgressSink& progress);

}  // namespace quorle

#pragma once

// The carriage-return probe and the conversion pass with blocks of any size
// and any line-end path, taking their memory themselves: the tests and the
// fuzz target make blocks tiny, so that block edges fall inside small
// inputs, and hold every line-end path of the build to the same results.

#include "convert/conversion_pass.h"
#include "convert/input_probes.h"
#include "convert/pass_tuning.h"

namespace quorle::testing {

/// CarriageReturnProbe reading blocks of `tuning.blockSize` bytes.
ProbeResult<bool> tunedCarriageReturnProbe(InputFile& input, const PassTuning& tuning = {});

/// ConversionPass in blocks of `tuning.blockSize` bytes, with the line-end
/// path `tuning.lineEnds`.
IoOutcome tunedConversionPass(InputFile& input, OutputFile& output,
                              const ConversionOptions& options, PipeCodeOffsets codes,
                              ProgressSink& progress, const PassTuning& tuning = {});

}  // namespace quorle::testing

/*
 * Each function takes memory for blocks of tuning.blockSize, lends it to CarriageReturnProbe or
 * ConversionPass and releases it on return, so no call shares its blocks with another.
 */
#include "testing/tuned_pass.h"

#include "convert/pass_buffers.h"

namespace quorle::testing {

ProbeResult<bool> tunedCarriageReturnProbe(InputFile& input, const PassTuning& tuning) {
  const MemoryBlock block(tuning.blockSize);
  return CarriageReturnProbe(input, block.span());
}

IoOutcome tunedConversionPass(InputFile& input, OutputFile& output,
                              const ConversionOptions& options, PipeCodeOffsets codes,
                              ProgressSink& progress, const PassTuning& tuning) {
  const PassBuffers buffers(tuning.blockSize);
  return ConversionPass(input, output, options, codes, progress, buffers, tuning.lineEnds);
}

}  // namespace quorle::testing

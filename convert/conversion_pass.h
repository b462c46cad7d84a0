#pragma once

#include "convert/conversion_options.h"
#include "convert/file_access.h"
#include "convert/line_end_kernels.h"
#include "convert/pass_buffers.h"
#include "convert/pipe_code_offsets.h"
#include "convert/progress_sink.h"

namespace quorle {

/// Copies the input to the (empty) output in one pass with every change the
/// options ask for: pipe codes written in front or left out (`codes` are
/// where LocatePipeCodes found them), line ends converted, the last 128
/// bytes left behind for `removeSauce`, and the copy stopped after
/// `maxLines` line ends. Works in `buffers`, memory taken beforehand (blocks
/// of their size), so that nothing is allocated once the output has been
/// emptied; `lineEnds` is the line-end path, which changes how the work is
/// done, never its result. Reports progress to `progress`, and hands it
/// every update made so far, then calls its show(), before it waits on the
/// input (a read, or a copy the output makes itself,
/// OutputFile::appendCopyOf). Where the body keeps its bytes (no line-end
/// change, no line limit), the output is offered each block to copy itself;
/// what it declines, the pass copies. The body is read once whatever the
/// options.
/// Stops at the first failure: readError when the size cannot be found (then
/// nothing is written and `progress` is not called), when a read fails or the
/// input ends before the copy does; writeError when the output refuses a
/// write (nothing is written after that). Once begin() was called, finish()
/// follows on every outcome.
IoOutcome ConversionPass(InputFile& input, OutputFile& output, const ConversionOptions& options,
                         PipeCodeOffsets codes, ProgressSink& progress, const PassBuffers& buffers,
                         const LineEndKernels& lineEnds = SelectedLineEndKernels());

}  // namespace quorle

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/conversion_options.h"
#include "convert/pipe_code_offsets.h"

/// The probes and the conversion pass written as plainly as possible, one
/// byte at a time over a string: the yardstick that the block-wise code is
/// held to by the unit tests and the fuzz target. It is written apart from
/// the production code on purpose, so that it does not share its faults.
namespace quorle::testing {

bool referenceSauce(std::string_view file);
bool referenceCarriageReturn(std::string_view file);
std::int64_t referencePipeCode(std::string_view file, char first, char second);
/// Both codes: "|CL" and "|PO".
PipeCodeOffsets referencePipeCodes(std::string_view file);

struct ReferenceCopy {
  std::string output;
  std::vector<int> updates;      ///< the percent shown by every progress update
  std::int64_t bytesNeeded = 0;  ///< the input up to here must be read to copy it
  std::int64_t endOffset = 0;    ///< where the copy would stop without a line limit
};

ReferenceCopy referencePass(std::string_view file, const ConversionOptions& options,
                            PipeCodeOffsets codes);

}  // namespace quorle::testing

#pragma once

#include <cstdint>

#include "convert/file_access.h"
#include "convert/pass_tuning.h"
#include "convert/pipe_code_offsets.h"

/// Read-only questions asked about the input before anything is written.
namespace quorle {

/// True when the input ends in a SAUCE record: it is at least 128 bytes long
/// and its last 128 bytes begin with "SAUCE" (upper case). A failure to read
/// answers false on purpose: a record that cannot be read is not there, so
/// --sauce refuses the file ("no SAUCE data") and nothing is cut from it.
bool SauceProbe(InputFile& input);

enum class CarriageReturnAnswer { absent, present, readError };

/// Whether the input holds a CR byte anywhere, the SAUCE record included.
/// Reads blocks of `tuning.blockSize` bytes.
CarriageReturnAnswer CarriageReturnProbe(InputFile& input, const PassTuning& tuning = {});

/// Where the pipe code made of the bar and the lower-case letters `first`,
/// `second` stands: 0 or 3 when it begins there (letters in any case), or
/// kCodeAbsent.
std::int64_t PipeCodeLocator(InputFile& input, char first, char second);

/// Both codes the tool knows: "|CL" (c, l) and "|PO" (p, o).
PipeCodeOffsets LocatePipeCodes(InputFile& input);

}  // namespace quorle

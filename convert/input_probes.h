#pragma once

#include <cstdint>
#include <span>

#include "convert/file_access.h"
#include "convert/pipe_code_offsets.h"

/// Read-only questions asked about the input before anything is written.
namespace quorle {

/// What a probe found, or that a read of the input failed on the way (then
/// `answer` means nothing). The run turns a read failure into its report.
template <typename Answer>
struct ProbeResult {
  IoOutcome outcome = IoOutcome::ok;  ///< ok or readError
  Answer answer{};
};

/// True when the input ends in a SAUCE record: it is at least 128 bytes long
/// and its last 128 bytes begin with "SAUCE" (upper case). A file too short
/// to hold a record, or one that ends before the record it claims, has
/// none; a failed read or an unknown size is a read error.
ProbeResult<bool> SauceProbe(InputFile& input);

/// True when the input holds a CR byte anywhere, the SAUCE record included.
/// Reads into `block` (not empty), memory the caller has taken already: the
/// run lends the pass's input block, so that no further memory is taken, or
/// touched for the first time, for the probe. A failed read, a file that
/// ends before its size and an unknown size are read errors.
ProbeResult<bool> CarriageReturnProbe(InputFile& input, std::span<char> block);

/// Where the pipe code made of the bar and the lower-case letters `first`,
/// `second` stands: 0 or 3 when it begins there (letters in any case), or
/// kCodeAbsent. Fewer than three bytes at an offset (a short file) is no
/// code there; a failed read is a read error.
ProbeResult<std::int64_t> PipeCodeLocator(InputFile& input, char first, char second);

/// Both codes the tool knows: "|CL" (c, l) and "|PO" (p, o).
ProbeResult<PipeCodeOffsets> LocatePipeCodes(InputFile& input);

}  // namespace quorle

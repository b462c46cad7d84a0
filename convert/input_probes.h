#pragma once

#include <cstdint>

#include "convert/file_access.h"

/// Read-only questions asked about the input before anything is written.
namespace quorle {

/// True when the input ends in a SAUCE record: it is at least 128 bytes long
/// and its last 128 bytes begin with "SAUCE" (upper case). A failure to read
/// answers false on purpose: a record that cannot be read is not there, so
/// --sauce refuses the file ("no SAUCE data") and nothing is cut from it.
bool SauceProbe(InputFile& input);

enum class CarriageReturnAnswer { absent, present, readError };

/// Whether the input holds a CR byte anywhere, the SAUCE record included.
CarriageReturnAnswer CarriageReturnProbe(InputFile& input);

/// Offset value that means "not found".
inline constexpr std::int64_t kCodeAbsent = -1;

/// Where the pipe code made of the bar and the lower-case letters `first`,
/// `second` stands: 0 or 3 when it begins there (letters in any case), or
/// kCodeAbsent.
std::int64_t PipeCodeLocator(InputFile& input, char first, char second);

}  // namespace quorle

#pragma once

/// Memory set aside at the start of the process, so that running out of
/// memory later can still be reported.
namespace quorle {

/// Sets the reserve aside and installs the handler that every failing
/// allocation calls: it gives the reserve back to the C library and throws
/// std::bad_alloc. The C++ runtime allocates the object of a thrown
/// exception with malloc; without memory for it, a throw ends the process
/// at once (std::terminate), with the terminal left as it was and no report.
/// False when the reserve itself cannot be had: nothing can be reported
/// through an exception then.
/// Under an address-space limit that lets the tool start but leaves the
/// runtime no memory for the exception it throws, the reserve is what lets
/// the report out: FaultMatrix.AddressSpaceLimitNeverEmptiesTheOutput finds
/// such limits, and ends in an abort there without it.
bool reserveMemoryForFailures();

}  // namespace quorle

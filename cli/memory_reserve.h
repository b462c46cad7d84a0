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
bool reserveMemoryForFailures();

}  // namespace quorle

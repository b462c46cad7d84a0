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
/// Under the address-space limits of 2768 to 2800 KiB that
/// FaultMatrix.AddressSpaceLimitNeverEmptiesTheOutput steps through, a run
/// without the reserve ends in std::terminate ("terminate called without an
/// active exception"); with it, the run ends with the report. What the test
/// shows there is the reserve taken at the start (a run that cannot have it
/// reports at once); the same test passes with the reserve taken and the
/// handler not installed, so no test yet shows a case in which giving the
/// reserve back is what lets the report out.
bool reserveMemoryForFailures();

}  // namespace quorle

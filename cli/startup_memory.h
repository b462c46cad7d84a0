#pragma once

namespace quorle {

/// True when the C library can still give the process a little memory at
/// start-up. Before main, the C++ runtime sets aside memory for the objects
/// of thrown exceptions, from the same heap. Where the heap could not grow
/// then, a std::bad_alloc thrown later finds no memory for its own object
/// and the process ends in std::terminate: no report, the terminal left as
/// it was. Such a process cannot get this block either, so it reports at
/// once, before it touches any file or the terminal. (Under the address-space
/// limits of 2764 to 2848 KiB, a run without this check ends in
/// std::terminate; FaultMatrix.AddressSpaceLimitNeverEmptiesTheOutput steps
/// through them.)
bool heapHasRoomAtStart();

}  // namespace quorle

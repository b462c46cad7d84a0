#pragma once

/// What the system the tests run on can do with signals.
namespace quorle::testing {

/// Whether this process can hold back (block) `signal`. An emulator that
/// runs the program on another machine's kernel may have no host signal
/// left for the highest real-time ones: those can be neither held nor
/// delivered, and a test of them would only wait for its deadline.
bool systemCarriesSignal(int signal);

}  // namespace quorle::testing

#pragma once

#include <string>

/// What a started tool is doing, seen from outside through /proc.
namespace quorle::testing {

/// Waits until the process working in `directory` (the tool a test started
/// there) is asleep, blocked in a wait such as one for its standard input:
/// true then; false when no such process is left or twenty seconds pass
/// first (the tool may run under an emulator on a busy machine).
bool waitUntilAsleepIn(const std::string& directory);

}  // namespace quorle::testing

// Placeholder until the POSIX terminal lands.
#include "console/posix_terminal.h"

namespace quorle {
struct PosixTerminal::SavedSettings {};
PosixTerminal::PosixTerminal() = default;
PosixTerminal::~PosixTerminal() = default;
bool PosixTerminal::outputIsTerminal() { return false; }
bool PosixTerminal::inputIsTerminal() { return false; }
std::optional<WindowSize> PosixTerminal::windowSize() { return std::nullopt; }
bool PosixTerminal::enterRawMode() { return false; }
void PosixTerminal::restoreMode() {}
bool PosixTerminal::waitForInput(int) { return true; }
std::int64_t PosixTerminal::readInput(char*, std::size_t) { return 0; }
void PosixTerminal::writeOutput(std::string_view) {}
}  // namespace quorle

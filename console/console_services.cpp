// Placeholder until the console services land.
#include "console/console_services.h"

namespace quorle {
ConsoleServices::ConsoleServices(Terminal&) {}
ConsoleServices::~ConsoleServices() = default;
void ConsoleServices::consoleStart() {}
void ConsoleServices::consoleStop() {}
void ConsoleServices::writeLine(std::string_view) {}
void ConsoleServices::writeText(std::string_view) {}
std::uint8_t ConsoleServices::cursorColumn() const { return 1; }
std::uint8_t ConsoleServices::cursorRow() const { return 1; }
void ConsoleServices::moveCursor(std::uint8_t, std::uint8_t) {}
char ConsoleServices::readKey() { return 0; }
void ConsoleServices::flush() {}
void ConsoleServices::repeat(std::uint64_t, const std::function<void()>&) {}
}  // namespace quorle

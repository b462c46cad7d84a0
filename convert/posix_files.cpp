// Placeholder until the POSIX files land.
#include "convert/posix_files.h"

namespace quorle {
bool pathExists(const std::string&) { return false; }
bool sameFile(const std::string&, const std::string&) { return false; }
std::unique_ptr<InputFile> openInputFile(const std::string&) { return nullptr; }
std::unique_ptr<OutputFile> createOutputFile(const std::string&) { return nullptr; }
}  // namespace quorle

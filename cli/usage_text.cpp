/*
 * Prints a fixed text through the console line by line, cutting it at each '\n' so that the
 * console writes the line ends and keeps its cursor right.
 */
#include "cli/usage_text.h"

#include <algorithm>

namespace quorle {

// The raw string opens with a line end, so an empty line is printed first.
const std::string_view kUsageText = R"(
Tarvex  v1.0

  Usage:
         quorle <infile> <outfile> [switches]

  Switches
         -cl     : add clear screen pipecode
         -po     : add not pause  pipecode
         --cl    : remove clear screen pipecode
         --po    : remove not pause  pipecode
         -sauce  : add sauce data
         --sauce : remove sauce data
         -lf     : convert line endings to LFs/Unix
         -crlf   : convert line endings to CRLFs/Windows
         -23     : keep only 23 lines
         -24     : keep only 24 lines
         -25     : keep only 25 lines

 quorle prepares ANSI art for BBS screens; written by the quorle developers.

)";

void printUsage(ConsoleServices& console) {
  std::string_view rest = kUsageText;
  while (!rest.empty()) {
    // A last line without its line end is printed with one all the same.
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    console.writeLine(rest.substr(0, end));
    // Without a final '\n', end + 1 would pass the size, which remove_prefix does not allow.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
}

}  // namespace quorle

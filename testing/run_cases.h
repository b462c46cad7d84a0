#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

/// Requests whose whole outcome is known, on "in.ans" and a new "out.ans":
/// what the console shows with standard output redirected, the output file,
/// status 0 and an input left as it was. The same rows are driven in process
/// over the in-memory file system and through the built tool on disk.
namespace quorle::testing {

struct RunCase {
  std::string name;
  std::optional<std::string> input;  ///< in.ans; nothing: no file there
  std::vector<std::string> switches;
  std::string console;                ///< everything written to standard output
  std::optional<std::string> output;  ///< out.ans afterwards; nothing: none made
};

inline void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

/// Refusals, for every pair of neighbouring checks that the files on their
/// own decide: a request that fails both, and the message of the first.
std::vector<RunCase> refusalCases();

/// Completed conversions.
std::vector<RunCase> conversionCases();

}  // namespace quorle::testing

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Inputs and expectations that several tests build: art-file pieces, line
/// builders, whole-file reading and writing, and the golden usage text.
namespace quorle::testing {

/// A 128-byte SAUCE record: the identifier "SAUCE", the version "00", and
/// spaces. Only the identifier matters to the tool.
std::string sauceRecord();

/// `count` lines "line 0", "line 1", ... ended by CR LF.
std::string crlfLines(int count);
/// The same lines ended by LF: what -lf makes of crlfLines(count).
std::string lfLines(int count);

/// What a redirected console shows for a copy that made one progress
/// update per listed percent: "Progress: ...", each percent right-aligned in
/// three columns with "%", then two line ends.
std::string progressText(const std::vector<int>& percents);
/// The percents of updates at these input positions of an input of `size`
/// bytes (position * 100 / size).
std::vector<int> percentsAt(std::int64_t size, const std::vector<std::int64_t>& positions);
/// Positions 1 to count: one update for each input byte.
std::vector<std::int64_t> everyPosition(std::int64_t count);

bool startsWith(std::string_view text, std::string_view prefix);
/// `unit` written `count` times, one after the other.
std::string copies(std::string_view unit, std::uint64_t count);

/// The whole content of the file; empty when it cannot be read.
std::string readFile(const std::string& path);
/// Creates or replaces the file with `bytes`; false on a failure.
bool writeFile(const std::string& path, std::string_view bytes);

/// The usage text as the tool must print it to a file or pipe, kept once in
/// testing/usage_text.txt, apart from the tool's own copy.
const std::string& goldenUsageText();

}  // namespace quorle::testing

#pragma once

#include <string>
#include <string_view>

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

bool startsWith(std::string_view text, std::string_view prefix);

/// The whole content of the file; empty when it cannot be read.
std::string readFile(const std::string& path);
/// Creates or replaces the file with `bytes`; false on a failure.
bool writeFile(const std::string& path, std::string_view bytes);

/// The usage text as the tool must print it to a file or pipe, kept once in
/// testing/usage_text.txt, apart from the tool's own copy.
const std::string& goldenUsageText();

}  // namespace quorle::testing

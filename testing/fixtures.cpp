/*
 * Builds test inputs and expected console texts as plain strings, and reads or writes whole files
 * in binary mode so that line ends stay exactly as given.
 */
#include "testing/fixtures.h"

#include <fstream>
#include <iterator>

namespace quorle::testing {
namespace {

std::string numberedLines(int count, std::string_view lineEnd) {
  std::string text;
  for (int line = 0; line < count; ++line) {
    text += "line " + std::to_string(line);
    text += lineEnd;
  }
  return text;
}

}  // namespace

std::string sauceRecord() {
  std::string record = "SAUCE00";
  // Seven characters are followed by 121 spaces.
  record.resize(128, ' ');
  return record;
}

std::string crlfLines(int count) { return numberedLines(count, "\r\n"); }

std::string lfLines(int count) { return numberedLines(count, "\n"); }

std::string progressText(const std::vector<int>& percents) {
  std::string text = "Progress: ...";
  for (const int percent : percents) {
    const std::string digits = std::to_string(percent);
    // Each number may have at most three characters, since the subtraction is unsigned: 7 gets two
    // spaces, 100 none.
    text += std::string(3 - digits.size(), ' ') + digits + "%";
  }
  return text + "\n\n";
}

std::vector<int> percentsAt(std::int64_t size, const std::vector<std::int64_t>& positions) {
  std::vector<int> percents;
  percents.reserve(positions.size());
  for (const std::int64_t position : positions) {
    // Multiplying first keeps the fraction: position 1 of 3 gives 33, where dividing first would
    // give 0. `size` must not be 0.
    percents.push_back(static_cast<int>(position * 100 / size));
  }
  return percents;
}

std::vector<std::int64_t> everyPosition(std::int64_t count) {
  std::vector<std::int64_t> positions;
  for (std::int64_t position = 1; position <= count; ++position) positions.push_back(position);
  return positions;
}

std::string copies(std::string_view unit, std::uint64_t count) {
  std::string text;
  text.reserve(unit.size() * count);
  for (; count > 0; --count) text += unit;
  return text;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  // substr stops at the end of a shorter text, which then compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings a late write error into the result; the destructor would swallow it.
  return static_cast<bool>(file.flush());
}

const std::string& goldenUsageText() {
  // Read once, on the first call, and shared afterwards.
  static const std::string text = readFile(QUORLE_SOURCE_DIR "/testing/usage_text.txt");
  return text;
}

}  // namespace quorle::testing

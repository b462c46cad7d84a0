#include "cli/console_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "console/console_services.h"
#include "convert/conversion_pass.h"
#include "testing/memory_files.h"
#include "testing/redirected_terminal.h"
#include "testing/tuned_pass.h"

namespace quorle {
namespace {

/// What the terminal had received when the pass started a read.
struct ShownAtRead {
  std::int64_t offset;
  std::size_t fields;     ///< percent fields, one per update
  std::string lastField;  ///< its last four bytes: the newest field, or " ..." before one
  bool operator==(const ShownAtRead&) const = default;
};

void PrintTo(const ShownAtRead& shown, std::ostream* out) {
  *out << "read at " << shown.offset << ": " << shown.fields << " fields, last \""
       << shown.lastField << "\"";
}

ShownAtRead shownAt(std::int64_t offset, const std::string& written) {
  const auto fields = static_cast<std::size_t>(std::count(written.begin(), written.end(), '%'));
  return {offset, fields,
          written.substr(written.size() - std::min<std::size_t>(4, written.size()))};
}

// A slow read (a network file system, a large input) must not leave the
// progress field standing where it was before the block just copied: the
// console hands the field to the terminal before the pass waits on a read.
TEST(ConsoleProgress, ReachesTheTerminalBeforeEachRead) {
  testing::RedirectedTerminal terminal;
  ConsoleServices console(terminal);
  console.consoleStart();
  ConsoleProgress progress(console);
  testing::MemoryInputFile in(std::string(1000, 'x'));
  std::vector<ShownAtRead> shown;
  in.onRead = [&](std::int64_t offset) { shown.push_back(shownAt(offset, terminal.written)); };
  testing::MemoryOutputFile out;

  ASSERT_EQ(
      testing::tunedConversionPass(in, out, ConversionOptions{}, {}, progress, {.blockSize = 256}),
      IoOutcome::ok);

  const std::vector<ShownAtRead> expected = {
      {0, 0, " ..."}, {256, 256, " 25%"}, {512, 512, " 51%"}, {768, 768, " 76%"}};
  EXPECT_EQ(shown, expected);
}

}  // namespace
}  // namespace quorle

// The probes and the pass on real art files from the shared corpus, whose
// manifest tells what each file holds. Skipped when the corpus is absent.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "convert/conversion_pass.h"
#include "convert/input_probes.h"
#include "testing/fixtures.h"
#include "testing/memory_files.h"
#include "testing/recording_progress.h"
#include "testing/tuned_pass.h"

namespace quorle {
namespace {

namespace fs = std::filesystem;
using testing::MemoryInputFile;
using testing::MemoryOutputFile;
using testing::RecordingProgress;

using ManifestRow = std::map<std::string, std::string>;

// Empty fields between tabs are kept, so later values stay under their columns: "a\t\tb" gives
// three fields. Nothing is added after a trailing tab: "a\t" gives one field, and an empty line
// none.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  for (std::string field; std::getline(stream, field, '\t');) fields.push_back(field);
  return fields;
}

// The first line names the columns, and each later line becomes a map from column name to text. A
// file that cannot be opened gives no rows, which SetUp() reports as a failure.
std::vector<ManifestRow> readManifest(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> columns = splitTabs(line);
  std::vector<ManifestRow> rows;
  while (std::getline(in, line)) {
    const std::vector<std::string> fields = splitTabs(line);
    ManifestRow row;
    // Stops at the shorter of the two: surplus fields are dropped, and a short line leaves its
    // last columns out of the map, so that at() throws for them.
    for (std::size_t i = 0; i < columns.size() && i < fields.size(); ++i)
      row[columns[i]] = fields[i];
    rows.push_back(row);
  }
  return rows;
}

std::string contents(const fs::path& file) { return testing::readFile(file.string()); }

std::string convert(const std::string& input, const ConversionOptions& options) {
  MemoryInputFile in(input);
  MemoryOutputFile out;
  RecordingProgress progress;
  // A failed pass marks the calling test as failed but does not end it; the bytes written so far
  // are still returned.
  EXPECT_EQ(testing::tunedConversionPass(in, out, options, {}, progress), IoOutcome::ok);
  return out.bytes;
}

class Corpus : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here, like a failed ASSERT below, also keeps the test body from running.
    if (!fs::exists(dir_ / "MANIFEST.tsv")) GTEST_SKIP() << "no art corpus at " << dir_;
    rows_ = readManifest(dir_ / "MANIFEST.tsv");
    ASSERT_FALSE(rows_.empty());
  }

  const fs::path dir_ = QUORLE_CORPUS_DIR;
  std::vector<ManifestRow> rows_;
};

TEST_F(Corpus, ProbesAgreeWithTheManifest) {
  for (const ManifestRow& row : rows_) {
    MemoryInputFile file(contents(dir_ / row.at("file_name")));
    // Checked before the probes: with another size, the row does not describe this file, and the
    // test ends there.
    ASSERT_EQ(std::to_string(file.bytes.size()), row.at("size_bytes")) << row.at("file_name");
    EXPECT_EQ(SauceProbe(file).answer, row.at("has_sauce") == "yes") << row.at("file_name");
    EXPECT_EQ(testing::tunedCarriageReturnProbe(file).answer, row.at("cr_bytes") != "0")
        << row.at("file_name");
  }
}

TEST_F(Corpus, ToLfAndBackRestoresFilesWithOnlyCrLfLineEnds) {
  ConversionOptions toLf;
  toLf.lineEnding = LineEndingMode::lf;
  ConversionOptions toCrLf;
  toCrLf.lineEnding = LineEndingMode::crlf;
  int tried = 0;
  for (const ManifestRow& row : rows_) {
    const std::string& pairs = row.at("crlf_pairs");
    // Equal counts mean that every CR and every LF belongs to a pair. With 3 pairs and 4 LFs, the
    // lone LF would come back as CR LF, so such a file cannot make the round trip.
    if (pairs == "0" || pairs != row.at("lf_bytes") || pairs != row.at("cr_bytes")) continue;
    const std::string original = contents(dir_ / row.at("file_name"));
    const std::string unix = convert(original, toLf);
    // Each pair loses its CR: 1000 bytes with 20 pairs become 980.
    EXPECT_EQ(unix.size(), original.size() - std::stoul(pairs)) << row.at("file_name");
    EXPECT_EQ(unix.find('\r'), std::string::npos) << row.at("file_name");
    // Compared inside EXPECT_TRUE, so a mismatch prints the file name rather than both contents.
    EXPECT_TRUE(convert(unix, toCrLf) == original) << row.at("file_name");
    ++tried;
  }
  // Fails when no file qualified, as the loop would then have checked nothing.
  EXPECT_GT(tried, 0);
}

TEST_F(Corpus, RemovingTheRecordDropsExactlyTheLast128Bytes) {
  ConversionOptions removeSauce;
  removeSauce.removeSauce = true;
  int tried = 0;
  for (const ManifestRow& row : rows_) {
    if (row.at("has_sauce") != "yes") continue;
    const std::string original = contents(dir_ / row.at("file_name"));
    // A file of 1128 bytes must give exactly its first 1000, with no other byte changed.
    EXPECT_TRUE(convert(original, removeSauce) == original.substr(0, original.size() - 128))
        << row.at("file_name");
    ++tried;
  }
  EXPECT_GT(tried, 0);
}

}  // namespace
}  // namespace quorle

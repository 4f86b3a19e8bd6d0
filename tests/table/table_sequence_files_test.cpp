// The sequence files: the table's own file, the default one standing in, and a script's sequences
// that keep the file unread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "settings/settings_store.h"
#include "settings/settings_writer.h"
#include "support/temp_folder.h"
#include "table/table_sequence.h"

namespace {

namespace fs = std::filesystem;

// Each marker gets a trailing newline, so the three strings can be joined with key lines into
// whole file or script text.
const std::string kBegin = std::string(table::kAnimBeginMarker) + "\n";
const std::string kSeq = std::string(table::kAnimSeqMarker) + "\n";
const std::string kEnd = std::string(table::kAnimEndMarker) + "\n";

// --- files ---

class SequenceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    table::resetSequencer();
    dir_ = testsupport::makeTempDir("zax-seq-");
    // An ASSERT in SetUp stops the test before anything is written when no temp folder could be
    // made.
    ASSERT_FALSE(dir_.empty());
    fs::create_directories(fs::path(dir_) / "cfg");
    settings::resetStore();
    settings::setModuleFolder(dir_.c_str());
    settings::setTableName("Demo");
  }
  // The error_code overload of remove_all reports failures in ec instead of throwing, so a
  // leftover file cannot break teardown.
  void TearDown() override {
    settings::resetStore();
    std::error_code ec;
    fs::remove_all(dir_, ec);
    table::resetSequencer();
  }
  // Binary mode writes the newlines unchanged. The temporary stream is closed at the end of the
  // statement, before any load reads the file.
  void write(const char* rel, const std::string& text) {
    std::ofstream(fs::path(dir_) / rel, std::ios::binary) << text;
  }
  std::string dir_;
};

// The script's key has 2 as its first value and the file's has 1. An unforced load is Skipped and
// keeps 2, while a forced load replaces it with 1.
TEST_F(SequenceFiles, ScriptSequencesKeepTheFileUnreadUnlessTheMenuAsks) {
  write("cfg/Demo.seq", kBegin + kSeq + "'!\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\n" + kEnd);
  table::loadSequencesFromScript(kBegin + kSeq + "'!\t2\t2\t2\t1\t1\t1\t0\t0\t0\t2\n" + kEnd);
  EXPECT_TRUE(table::scriptSequencesLoaded());
  EXPECT_EQ(table::loadSequenceFile(false), table::SequenceFileLoad::Skipped);
  EXPECT_DOUBLE_EQ(table::animSequences()[0].keys.at(0).v[0], 2);
  EXPECT_EQ(table::loadSequenceFile(true), table::SequenceFileLoad::Loaded);
  EXPECT_DOUBLE_EQ(table::animSequences()[0].keys.at(0).v[0], 1);
  // A script without keys (markers alone) lets the file be read.
  table::loadSequencesFromScript(kBegin + kSeq + kEnd);
  EXPECT_FALSE(table::scriptSequencesLoaded());
  // Once scriptSequencesLoaded is false, an unforced load is no longer skipped.
  EXPECT_EQ(table::loadSequenceFile(false), table::SequenceFileLoad::Loaded);
}

// Sequence 1 is seeded with one key so the test can show that a load leaves alone any sequence the
// file has no marker for. With neither file present, the result is Missing. A table file without
// the block gives NoBlock even though default.seq is there.
TEST_F(SequenceFiles, DefaultFileStandsInAndMissingFilesChangeNothing) {
  table::animSequences()[1].keys = {{{5, 5, 5, 1, 1, 1, 0, 0, 0, 5}}};
  EXPECT_EQ(table::loadSequenceFile(false), table::SequenceFileLoad::Missing);
  write("default.seq", kBegin + kSeq + "'!\t3\t3\t3\t1\t1\t1\t0\t0\t0\t3\n" + kEnd);
  EXPECT_EQ(table::loadSequenceFile(false), table::SequenceFileLoad::Loaded);
  EXPECT_DOUBLE_EQ(table::animSequences()[0].keys.at(0).v[0], 3);
  EXPECT_EQ(table::animSequences()[1].keys.size(), 1u);  // the file has no marker for it
  write("cfg/Demo.seq", "no sequences here\n");
  EXPECT_EQ(table::loadSequenceFile(false), table::SequenceFileLoad::NoBlock);
}

// The sequences are saved, then reset, then read back. The values come back rounded: 1.111 to
// 1.11, and the time 750.4 to 750 ms.
TEST_F(SequenceFiles, SaveWritesTheTableFileThatLoadReadsBack) {
  table::animSequences()[0].keys = {{{1.111, 2, 3, 1, 1, 1, 0, 0, 45, 750.4}}};
  table::animSequences()[2].keys = {{{-4, 5, 6, 2, 2, 2, 10, 0, 0, 100}}};
  ASSERT_TRUE(table::saveSequenceFile());
  // Pending saves are flushed before the file is opened, so the comparison reads what was written.
  settings::flushPendingSaves();
  std::ifstream in(fs::path(dir_) / "cfg" / "Demo.seq", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, table::formatSequences(table::animSequences()));
  // After the reset, the values checked next can only come from the file.
  table::resetSequencer();
  ASSERT_EQ(table::loadSequenceFile(true), table::SequenceFileLoad::Loaded);
  ASSERT_EQ(table::animSequences()[0].keys.size(), 1u);
  EXPECT_NEAR(table::animSequences()[0].keys[0].v[0], 1.11, 1e-9);
  EXPECT_NEAR(table::animSequences()[0].keys[0].v[9], 750, 1e-9);
  EXPECT_DOUBLE_EQ(table::animSequences()[2].keys.at(0).v[0], -4);
  // Without a table name there is no file to write.
  settings::setTableName("");
  EXPECT_FALSE(table::saveSequenceFile());
}

}  // namespace

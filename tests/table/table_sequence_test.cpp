// The animation sequencer: the text form, the files, interpolation and playback.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/settings_store.h"
#include "settings/settings_writer.h"
#include "support/temp_folder.h"
#include "table/table_sequence.h"

namespace {

namespace fs = std::filesystem;
using table::AnimKey;
using table::AnimSequence;

// Each marker gets a trailing newline, so the three strings can be joined with key lines into
// whole block text.
const std::string kBegin = std::string(table::kAnimBeginMarker) + "\n";
const std::string kSeq = std::string(table::kAnimSeqMarker) + "\n";
const std::string kEnd = std::string(table::kAnimEndMarker) + "\n";

// Formats a set with the key in sequence 0 and cuts out its key line, from the first "'!" up to
// and including its newline. This lets a test compare one key's text without the marker lines
// around it.
std::string keyLine(const AnimKey& k) {
  AnimSequence one[3];
  one[0].keys.push_back(k);
  const std::string all = table::formatSequences(one);
  const size_t at = all.find("'!");
  return all.substr(at, all.find('\n', at) - at + 1);
}

// --- key lines ---

struct KeyLineCase {
  const char* line;
  // ok tells whether parseKeyLine must accept the line. first and last are checked against v[0]
  // and v[9] only when ok is true.
  bool ok;
  double first, last;
};

// An accepted line is "'!" followed by ten numbers, each preceded by a tab. Extra tabs and a space
// after a tab are skipped, a decimal comma counts as a point, and anything after the tenth number
// is ignored, even a carriage return. A missing first tab, a space between numbers, a lone sign, a
// letter, or only nine numbers rejects the line.
TEST(SequenceText, KeyLinesNeedTenTabPrecededNumbers) {
  const KeyLineCase cases[] = {
      {"'!\t1\t2\t3\t1\t1\t1\t0\t0\t0\t500", true, 1, 500},
      {"'!\t-0.5\t2\t3\t1\t1\t1\t0\t0\t0\t500\r", true, -0.5, 500},  // the sign covers the fraction
      {"'!\t1,25\t2\t3\t1\t1\t1\t0\t0\t0\t-7,5", true, 1.25, -7.5},   // decimal comma
      {"'!\t\t 4\t2\t3\t1\t1\t1\t0\t0\t0\t9 trailing text", true, 4, 9},
      {"'!\t1\t2\t3\t1\t1\t1\t0\t0\t0", false, 0, 0},                  // nine numbers
      {"'!1\t2\t3\t1\t1\t1\t0\t0\t0\t500\t1", false, 0, 0},            // no tab before the first
      {"'!\t1 2\t3\t1\t1\t1\t0\t0\t0\t500\t1", false, 0, 0},           // a space is no separator
      {"'!\t-\t2\t3\t1\t1\t1\t0\t0\t0\t500", false, 0, 0},             // a sign alone
      {"'!\tx\t2\t3\t1\t1\t1\t0\t0\t0\t500", false, 0, 0},
  };
  for (const KeyLineCase& c : cases) {
    // v is zeroed so the values checked on an accepted line can only come from the parse.
    double v[10] = {};
    EXPECT_EQ(table::parseKeyLine(c.line, v), c.ok) << c.line;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v[0], c.first) << c.line;
      EXPECT_DOUBLE_EQ(v[9], c.last) << c.line;
    }
  }
  // A number too long for a double is refused, not taken as infinity.
  double v[10];
  // The other nine numbers are valid, so the refusal can only come from the overflowing first one.
  EXPECT_FALSE(table::parseKeyLine("'!\t" + std::string(400, '9') + "\t2\t3\t1\t1\t1\t0\t0\t0\t5", v));
}

// --- blocks ---

TEST(SequenceText, ReadsTheBlockBetweenItsMarkersAndReportsBadLines) {
  // Errors are counted from 1, with Option Explicit as the first line; a CRLF ending still counts
  // as one line. The key at 3 comes before any sequence marker, the key at 6 has nine numbers, and
  // the marker at 11 is a fourth one. The comment line and the key after the end marker raise no
  // error.
  const std::string text = "Option Explicit\r\n" + kBegin +
                           "'!\t9\t9\t9\t1\t1\t1\t0\t0\t0\t100\n"  // line 3: before any sequence
                           + kSeq + "'!\t1\t0\t0\t1\t1\t1\t0\t0\t0\t100\r\n" +
                           "'!\t1\t0\t0\t1\t1\t1\t0\t0\t100\n"  // line 6: nine numbers
                           + "' a comment\n" + kSeq + kSeq + "'!\t3\t0\t0\t1\t1\t1\t0\t0\t0\t300\n" +
                           kSeq + "'!\t4\t0\t0\t1\t1\t1\t0\t0\t0\t400\n"  // a fourth: ignored
                           + kEnd + "'!\t5\t0\t0\t1\t1\t1\t0\t0\t0\t500\n";  // after the end
  // Sequence 1 starts with a key to show that its marker clears it even though no key follows
  // before the next marker.
  AnimSequence seqs[3];
  seqs[1].keys.push_back({{7, 7, 7, 1, 1, 1, 0, 0, 0, 7}});
  const table::SequenceParse p = table::parseSequences(text, seqs, true);
  EXPECT_TRUE(p.block);
  EXPECT_EQ(p.keys, 2);
  ASSERT_EQ(seqs[0].keys.size(), 1u);
  EXPECT_EQ(seqs[1].keys.size(), 0u);  // its marker empties it
  ASSERT_EQ(seqs[2].keys.size(), 1u);
  EXPECT_DOUBLE_EQ(seqs[2].keys[0].v[0], 3);
  ASSERT_EQ(p.errors.size(), 3u);
  EXPECT_EQ(p.errors[0].line, 3);
  EXPECT_EQ(p.errors[1].line, 6);
  EXPECT_EQ(p.errors[2].line, 11);  // the fourth sequence marker
}

TEST(SequenceText, NeedsBothMarkers) {
  AnimSequence seqs[3];
  seqs[0].keys.push_back({{7, 7, 7, 1, 1, 1, 0, 0, 0, 7}});
  const std::string key = "'!\t1\t0\t0\t1\t1\t1\t0\t0\t0\t100\n";
  table::SequenceParse p = table::parseSequences("x\n" + kBegin + kSeq + key, seqs, false);
  EXPECT_FALSE(p.block);
  EXPECT_EQ(seqs[0].keys.size(), 1u);  // untouched
  ASSERT_EQ(p.errors.size(), 1u);
  EXPECT_EQ(p.errors[0].line, 2);
  p = table::parseSequences(kSeq + key + kEnd, seqs, false);
  EXPECT_FALSE(p.block);
  EXPECT_TRUE(p.errors.empty());
  // Loading from a file keeps a sequence whose marker the file lacks; the script empties all.
  p = table::parseSequences(kBegin + kEnd, seqs, false);
  EXPECT_TRUE(p.block);
  EXPECT_EQ(seqs[0].keys.size(), 1u);
  table::parseSequences(kBegin + kEnd, seqs, true);
  EXPECT_EQ(seqs[0].keys.size(), 0u);
}

// formatSequences rounds the nine pose values to two decimals and the time to whole milliseconds.
// For example, 10.126 becomes 10.13, 359.999 becomes 360.00, 0.333 becomes 0.33, 1234.6 becomes
// 1235 and 0.4 becomes 0. An empty sequence reads back empty.
TEST(SequenceText, SavedTextReadsBackRoundedToTwoDecimalsAndWholeMilliseconds) {
  AnimSequence seqs[3];
  seqs[0].keys.push_back({{1.234, -5.678, 0.004, 1.5, 2, 0.333, 10.126, -20, 359.999, 1234.6}});
  seqs[0].keys.push_back({{1e20, -0.004, 0, 1, 1, 1, 0, 0, 0, 0.4}});
  seqs[2].keys.push_back({{0, 0, 0, 1, 1, 1, 0, 0, 90, 250}});
  const std::string text = table::formatSequences(seqs);
  // rfind from position 0 only tests whether the text starts with the begin marker line.
  EXPECT_EQ(text.rfind(kBegin, 0), 0u);
  EXPECT_EQ(keyLine(seqs[2].keys[0]), "'!\t0.00\t0.00\t0.00\t1.00\t1.00\t1.00\t0.00\t0.00\t90.00\t250\n");
  AnimSequence back[3];
  const table::SequenceParse p = table::parseSequences(text, back, true);
  EXPECT_TRUE(p.errors.empty());
  ASSERT_EQ(back[0].keys.size(), 2u);
  EXPECT_EQ(back[1].keys.size(), 0u);
  ASSERT_EQ(back[2].keys.size(), 1u);
  const double want[10] = {1.23, -5.68, 0, 1.5, 2, 0.33, 10.13, -20, 360, 1235};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(back[0].keys[0].v[i], want[i], 1e-9) << i;
  // A tolerance of 1e6 at this size is a relative error of 1e-14.
  EXPECT_NEAR(back[0].keys[1].v[0], 1e20, 1e6);
  EXPECT_EQ(back[0].keys[1].v[1], 0);  // "-0.00" reads as zero
  EXPECT_EQ(back[0].keys[1].v[9], 0);
}

// --- interpolation ---

struct PoseCase {
  // Indices 0 to 2 are translation, 3 to 5 scale and 6 to 8 angles in degrees. t is the fraction
  // from start to target.
  const char* name;
  double start[9], target[9], t, want[9];
};

TEST(SequenceInterpolation, RotatesScalesAndMoves) {
  const PoseCase cases[] = {
      {"ends exact", {1, 2, 3, 1, 1, 1, 10, 20, 30}, {4, 5, 6, 2, 2, 2, 40, 50, 60}, 0.99995,
       {4, 5, 6, 2, 2, 2, 40, 50, 60}},
      {"start exact", {1, 2, 3, 1, 1, 1, 10, 20, 30}, {4, 5, 6, 2, 2, 2, 40, 50, 60}, 0.00005,
       {1, 2, 3, 1, 1, 1, 10, 20, 30}},
      {"half a turn about z", {0, 0, 0, 1, 1, 1, 0, 0, 0}, {10, -20, 0, 8, 1, 0.001, 0, 0, 90}, 0.5,
       {5, -10, 0, 3.375, 1, 0.55 * 0.55 * 0.55, 0, 0, 45}},
      {"one turn both ends", {0, 0, 0, 1, 1, 1, 30, 20, 10}, {0, 0, 0, 1, 1, 1, 30, 20, 10}, 0.5,
       {0, 0, 0, 1, 1, 1, 30, 20, 10}},
      {"about x", {0, 0, 0, 1, 1, 1, -30, 0, 0}, {0, 0, 0, 1, 1, 1, 30, 0, 0}, 0.25,
       {0, 0, 0, 1, 1, 1, -15, 0, 0}},
      {"mirrored scale", {0, 0, 0, -1, 1, 1, 0, 0, 0}, {0, 0, 0, 1, 1, 1, 0, 0, 0}, 0.5,
       {0, 0, 0, 0, 1, 1, 0, 0, 0}},
  };
  for (const PoseCase& c : cases) {
    double out[9];
    table::interpolatePose(c.start, c.target, c.t, out);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(out[i], c.want[i], 1e-4) << c.name << " [" << i << "]";
  }
}

// Only finiteness is checked for full turns, since several angle triples describe the same
// rotation.
TEST(SequenceInterpolation, StaysFiniteWhereTheFormulasBreak) {
  // Straight up about y: the sine of the middle angle rounds past 1.
  const double up[9] = {0, 0, 0, 1, 1, 1, 0, 90, 0};
  // A full turn is (nearly) the opposite quaternion of no turn: hardly an angle between them.
  const double none[9] = {0, 0, 0, 1, 1, 1, 0, 0, 0};
  double out[9];
  table::interpolatePose(up, up, 0.5, out);
  // At 90 degrees about y the angles sit at a singular point, so 0.01 of slack is allowed here
  // instead of 1e-4.
  EXPECT_NEAR(out[7], 90, 0.01);
  for (double turn : {360.0, -360.0, 720.0})
    for (double t : {0.25, 0.5, 0.75}) {
      const double full[9] = {0, 0, 0, 1, 1, 1, turn, turn, 0};
      table::interpolatePose(none, full, t, out);
      for (int i = 6; i < 9; ++i) EXPECT_TRUE(std::isfinite(out[i])) << turn << " at " << t;
    }
}

// --- playback ---

class Sequencer : public ::testing::Test {
 protected:
  // The sequencer's state outlives a test, so it is reset on both sides to keep tests apart.
  void SetUp() override { table::resetSequencer(); }
  void TearDown() override { table::resetSequencer(); }
  // One frame at time ms with the camera's placement `placement`.
  std::vector<double> frame(double ms) {
    // T starts each frame as the placement. animateTableTransform overwrites it in place, and
    // leaves it unchanged while nothing has been played.
    double T[9];
    std::copy(std::begin(placement), std::end(placement), T);
    table::animateTableTransform(T, ms);
    return std::vector<double>(T, T + 9);
  }
  // A tolerance of 1e-9 means a key's pose must be reached exactly, not merely approached.
  static void expectPose(const std::vector<double>& got, const double* want, const char* what) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " [" << i << "]";
  }
  // No offset, unit scale and no rotation.
  double placement[9] = {0, 0, 0, 1, 1, 1, 0, 0, 0};
};

// Started at 10000, k1 falls due at 11000, so 10500 is halfway. There the scale roots 2 and 1
// average to 1.5, giving 3.375, and the z angle is 45. The translation there is 50, of which the
// frame takes 30%, giving 15. At 12000, the end of k2's 1000 ms, the pose is still k1 and the
// sequence stops. Over the next second it eases to k2, again 3.375 at the midpoint.
TEST_F(Sequencer, PlaysItsKeysInTimeAndSettlesOnTheLast) {
  const AnimKey k1{{100, 0, 0, 8, 8, 8, 0, 0, 90, 1000}};
  const AnimKey k2{{100, 200, 0, 1, 1, 1, 0, 0, 0, 1000}};
  table::animSequences()[1].keys = {k1, k2};
  expectPose(frame(0), placement, "nothing played yet: the placement stands");
  table::startSequence(1, 10000);
  EXPECT_EQ(table::activeSequence(), 1);
  expectPose(frame(10000), placement, "at the start");
  const std::vector<double> mid = frame(10500);
  EXPECT_NEAR(mid[3], 3.375, 1e-9);  // halfway between the cube roots of 1 and 8
  EXPECT_NEAR(mid[8], 45, 1e-4);  // the angle factors are rounded
  EXPECT_NEAR(mid[0], 0.3 * 50, 1e-9);  // the translation follows at 30 % a frame
  expectPose(frame(11000), k1.v, "the first key at its time");
  // The next frame is past the end: from there the table settles on the last key within a
  // second of the end.
  expectPose(frame(12000), k1.v, "the end");
  EXPECT_EQ(table::activeSequence(), -1);
  EXPECT_NEAR(frame(12500)[3], 3.375, 1e-9);
  expectPose(frame(13000), k2.v, "a second after the end");
  placement[0] = -50;  // the profile's placement no longer moves the table
  expectPose(frame(15000), k2.v, "later");
}

// Key times of 0 make the sequence take no time, so the frame 16 ms after its start is already the
// last key. Sequence 2 has no keys and 7 is beyond the three sequences, so neither start makes a
// sequence active.
TEST_F(Sequencer, SequenceWithoutTimeJumpsToItsLastKeyAndEmptyOneDoesNotStart) {
  const AnimKey k{{10, 20, 30, 2, 2, 2, 5, 6, 7, 0}};
  table::animSequences()[0].keys = {k, k};
  frame(0);
  table::startSequence(2, 100);  // empty
  EXPECT_EQ(table::activeSequence(), -1);
  expectPose(frame(116), placement, "nothing started");
  table::startSequence(0, 200);
  expectPose(frame(216), k.v, "straight to the last key");
  table::startSequence(7, 300);
  EXPECT_EQ(table::activeSequence(), -1);
}

// Calling previewKey every frame for the same key continues one move rather than restarting it.
// Halfway through the second from 1000, the scale is 3.375, and at 2000 the key is reached
// exactly. The pose then stays without further calls. A key or sequence index that does not exist
// changes nothing.
TEST_F(Sequencer, PreviewMovesToTheSelectedKeyOverOneSecondAndStays) {
  const AnimKey k{{0, 0, 0, 8, 8, 8, 0, 0, 0, 1000}};
  table::animSequences()[2].keys = {k};
  frame(0);
  std::vector<double> pose;
  for (double ms = 1000; ms <= 2000; ms += 50) {  // the menu selects the key every frame
    table::previewKey(2, 0, ms);
    pose = frame(ms);
    if (ms == 1500) {
      EXPECT_NEAR(pose[3], 3.375, 1e-9);
    }
  }
  expectPose(pose, k.v, "after one second");
  expectPose(frame(5000), k.v, "after the menu left it");
  table::previewKey(2, 1, 6000);  // no such key
  table::previewKey(3, 0, 6000);
  expectPose(frame(6000), k.v, "unchanged");
}

// --- files ---

class SequenceFiles : public Sequencer {
 protected:
  void SetUp() override {
    Sequencer::SetUp();
    dir_ = testsupport::makeTempDir("zax-seq-");
    ASSERT_FALSE(dir_.empty());
    fs::create_directories(fs::path(dir_) / "cfg");
    settings::resetStore();
    settings::setModuleFolder(dir_.c_str());
    settings::setTableName("Demo");
  }
  // The error_code overload keeps a failed removal from throwing. The sequencer is reset last,
  // after the settings and folder are gone.
  void TearDown() override {
    settings::resetStore();
    std::error_code ec;
    fs::remove_all(dir_, ec);
    Sequencer::TearDown();
  }
  // Binary mode keeps the newlines as written. The temporary stream closes at the end of the
  // statement, before any load.
  void write(const char* rel, const std::string& text) {
    std::ofstream(fs::path(dir_) / rel, std::ios::binary) << text;
  }
  std::string dir_;
};

// The script's key has first value 2 and the file's has 1. An unforced load is Skipped and keeps
// 2, while a forced load replaces it with 1.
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
  // With no script keys left, an unforced load reads the file again.
  EXPECT_EQ(table::loadSequenceFile(false), table::SequenceFileLoad::Loaded);
}

// Sequence 1 is seeded to show that a load leaves alone a sequence the file has no marker for. A
// table file without the block gives NoBlock even though default.seq exists.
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

TEST_F(SequenceFiles, SaveWritesTheTableFileThatLoadReadsBack) {
  table::animSequences()[0].keys = {{{1.111, 2, 3, 1, 1, 1, 0, 0, 45, 750.4}}};
  table::animSequences()[2].keys = {{{-4, 5, 6, 2, 2, 2, 10, 0, 0, 100}}};
  ASSERT_TRUE(table::saveSequenceFile());
  // Pending saves are flushed before the file is opened, so the comparison sees what was written.
  settings::flushPendingSaves();
  std::ifstream in(fs::path(dir_) / "cfg" / "Demo.seq", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, table::formatSequences(table::animSequences()));
  // After the reset, the values checked next can only come from the file. They come back rounded:
  // 1.111 to 1.11, and 750.4 to 750 ms.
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

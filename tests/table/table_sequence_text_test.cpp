// The animation sequences' text form: key lines, the block between its markers, the saved text.
#include <gtest/gtest.h>

#include <string>

#include "table/table_sequence.h"

namespace {

using table::AnimKey;
using table::AnimSequence;

const std::string kBegin = std::string(table::kAnimBeginMarker) + "\n";
const std::string kSeq = std::string(table::kAnimSeqMarker) + "\n";
const std::string kEnd = std::string(table::kAnimEndMarker) + "\n";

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
  bool ok;
  double first, last;
};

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
    double v[10] = {};
    EXPECT_EQ(table::parseKeyLine(c.line, v), c.ok) << c.line;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v[0], c.first) << c.line;
      EXPECT_DOUBLE_EQ(v[9], c.last) << c.line;
    }
  }
  // A number too long for a double is refused, not taken as infinity.
  double v[10];
  EXPECT_FALSE(table::parseKeyLine("'!\t" + std::string(400, '9') + "\t2\t3\t1\t1\t1\t0\t0\t0\t5", v));
}

// --- blocks ---

TEST(SequenceText, ReadsTheBlockBetweenItsMarkersAndReportsBadLines) {
  const std::string text = "Option Explicit\r\n" + kBegin +
                           "'!\t9\t9\t9\t1\t1\t1\t0\t0\t0\t100\n"  // line 3: before any sequence
                           + kSeq + "'!\t1\t0\t0\t1\t1\t1\t0\t0\t0\t100\r\n" +
                           "'!\t1\t0\t0\t1\t1\t1\t0\t0\t100\n"  // line 6: nine numbers
                           + "' a comment\n" + kSeq + kSeq + "'!\t3\t0\t0\t1\t1\t1\t0\t0\t0\t300\n" +
                           kSeq + "'!\t4\t0\t0\t1\t1\t1\t0\t0\t0\t400\n"  // a fourth: ignored
                           + kEnd + "'!\t5\t0\t0\t1\t1\t1\t0\t0\t0\t500\n";  // after the end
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

TEST(SequenceText, SavedTextReadsBackRoundedToTwoDecimalsAndWholeMilliseconds) {
  AnimSequence seqs[3];
  seqs[0].keys.push_back({{1.234, -5.678, 0.004, 1.5, 2, 0.333, 10.126, -20, 359.999, 1234.6}});
  seqs[0].keys.push_back({{1e20, -0.004, 0, 1, 1, 1, 0, 0, 0, 0.4}});
  seqs[2].keys.push_back({{0, 0, 0, 1, 1, 1, 0, 0, 90, 250}});
  const std::string text = table::formatSequences(seqs);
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
  EXPECT_NEAR(back[0].keys[1].v[0], 1e20, 1e6);
  EXPECT_EQ(back[0].keys[1].v[1], 0);  // "-0.00" reads as zero
  EXPECT_EQ(back[0].keys[1].v[9], 0);
}

}  // namespace

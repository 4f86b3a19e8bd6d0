// The sequencer's playback: poses interpolated between keys, and sequences played in time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "table/table_sequence.h"

namespace {

using table::AnimKey;

// --- interpolation ---

struct PoseCase {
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

TEST(SequenceInterpolation, StaysFiniteWhereTheFormulasBreak) {
  // Straight up about y: the sine of the middle angle rounds past 1.
  const double up[9] = {0, 0, 0, 1, 1, 1, 0, 90, 0};
  // A full turn is (nearly) the opposite quaternion of no turn: hardly an angle between them.
  const double none[9] = {0, 0, 0, 1, 1, 1, 0, 0, 0};
  double out[9];
  table::interpolatePose(up, up, 0.5, out);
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
  void SetUp() override { table::resetSequencer(); }
  void TearDown() override { table::resetSequencer(); }
  // One frame at time ms with the camera's placement `placement`.
  std::vector<double> frame(double ms) {
    double T[9];
    std::copy(std::begin(placement), std::end(placement), T);
    table::animateTableTransform(T, ms);
    return std::vector<double>(T, T + 9);
  }
  static void expectPose(const std::vector<double>& got, const double* want, const char* what) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " [" << i << "]";
  }
  double placement[9] = {0, 0, 0, 1, 1, 1, 0, 0, 0};
};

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

}  // namespace

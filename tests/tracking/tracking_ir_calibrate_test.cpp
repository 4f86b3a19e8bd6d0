// The stereo calibration of the camera pair from board frames of the simulated scene: the board's
// four points a frame give both lenses one radial term, the board read either way round calibrates
// with the reading that fits, refused input leaves the record as it was, and a result published
// into the process-wide record leaves the tracker manager's transform W alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ir_scene.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_ir_calibrate.h"

using namespace tracking;

namespace {

constexpr int kFrames = 20;

// Both cameras' pixels of p1 .. p4 in each of n board frames, and the board's own points.
struct BoardFrames {
  std::vector<double> i0, i1;
  double board[12];
};
BoardFrames boardFrames(const irscene::Scene& s, int n) {
  BoardFrames f;
  for (const irscene::Pose& pose : irscene::calibrationBoardPoses(s, n)) {
    irscene::Vec3 leds[4];
    irscene::boardLedsInScene(s, pose, leds);
    for (const irscene::Vec3& p : leds) {
      double u, v;
      irscene::projectScenePoint(s.cam[0], p, u, v);
      f.i0.insert(f.i0.end(), {u, v});
      irscene::projectScenePoint(s.cam[1], p, u, v);
      f.i1.insert(f.i1.end(), {u, v});
    }
  }
  for (int k = 0; k < 4; ++k) {
    f.board[k * 3] = s.boardLeds[k].x;
    f.board[k * 3 + 1] = s.boardLeds[k].y;
    f.board[k * 3 + 2] = s.boardLeds[k].z;
  }
  return f;
}

// The same frames with the board read the other way round: p4, p3, p2, p1.
std::vector<double> turned(const std::vector<double>& points) {
  std::vector<double> out(points.size());
  for (size_t f = 0; f < points.size() / 8; ++f)
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 2; ++j) out[(f * 4 + k) * 2 + j] = points[(f * 4 + 3 - k) * 2 + j];
  return out;
}

class IrCalibrate : public ::testing::Test {
 protected:
  void SetUp() override {
    pendingIntrinsics() = {};
    stereoCalibration() = StereoCalibration{};
  }
  void TearDown() override {
    pendingIntrinsics() = {};
    stereoCalibration() = StereoCalibration{};
  }
};

TEST_F(IrCalibrate, GridBoardPointsRunRowsOuterWithinTheirBounds) {
  double out[18];
  ASSERT_TRUE(gridBoardPoints(3, 2, out, 18));
  // Row 1, column 2.
  EXPECT_EQ(out[(1 * 3 + 2) * 3], 2);
  EXPECT_EQ(out[(1 * 3 + 2) * 3 + 1], 1);
  EXPECT_EQ(out[(1 * 3 + 2) * 3 + 2], 0);
  struct Case {
    int cols, rows;
    int64_t capacity;
  } refused[] = {{0, 2, 18}, {3, -1, 18}, {1025, 1, 1 << 20}, {33, 32, 1 << 20}, {3, 2, 17}};
  for (const Case& c : refused) {
    std::vector<double> buffer(static_cast<size_t>(c.capacity > 64 ? 64 : c.capacity), 7.0);
    EXPECT_FALSE(gridBoardPoints(c.cols, c.rows, buffer.data(), c.capacity)) << c.cols << " x " << c.rows;
    for (double v : buffer) ASSERT_EQ(v, 7.0) << c.cols << " x " << c.rows << ": written";
  }
}

TEST_F(IrCalibrate, BoardFramesShareOneRadialTermAndTheBetterReadingWins) {
  const irscene::Scene s = irscene::defaultScene();
  const BoardFrames f = boardFrames(s, kFrames);
  StereoCalibration asRead{};
  asRead.W[3] = 7;
  asRead.wValid = 1;
  ASSERT_TRUE(StereoCalibrate(f.i0.data(), f.i1.data(), kFrames, f.board, 4, asRead));
  // Four points a frame: one radial term for both lenses, every other term 0.
  EXPECT_NE(asRead.D0[0], 0);
  EXPECT_EQ(asRead.D0[0], asRead.D1[0]);
  for (int k = 1; k < 8; ++k) {
    EXPECT_EQ(asRead.D0[k], 0) << k;
    EXPECT_EQ(asRead.D1[k], 0) << k;
  }
  EXPECT_GT(asRead.quality, 0);
  EXPECT_LT(asRead.quality, 1);
  EXPECT_EQ(asRead.stackedVertically, 1);  // the cameras lie on their side
  EXPECT_EQ(asRead.W[3], 7);
  EXPECT_EQ(asRead.wValid, 1);

  // Read the other way round, the board fits worse; both readings are tried and the better kept.
  const std::vector<double> t0 = turned(f.i0), t1 = turned(f.i1);
  StereoCalibration wrongWay{};
  ASSERT_TRUE(StereoCalibrate(t0.data(), t1.data(), kFrames, f.board, 4, wrongWay));
  EXPECT_GT(wrongWay.quality, asRead.quality);
  StereoCalibration chosen{};
  ASSERT_TRUE(calibrateBoardFrames(t0.data(), t1.data(), kFrames, f.board, chosen));
  EXPECT_EQ(chosen.quality, asRead.quality);
  EXPECT_EQ(std::memcmp(chosen.Q, asRead.Q, sizeof chosen.Q), 0);
}

TEST_F(IrCalibrate, RefusedInputLeavesTheRecordAsItWas) {
  const irscene::Scene s = irscene::defaultScene();
  BoardFrames f = boardFrames(s, kFrames);
  StereoCalibration record{};
  record.M0[0] = 1234;
  record.quality = 0.5;
  const StereoCalibration before = record;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double badMatrix[9] = {nan, 0, 508, 0, 1000, 380, 0, 0, 1}, zeros[8] = {};
  // Frames whose four dots coincide (the last frame's only, or every frame's).
  std::vector<double> lastCoincides = f.i0, allCoincide(f.i0.size(), 200.0);
  for (size_t i = lastCoincides.size() - 8; i < lastCoincides.size(); ++i) lastCoincides[i] = 300.5;
  struct Case {
    const char* name;
    const double* i0;
    int frames, points;
    const double* board;
    bool readyIntrinsics;
  } cases[] = {
      {"no points", nullptr, kFrames, 4, f.board, false},
      {"no board", f.i0.data(), kFrames, 4, nullptr, false},
      {"three points", f.i0.data(), kFrames, 3, f.board, false},
      {"no frames", f.i0.data(), 0, 4, f.board, false},
      {"too many frames", f.i0.data(), kMaxCalibrationFrames + 1, 4, f.board, false},
      {"too many points", f.i0.data(), 1, kMaxPointsPerFrame + 1, f.board, false},
      {"ready intrinsics not finite", f.i0.data(), kFrames, 4, f.board, true},
      {"a frame's dots coincide", lastCoincides.data(), kFrames, 4, f.board, false},
      {"every frame's dots coincide", allCoincide.data(), kFrames, 4, f.board, false},
  };
  for (const Case& c : cases) {
    pendingIntrinsics() = {};
    if (c.readyIntrinsics) {
      pendingIntrinsics().M0 = pendingIntrinsics().M1 = badMatrix;
      pendingIntrinsics().D0 = pendingIntrinsics().D1 = zeros;
    }
    EXPECT_FALSE(StereoCalibrate(c.i0, f.i1.data(), c.frames, c.board, c.points, record)) << c.name;
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << c.name;
  }
  pendingIntrinsics() = {};
  f.board[4] = nan;
  EXPECT_FALSE(StereoCalibrate(f.i0.data(), f.i1.data(), kFrames, f.board, 4, record));
  EXPECT_FALSE(calibrateBoardFrames(f.i0.data(), f.i1.data(), kFrames, f.board, record));
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

TEST_F(IrCalibrate, PublishingLeavesTheTrackerManagersTransform) {
  stereoCalibration().W[0] = 5;
  stereoCalibration().wValid = 1;
  StereoCalibration result{};
  result.M0[0] = 3;
  result.Q[15] = 2;
  result.W[0] = 9;
  result.stackedVertically = 1;
  result.quality = 0.4;
  result.descriptors[279] = 0xAB;
  publishStereoCalibration(result);
  StereoCalibration now = stereoCalibrationSnapshot();
  EXPECT_EQ(now.M0[0], 3);
  EXPECT_EQ(now.Q[15], 2);
  EXPECT_EQ(now.stackedVertically, 1);
  EXPECT_EQ(now.quality, 0.4);
  EXPECT_EQ(now.descriptors[279], 0xAB);
  EXPECT_EQ(now.W[0], 5);
  EXPECT_EQ(now.wValid, 1);
  EXPECT_EQ(now.triangulationUsed, 0);
  markTriangulationUsed();
  EXPECT_EQ(stereoCalibrationSnapshot().triangulationUsed, 1);
}

}  // namespace

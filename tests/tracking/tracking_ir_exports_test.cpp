// The calibration exports take a plug-in's image points: a grid seen by both cameras calibrates
// the pair; counts out of bounds, non-finite points and degenerate data leave the calibration as
// it was and throw nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ir_scene.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_ir_calibrate.h"
#include "zax_plugin.h"

namespace {

constexpr int kCols = 5, kRows = 4, kFrames = 12;
constexpr double kSpacing = 30;  // mm between grid points: the exports' unit

// A cols x rows grid of IR points (rows outer) held in front of the cameras in varied poses.
struct GridData {
  std::vector<double> p0, p1;
};
GridData gridData(const irscene::Scene& s) {
  GridData d;
  for (int f = 0; f < kFrames; ++f) {
    const irscene::Pose pose = irscene::boardPoseAt(
        s, {s.headCentre.x + 40.0 * (f % 3 - 1), s.headCentre.y + 30.0 * (f % 2), s.headCentre.z - 100 + 20.0 * f},
        (f % 2 ? 1 : -1) * (0.2 + 0.03 * f), (f % 4 < 2 ? 1 : -1) * (0.25 + 0.02 * f), 0.05 * (f % 3 - 1));
    for (int i = 0; i < kRows; ++i)
      for (int j = 0; j < kCols; ++j) {
        // Grid point (j, i) in the board's x (p1 -> p2) and y axes.
        const irscene::Vec3 p = irscene::apply(pose, {(j - 2) * kSpacing + 89, (i - 1.5) * kSpacing + 61, 0});
        double u, v;
        irscene::projectScenePoint(s.cam[0], p, u, v);
        d.p0.insert(d.p0.end(), {u, v});
        irscene::projectScenePoint(s.cam[1], p, u, v);
        d.p1.insert(d.p1.end(), {u, v});
      }
  }
  return d;
}

class CalibrateExports : public ::testing::Test {
 protected:
  void SetUp() override {
    tracking::stereoCalibration() = tracking::StereoCalibration{};
    tracking::pendingIntrinsics() = {};
  }
  void TearDown() override {
    tracking::stereoCalibration() = tracking::StereoCalibration{};
    tracking::pendingIntrinsics() = {};
  }
};

TEST_F(CalibrateExports, GridOfThePluginCalibratesThePairInGridUnits) {
  const irscene::Scene s = irscene::defaultScene();
  const GridData d = gridData(s);
  tracking::stereoCalibration().W[3] = 7;  // W is kept
  ASSERT_EQ(ZAX_calibrate(d.p0.data(), d.p1.data(), kCols, kRows, kFrames), 1);
  const tracking::StereoCalibration& r = tracking::stereoCalibration();
  EXPECT_NEAR(1 / std::abs(r.Q[14]), 300 / kSpacing, 0.01 * 300 / kSpacing);
  EXPECT_NEAR(r.M0[0], s.cam[0].fx, 0.01 * s.cam[0].fx);
  EXPECT_LT(r.quality, 0.05);
  EXPECT_EQ(r.W[3], 7);

  // The same grids as a separate intrinsic data set, then four board points per frame.
  EXPECT_EQ(ZAX_calibrateCams(d.p0.data(), d.p1.data(), kCols, kRows, kFrames), kFrames);
  std::vector<double> b0, b1;
  const int corners[4] = {0, kCols - 1, (kRows - 1) * kCols, kRows * kCols - 1};
  for (int f = 0; f < kFrames; ++f)
    for (int c : corners) {
      const size_t k = (static_cast<size_t>(f) * kCols * kRows + c) * 2;
      b0.insert(b0.end(), {d.p0[k], d.p0[k + 1]});
      b1.insert(b1.end(), {d.p1[k], d.p1[k + 1]});
    }
  const double board[12] = {0, 0, 0, kCols - 1.0, 0, 0, 0, kRows - 1.0, 0, kCols - 1.0, kRows - 1.0, 0};
  tracking::stereoCalibration() = tracking::StereoCalibration{};
  ASSERT_TRUE(tracking::StereoCalibrate(b0.data(), b1.data(), kFrames, board, 4));
  EXPECT_NEAR(1 / std::abs(r.Q[14]), 300 / kSpacing, 0.01 * 300 / kSpacing);
  EXPECT_NEAR(r.M0[0], s.cam[0].fx, 0.01 * s.cam[0].fx);
}

TEST_F(CalibrateExports, ReadyIntrinsicsAreTakenAsGiven) {
  const irscene::Scene s = irscene::defaultScene();
  const GridData d = gridData(s);
  double M0[9], D0[8], M1[9], D1[8];
  s.cam[0].matrix(M0);
  s.cam[0].distortion(D0);
  s.cam[1].matrix(M1);
  s.cam[1].distortion(D1);
  EXPECT_EQ(ZAX_set_CamsParams(M0, D0, M1, D1), D1);
  ASSERT_EQ(ZAX_calibrate(d.p0.data(), d.p1.data(), kCols, kRows, kFrames), 1);
  EXPECT_EQ(std::memcmp(tracking::stereoCalibration().M1, M1, sizeof M1), 0);
  EXPECT_EQ(std::memcmp(tracking::stereoCalibration().D0, D0, sizeof D0), 0);
}

TEST_F(CalibrateExports, BadInputLeavesTheCalibrationAsItWas) {
  const irscene::Scene s = irscene::defaultScene();
  GridData d = gridData(s);
  tracking::StereoCalibration& r = tracking::stereoCalibration();
  r.quality = 0.5;
  r.M0[0] = 1234;
  const tracking::StereoCalibration before = r;
  struct Case {
    const char* name;
    int cols, rows, frames;
  } cases[] = {
      {"one column", 1, 4, kFrames},          {"three points", 3, 1, kFrames},
      {"no frames", kCols, kRows, 0},         {"negative rows", kCols, -kRows, kFrames},
      {"product wraps", 65536, 65537, 1},     {"too many frames", kCols, kRows, 2000000},
      {"too many points", 1024, 1024, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZAX_calibrate(d.p0.data(), d.p1.data(), c.cols, c.rows, c.frames), 0) << c.name;
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << c.name;
  }
  EXPECT_EQ(ZAX_calibrate(nullptr, d.p1.data(), kCols, kRows, kFrames), 0);
  // Non-finite points.
  d.p1[7] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(ZAX_calibrate(d.p0.data(), d.p1.data(), kCols, kRows, kFrames), 0);
  // Degenerate: every point in one place (OpenCV refuses it).
  std::vector<double> same(d.p0.size(), 100.0);
  EXPECT_EQ(ZAX_calibrate(same.data(), same.data(), kCols, kRows, kFrames), 0);
  // A separate data set whose counts are out of bounds: the next calibration refuses it.
  d = gridData(s);
  ZAX_calibrateCams(d.p0.data(), d.p1.data(), 65536, 65537, 3);
  EXPECT_EQ(ZAX_calibrate(d.p0.data(), d.p1.data(), kCols, kRows, kFrames), 0);
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

}  // namespace

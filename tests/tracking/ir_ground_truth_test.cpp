// The IR tracker against the simulated scene: calibration from twenty board frames, triangulation
// across the tracking volume, and the three-point transform from camera dots.
#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "camera/camera_three_point.h"
#include "settings/settings_host.h"
#include "ir_ground_truth.h"
#include "settings/settings_store.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_ir_head.h"
#include "tracking/tracking_ir_triangulate.h"

namespace {

using irscene::Vec3;

// Ready intrinsics (as a plug-in hands them with ZAX_set_CamsParams) and the board alone (what the
// guided calibration does: each camera calibrated on four points per frame).
struct CalibrationCase {
  const char* name;
  bool ready;
  double maxQuality;
  double turnDegrees = 0;  // the board turned in the picture
};

TEST(IrGroundTruth, TwentyBoardFramesRecoverTheBaseline) {
  const irscene::Scene s = irscene::defaultScene();
  // Turned a quarter, the board's dots lie across the picture's long side, nearer its edges.
  const CalibrationCase cases[] = {{"ready intrinsics", true, 1.0},  {"board only", false, 1.0},
                                   {"turned 90", false, 1.5, 90},    {"upside down", false, 1.0, 180},
                                   {"turned 45, ready", true, 1.0, 45}};
  for (const CalibrationCase& k : cases) {
    const irtruth::Calibrated c = irtruth::calibrate(s, 0.2, 11, k.ready, k.turnDegrees * 3.14159265358979 / 180);
    ASSERT_TRUE(c.ok) << k.name;
    EXPECT_EQ(c.framesCaptured, 20) << k.name;
    const double baseline = 1 / std::abs(c.record.Q[14]);
    EXPECT_NEAR(baseline, irtruth::trueBaseline(s), 0.01 * irtruth::trueBaseline(s)) << k.name;
    EXPECT_GT(c.record.quality, 0) << k.name;
    EXPECT_LT(c.record.quality, k.maxQuality) << k.name;
    // The cameras lie on their side: the baseline runs along picture y.
    EXPECT_EQ(c.record.stackedVertically, 1) << k.name;
  }
}

// The undistortion and reprojection give OpenCV's own results for the calibrated pair.
TEST(IrGroundTruth, TriangulationAgreesWithOpenCv) {
  const irscene::Scene s = irscene::defaultScene();
  const irtruth::Calibrated c = irtruth::calibrate(s, 0.2, 3, false);
  ASSERT_TRUE(c.ok);
  const tracking::StereoCalibration& r = c.record;
  cv::Mat M0(3, 3, CV_64F, const_cast<double*>(r.M0)), D0(8, 1, CV_64F, const_cast<double*>(r.D0));
  cv::Mat R0(3, 3, CV_64F, const_cast<double*>(r.R0)), P0(3, 4, CV_64F, const_cast<double*>(r.P0));
  cv::Mat M1(3, 3, CV_64F, const_cast<double*>(r.M1)), D1(8, 1, CV_64F, const_cast<double*>(r.D1));
  cv::Mat R1(3, 3, CV_64F, const_cast<double*>(r.R1)), P1(3, 4, CV_64F, const_cast<double*>(r.P1));
  cv::Mat Q(4, 4, CV_64F, const_cast<double*>(r.Q));
  for (int i = 0; i < 27; ++i) {
    const Vec3 h = irtruth::volumePoint(s, i, 3);
    irscene::Observer o({});
    const tracking::IrInput ir = irtruth::observe(s, o, &h, 1);
    std::vector<cv::Point2d> a{{ir.points1[0], ir.points1[1]}}, b{{ir.points2[0], ir.points2[1]}}, ua, ub;
    cv::undistortPoints(a, ua, M0, D0, R0, P0);
    cv::undistortPoints(b, ub, M1, D1, R1, P1);
    std::vector<cv::Point3d> in{{ua[0].x, ua[0].y, ua[0].y - ub[0].y}}, out;  // stacked pair
    cv::perspectiveTransform(in, out, Q);
    tracking::Vec3 p;
    double error;
    ASSERT_TRUE(tracking::Triangulate(r, ir.points1[0], ir.points1[1], ir.points2[0], ir.points2[1], p, error));
    EXPECT_NEAR(p.x, out[0].x, 1e-6);
    EXPECT_NEAR(p.y, out[0].y, 1e-6);
    EXPECT_NEAR(p.z, out[0].z, 1e-6);
    EXPECT_NEAR(error, std::abs(ua[0].x - ub[0].x), 1e-9);
  }
}

double headRmsMm(const irscene::Scene& s, const tracking::StereoCalibration& r, double noise) {
  double sum = 0;
  bool all = true;
  irtruth::overVolume(s, noise, 5, [&](const Vec3& h, const tracking::IrInput& ir) {
    tracking::Vec3 p;
    double error;
    all &= tracking::Triangulate(r, ir.points1[0], ir.points1[1], ir.points2[0], ir.points2[1], p, error);
    const tracking::Vec3 t = irtruth::rectifiedCameraPoint(s, r, h);
    sum += std::pow(p.x - t.x, 2) + std::pow(p.y - t.y, 2) + std::pow(p.z - t.z, 2);
  });
  return all ? std::sqrt(sum / 125) : 1e9;
}

// World positions after a three-point transform onto the scene's own millimetres (exact mark dots).
double worldRmsMm(const irscene::Scene& s, const tracking::StereoCalibration& r) {
  double M[3][3], T[3][3];
  for (int k = 0; k < 3; ++k) {
    double d[4];
    irscene::projectScenePoint(s.cam[0], s.marks[k], d[0], d[1]);
    irscene::projectScenePoint(s.cam[1], s.marks[k], d[2], d[3]);
    tracking::Vec3 p;
    double e;
    if (!tracking::Triangulate(r, d[0], d[1], d[2], d[3], p, e)) return 1e9;
    M[k][0] = p.x, M[k][1] = p.y, M[k][2] = p.z;
    T[k][0] = s.marks[k].x, T[k][1] = s.marks[k].y, T[k][2] = s.marks[k].z;
  }
  tracking::CameraToWorld w;
  w.valid = camera::solveThreePoints(M, T, 0, w.m);
  if (!w.valid) return 1e9;
  double sum = 0;
  irtruth::overVolume(s, 0, 5, [&](const Vec3& h, const tracking::IrInput& ir) {
    tracking::Vec3 p;
    double e;
    tracking::Triangulate(r, ir.points1[0], ir.points1[1], ir.points2[0], ir.points2[1], p, e);
    const tracking::Vec3 q = tracking::applyCameraToWorld(w, p);
    sum += std::pow(q.x - h.x, 2) + std::pow(q.y - h.y, 2) + std::pow(q.z - h.z, 2);
  });
  return std::sqrt(sum / 125);
}

// The board alone: four points a frame leave the tangential terms and k3 undetermined; free, they
// bent the space by 14 cm RMS at 0.2 px noise.
TEST(IrGroundTruth, BoardOnlyCalibrationKeepsTheSpaceStraight) {
  const irscene::Scene s = irscene::defaultScene();
  const irtruth::Calibrated c = irtruth::calibrate(s, 0.2, 11, false);
  ASSERT_TRUE(c.ok);
  EXPECT_LT(worldRmsMm(s, c.record), 25);
  EXPECT_EQ(c.record.D0[2], 0);
  EXPECT_EQ(c.record.D0[4], 0);
}

// The board alone is shown in the middle of the picture; the top of the tracking volume nearest
// the screen is seen at the picture's edge. A lens term fitted from the middle bent the two
// cameras' edges apart, and the head location refused a sixth of the volume there (the noise
// draws below were the worst of eight).
TEST(IrGroundTruth, BoardOnlyCalibrationTracksTheVolumeUpToThePicturesEdge) {
  struct Case {
    const char* name;
    double k1Scale;
    uint32_t seed;
  } cases[] = {{"the scene's lenses", 1, 1}, {"k1 2.5 times", 2.5, 5}};
  for (const Case& k : cases) {
    irscene::Scene s = irscene::defaultScene();
    s.cam[0].k1 *= k.k1Scale;
    s.cam[1].k1 *= k.k1Scale;
    const irtruth::Calibrated c = irtruth::calibrate(s, 0.2, k.seed, false);
    ASSERT_TRUE(c.ok) << k.name;
    int accepted = 0;
    irtruth::overVolume(s, 0.2, 5, [&](const Vec3&, const tracking::IrInput& ir) {
      tracking::Vec3 p;
      double e;
      accepted += tracking::Triangulate(c.record, ir.points1[0], ir.points1[1], ir.points2[0], ir.points2[1], p, e) &&
                  e <= 5 * c.record.quality;
    });
    EXPECT_GE(accepted, 119) << k.name << ": of 125";
  }
}

TEST(IrGroundTruth, HeadPositionsAcrossTheVolumeWithinTwoMillimetresRms) {
  const irscene::Scene s = irscene::defaultScene();
  const irtruth::Calibrated c = irtruth::calibrate(s, 0.2, 11, true);
  ASSERT_TRUE(c.ok);
  // The head's dots as a Wiimote delivers them: integer pixels.
  EXPECT_LT(headRmsMm(s, c.record, 0), 2.0);
}

// The display marks held up to the cameras give W, which maps them onto their targets.
TEST(IrGroundTruth, ThreePointTransformFromCameraDotsMapsTheMarksOntoTheirTargets) {
  settings::resetStore();
  tracking::resetTrackerManager();
  tracking::calibrationBoard() = tracking::defaultCalibrationBoard();
  // A portrait 16:9 screen, as the scene's.
  settings::HostSettings hs;
  hs.Width = hs.effectiveWidth = 1080;
  hs.Height = hs.effectiveHeight = 1920;
  settings::setHostSettings(hs);
  irscene::Scene s = irscene::defaultScene();
  const camera::ThreePointGeometry g = camera::currentThreePointGeometry();
  double T[3][3];
  camera::threePointTargets(g, T);
  ASSERT_EQ(camera::threePointGlassAngle(g), 0);
  // Marks where the targets are, at the scene's screen scale.
  const double mmPerUnit = (s.marks[1].x - s.marks[0].x) / (T[1][0] - T[0][0]);
  const Vec3 centre = s.marks[2];
  for (int k = 0; k < 3; ++k)
    s.marks[k] = {centre.x + (T[k][0] - T[2][0]) * mmPerUnit, centre.y + (T[k][1] - T[2][1]) * mmPerUnit,
                  centre.z + (T[k][2] - T[2][2]) * mmPerUnit};
  const irtruth::Calibrated c = irtruth::calibrate(s, 0.2, 11, true);
  ASSERT_TRUE(c.ok);
  tracking::publishStereoCalibration(c.record);
  // The dots of the marks as the pinhole model places them: this checks the transform's maths;
  // a Wiimote's integer pixels add about a pixel's worth of depth error at this range (docs).
  tracking::CalibrationBoard& b = tracking::calibrationBoard();
  for (int k = 0; k < 3; ++k) {
    double* d = b.cameraDots[k];
    ASSERT_TRUE(irscene::projectScenePoint(s.cam[0], s.marks[k], d[0], d[1]));
    ASSERT_TRUE(irscene::projectScenePoint(s.cam[1], s.marks[k], d[2], d[3]));
  }
  ASSERT_TRUE(camera::SolveFromCameraDots(true));
  const tracking::CameraToWorld w = tracking::cameraToWorld();
  ASSERT_TRUE(w.valid);
  for (int k = 0; k < 3; ++k) {
    double m[3];
    ASSERT_TRUE(tracking::triangulateDots(b.cameraDots[k], m));
    const tracking::Vec3 p = tracking::applyCameraToWorld(w, {m[0], m[1], m[2]});
    EXPECT_NEAR(p.x, T[k][0], 0.5) << k;
    EXPECT_NEAR(p.y, T[k][1], 0.5) << k;
    EXPECT_NEAR(p.z, T[k][2], 0.5) << k;
  }
  // A head above the screen is above it in the world too.
  irscene::Observer exact({});
  const tracking::IrInput ir = irtruth::observe(s, exact, &s.headCentre, 1);
  const double dots[4] = {ir.points1[0], ir.points1[1], ir.points2[0], ir.points2[1]};
  double m[3];
  ASSERT_TRUE(tracking::triangulateDots(dots, m));
  const tracking::Vec3 head = tracking::applyCameraToWorld(w, {m[0], m[1], m[2]});
  EXPECT_NEAR(head.y, T[2][1] + (s.headCentre.y - centre.y) / mmPerUnit, 0.02 * s.headCentre.y / mmPerUnit);
  EXPECT_GT(head.y, 5);
  tracking::publishStereoCalibration(tracking::StereoCalibration{});
  settings::setHostSettings(settings::HostSettings{});
}

}  // namespace

// The three-point display setup: the marks' world positions, the solve of W, the two solvers over
// the stored captures, "Set Point" and the checkerboard measurement.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "camera/camera_geometry.h"
#include "camera/camera_three_point.h"
#include "settings/settings_host.h"
#include "hud/hud_menu_items.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_overlay.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "tracking/tracking_calibration_files.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_ir_calibrate.h"
#include "tracking/tracking_manager.h"
#include "support/temp_folder.h"

extern "C" {
// Entry points with C linkage, called directly by the checkerboard test: showCheckerboard is
// expected to return the mode it sets, and the points getter to return the address of the HUD
// checkerboard's metres array.
int ZAX_showCheckerboard(int mode);
double* ZAX_get_checerboard_points();
}

namespace fs = std::filesystem;

namespace {

// Used to build a measurement the solver must refuse without touching W.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// W . (p, 1).
void apply(const double W[16], const double p[3], double out[3]) {
  // W is read row-major with the translation in column 3, and its fourth row is ignored. For
  // example, applying the fixture's sentinel to (0, 0, 0) gives (11, 22, 33).
  for (int r = 0; r < 3; ++r) out[r] = W[r * 4] * p[0] + W[r * 4 + 1] * p[1] + W[r * 4 + 2] * p[2] + W[r * 4 + 3];
}

// Compares the three components one by one and tags each failure with the label and the index.
void expectNear3(const double a[3], const double b[3], double tol, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " [" << i << "]";
}

// A 1920 x 1080 screen, a 500 x 1000 flat table, 42 inches, Shift-Y 1, glass 0.5 / 2.5 inches.
camera::ThreePointGeometry wideScreen() {
  // effW and effH are set equal to width and height here. The portrait case below changes only
  // width and height.
  camera::ThreePointGeometry g;
  g.effW = g.width = 1920;
  g.effH = g.height = 1080;
  g.L = 1000;
  g.W0 = 500;
  g.tvSize = 42;
  g.shiftY = 1;
  g.frontGlass = 0.5;
  g.rearGlass = 2.5;
  return g;
}

// The first two marks are the bottom pair, differing only in the sign of X. The third is the
// centre. All three share the depth D.
TEST(ThreePointTargets, MarksSitFifteenUnitsInsideTheScreenAtTheLedHeight) {
  double T[3][3];
  camera::threePointTargets(wideScreen(), T);
  // k = min(1080 / 1000, 1920 / 500) = 1.08; X = (540 - 15) / k; Y = (960 - 15) / k;
  // Hs = 20.590972 inches; D = 1000 / Hs x (1 + 0.5).
  const double X = 486.111111, Y = 875.0, D = 72.847459;
  const double expected[3][3] = {{-X, D, Y}, {X, D, Y}, {0, D, 0}};
  for (int i = 0; i < 3; ++i) expectNear3(T[i], expected[i], 1e-5, "target");
  // Long side G = 42 x (16/9) / sqrt((16/9)^2 + 1) = 36.606173; atan2(2.5 - 0.5, G).
  EXPECT_NEAR(camera::threePointGlassAngle(wideScreen()), 0.0545813, 1e-7);
  // A portrait registry screen gives the same long side.
  camera::ThreePointGeometry portrait = wideScreen();
  // effW and effH stay landscape, so only the orientation of width and height changes.
  portrait.width = 1080;
  portrait.height = 1920;
  EXPECT_NEAR(camera::threePointGlassAngle(portrait), 0.0545813, 1e-7);
}

// The targets placed in a camera space by a rotation, a scale and a translation.
void measured(const double T[3][3], double M[3][3]) {
  const double a = 0.7, b = -0.4;  // about z, then about x
  const double Rz[3][3] = {{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}};
  const double Rx[3][3] = {{1, 0, 0}, {0, std::cos(b), -std::sin(b)}, {0, std::sin(b), std::cos(b)}};
  const double t[3] = {120, -35, 900}, s = 0.37;
  // Each M[i] = t + s · Rx · Rz · T[i], a similarity. The solve has to undo both the rotation and
  // the 0.37 scale.
  for (int i = 0; i < 3; ++i) {
    double z[3];
    for (int r = 0; r < 3; ++r) z[r] = Rz[r][0] * T[i][0] + Rz[r][1] * T[i][1] + Rz[r][2] * T[i][2];
    for (int r = 0; r < 3; ++r) M[i][r] = t[r] + s * (Rx[r][0] * z[0] + Rx[r][1] * z[1] + Rx[r][2] * z[2]);
  }
}

TEST(ThreePointSolve, MapsFirstPointToItsMarkAndTheBottomEdgeOntoTheXAxis) {
  double T[3][3];
  camera::threePointTargets(wideScreen(), T);
  double M[3][3];
  measured(T, M);
  const double X = T[1][0], Y = T[0][2], D = T[0][1];
  // Angle 0 leaves the centre at T[2]. At 0.3 it moves 875 · sin 0.3 ≈ 258.6 in depth and 875 · (1
  // − cos 0.3) ≈ 39.1 in height.
  for (double angle : {0.0, 0.3}) {
    SCOPED_TRACE(angle);
    double W[16];
    ASSERT_TRUE(camera::solveThreePoints(M, T, angle, W));
    double w[3];
    apply(W, M[0], w);
    expectNear3(w, T[0], 1e-6, "M1");
    apply(W, M[1], w);
    expectNear3(w, T[1], 1e-6, "M2");
    // The centre turns about the bottom edge by the glass angle.
    const double centre[3] = {0, D + Y * std::sin(angle), Y - Y * std::cos(angle)};
    apply(W, M[2], w);
    expectNear3(w, centre, 1e-6, "M3");
    // The fourth row is exact, not just near: W is stored as a pure affine map, in the layout
    // apply reads.
    EXPECT_EQ(W[12], 0);
    EXPECT_EQ(W[13], 0);
    EXPECT_EQ(W[14], 0);
    EXPECT_EQ(W[15], 1);
  }
  // Distances off the screen plane come out in world units at the bottom edge's scale.
  double W[16];
  ASSERT_TRUE(camera::solveThreePoints(M, T, 0, W));
  double u[3], v[3], n[3];
  // u is the measured bottom edge and n the normal of the measured plane. The bottom marks are 2X
  // apart in world units, so scale is the camera length of one world unit (0.37 here).
  for (int i = 0; i < 3; ++i) u[i] = M[1][i] - M[0][i], v[i] = M[2][i] - M[0][i];
  n[0] = u[1] * v[2] - u[2] * v[1];
  n[1] = u[2] * v[0] - u[0] * v[2];
  n[2] = u[0] * v[1] - u[1] * v[0];
  const double scale = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) / (2 * X);
  const double nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  double off[3], w[3];
  // Steps 10 world units off the first mark along the plane normal. Only the distance in depth is
  // checked, because the normal's sign depends on the order of the cross product.
  for (int i = 0; i < 3; ++i) off[i] = M[0][i] + n[i] / nn * 10 * scale;
  apply(W, off, w);
  EXPECT_NEAR(w[0], T[0][0], 1e-6);
  EXPECT_NEAR(std::fabs(w[1] - D), 10, 1e-6);
  EXPECT_NEAR(w[2], T[0][2], 1e-6);
}

TEST(ThreePointSolve, DegenerateMeasurementsLeaveWAlone) {
  double T[3][3];
  camera::threePointTargets(wideScreen(), T);
  struct Case {
    const char* name;
    double M[3][3];
  };
  const Case cases[] = {
      {"first two coincide", {{1, 2, 3}, {1, 2, 3}, {5, 9, 3}}},
      {"third on the bottom edge", {{0, 0, 0}, {10, 0, 0}, {25, 0, 0}}},
      {"third on the first", {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}}},
      {"all zero", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {"not a number", {{0, 0, 0}, {10, 0, 0}, {0, kNaN, 5}}},
      {"infinite", {{0, 0, 0}, {1e308, 0, 0}, {0, 1e308, 5}}},
  };
  for (const Case& c : cases) {
    double W[16];
    // Filled with 7 so that any partial write before a refusal shows up. Each element is asserted.
    for (double& x : W) x = 7;
    EXPECT_FALSE(camera::solveThreePoints(c.M, T, 0, W)) << c.name;
    for (double x : W) ASSERT_EQ(x, 7) << c.name;
  }
  // A screen without width puts both bottom marks on one point.
  camera::ThreePointGeometry g = wideScreen();
  g.effW = 0;
  // W is only an output buffer here: only the false return is checked.
  double Tz[3][3], W[16] = {};
  camera::threePointTargets(g, Tz);
  const double M[3][3] = {{0, 0, 0}, {10, 0, 0}, {5, 5, 0}};
  EXPECT_FALSE(camera::solveThreePoints(M, Tz, 0, W));
}

// Stored captures against the current settings; files in a folder of the test's own.
class ThreePoint : public ::testing::Test {
 protected:
  // A folder of each test's own, set as the module folder, so every save a test triggers lands
  // there and is removed in TearDown.
  fs::path dir;
  // Identity rotation with translation (11, 22, 33) in column 3. SetUp installs it as a valid W,
  // so wUnchanged can tell whether any solve wrote W.
  const double sentinel[16] = {1, 0, 0, 11, 0, 1, 0, 22, 0, 0, 1, 33, 0, 0, 0, 1};

  // The store is reset and the module folder set before anything can save. The data-file hooks are
  // wired to the tracking loaders and savers, so a solve's save reaches the files the tests open.
  void SetUp() override {
    dir = testsupport::makeTempDir("zax-3p-");
    ASSERT_FALSE(dir.empty());
    settings::resetStore();
    settings::setModuleFolder(dir.string().c_str());
    settings::globalBlock() = settings::defaultGlobalBlock();
    settings::HostSettings hs;
    hs.Width = hs.effectiveWidth = 1920;
    hs.Height = hs.effectiveHeight = 1080;
    settings::setHostSettings(hs);
    camera::setTableDimensions(500, 1000, 0, 0);
    tracking::resetTrackerManager();
    tracking::resetCalibrationFiles();
    tracking::calibrationFileEntries() = {};
    settings::DataFileEntries& files = settings::dataFileEntries();
    files.loadCalibrationBoard = tracking::loadCalibrationBoardFile;
    files.loadStereoCalibration = tracking::loadStereoCalibrationFile;
    files.saveCalibrationBoard = tracking::saveCalibrationBoardIfChanged;
    files.saveStereoCalibration = tracking::saveStereoCalibrationIfChanged;
    tracking::calibrationBoard() = tracking::defaultCalibrationBoard();
    tracking::stereoCalibration() = tracking::StereoCalibration{};
    tracking::setCameraToWorld(sentinel, true);
    // The point counter is cleared, the checkerboard hidden and its HUD corners zeroed. The
    // "before any board was drawn" test depends on those zero corners.
    camera::resetPointCounter();
    hud::showCheckerboard(0);
    std::memset(hud::checkerboard().hud, 0, sizeof hud::checkerboard().hud);
  }
  // Table dimensions and host settings go back to their defaults, so tests outside this fixture
  // are not affected.
  void TearDown() override {
    camera::resetTableDimensions();
    settings::setHostSettings(settings::HostSettings{});
    settings::flushPendingSaves();  // Reality.dat may still be written into the folder
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Needs both the valid flag and a bytewise match with the sentinel.
  bool wUnchanged() const {
    const tracking::CameraToWorld w = tracking::cameraToWorld();
    return w.valid && std::memcmp(w.m, sentinel, sizeof sentinel) == 0;
  }
  // The current W applied to p.
  static void world(const double p[3], double out[3]) { apply(tracking::cameraToWorld().m, p, out); }
  // The targets come from the host settings and table dimensions set in SetUp, the same geometry
  // the solvers read.
  static void targets(double T[3][3]) {
    camera::threePointTargets(camera::currentThreePointGeometry(), T);
  }
  // Copies nine doubles, one capture after another, into the board's rawPoints.
  static void setRaw(const double c[3][3]) {
    std::memcpy(tracking::calibrationBoard().rawPoints, c, sizeof(double) * 9);
  }
};

TEST_F(ThreePoint, RawSolverRunsForItsKindOrWhenForced) {
  const double c[3][3] = {{-100, 0, 500}, {100, 0, 520}, {0, 80, 510}};
  setRaw(c);
  // Not forced: the solver runs only when the board's kind is already the raw kind, and the
  // default board's is not.
  EXPECT_FALSE(camera::SolveFromRawPoints(false)) << "kind 0: not the raw kind";
  EXPECT_TRUE(wUnchanged());
  tracking::calibrationBoard().threePointKind = tracking::kThreePointRaw;
  EXPECT_TRUE(camera::SolveFromRawPoints(false));
  ASSERT_TRUE(tracking::cameraToWorld().valid);
  double T[3][3], w[3];
  targets(T);
  world(c[0], w);
  expectNear3(w, T[0], 1e-6, "first capture");
  world(c[1], w);
  expectNear3(w, T[1], 1e-6, "second capture");

  // Kind and W are reset, so the forced run below has to produce the raw kind itself.
  tracking::calibrationBoard().threePointKind = tracking::kThreePointNone;
  tracking::setCameraToWorld(sentinel, true);
  EXPECT_TRUE(camera::SolveFromRawPoints(true));
  EXPECT_EQ(tracking::calibrationBoard().threePointKind, tracking::kThreePointRaw);
}

TEST_F(ThreePoint, RawSolverIgnoresAllZeroCapturesAndKeepsWOnDegenerateOnes) {
  // The default board's captures are all zero. A forced solve still refuses them and leaves the
  // kind at none.
  EXPECT_FALSE(camera::SolveFromRawPoints(true));
  EXPECT_EQ(tracking::calibrationBoard().threePointKind, tracking::kThreePointNone);
  EXPECT_TRUE(wUnchanged());
  const double tiny[3][3] = {{0.001, 0, 0.001}, {0.001, 0.001, 0}, {0.001, 0.001, 0.001}};  // sum 0.007
  setRaw(tiny);
  // Captures this small are refused like all-zero ones: the kind stays none.
  EXPECT_FALSE(camera::SolveFromRawPoints(true));
  EXPECT_EQ(tracking::calibrationBoard().threePointKind, tracking::kThreePointNone);

  // Each step is (100, 0, 10), so the third capture lies on the line through the first two. W must
  // stay the sentinel and stay finite.
  const double collinear[3][3] = {{0, 0, 500}, {100, 0, 510}, {200, 0, 520}};
  setRaw(collinear);
  EXPECT_FALSE(camera::SolveFromRawPoints(true));
  EXPECT_TRUE(wUnchanged());
  for (double x : tracking::cameraToWorld().m) EXPECT_TRUE(std::isfinite(x));
}

TEST_F(ThreePoint, CapturesWithoutDepthGetAThirdPointInFrontOfTheBottomEdge) {
  // All three captures share depth 600. The solver rewrites them before solving. The first two
  // keep x and y with depth 0. The third becomes the midpoint of the first two's x and y, here (0,
  // 20), at depth −1000, and its own (0, 90) is dropped.
  const double flat[3][3] = {{-100, 10, 600}, {100, 30, 600}, {0, 90, 600}};
  setRaw(flat);
  EXPECT_TRUE(camera::SolveFromRawPoints(true));
  // A reference into the board, so it shows the rewritten captures.
  const double(&c)[3][3] = tracking::calibrationBoard().rawPoints;
  const double expected[3][3] = {{-100, 10, 0}, {100, 30, 0}, {0, 20, -1000}};
  for (int i = 0; i < 3; ++i) expectNear3(c[i], expected[i], 0, "capture");
  double T[3][3], w[3];
  targets(T);
  world(c[0], w);
  expectNear3(w, T[0], 1e-6, "first capture");
  world(c[1], w);
  expectNear3(w, T[1], 1e-6, "second capture");

  // Far-out captures: the midpoint stays finite, so no infinity is stored and saved.
  const double huge[3][3] = {{1.6e308, 0, 600}, {1.7e308, 40, 600}, {0, 90, 600}};
  setRaw(huge);
  camera::SolveFromRawPoints(true);
  EXPECT_DOUBLE_EQ(c[2][0], 1.65e308);
  EXPECT_EQ(c[2][1], 20);
}

// Two rectified cameras with unit intrinsics: the dot pair (x0, y0, x1, y1) triangulates to
// (x0, y0, x0 - x1).
tracking::StereoCalibration rectifiedPair() {
  // M0, M1, R0 and R1 get 3 × 3 identities (every fourth element), P0 and P1 the diagonal of a 3 ×
  // 4 (every fifth), and Q a 4 × 4 identity. The quality is nonzero so the calibration counts as
  // present.
  tracking::StereoCalibration c{};
  for (int i = 0; i < 3; ++i) {
    c.M0[i * 4] = c.M1[i * 4] = 1;
    c.R0[i * 4] = c.R1[i * 4] = 1;
    c.P0[i * 5] = c.P1[i * 5] = 1;
  }
  for (int i = 0; i < 4; ++i) c.Q[i * 5] = 1;
  c.quality = 0.4;
  return c;
}

TEST_F(ThreePoint, CameraDotSolverNeedsAQualityNoMissingDotAndDotsThatTriangulate) {
  const double dots[3][4] = {{100, 700, 50, 0}, {900, 700, 60, 0}, {500, 300, 70, 0}};
  std::memcpy(tracking::calibrationBoard().cameraDots, dots, sizeof dots);
  tracking::StereoCalibration cal = rectifiedPair();
  cal.quality = 0;
  tracking::publishStereoCalibration(cal);
  EXPECT_FALSE(camera::SolveFromCameraDots(true)) << "quality 0: no stereo calibration";
  tracking::publishStereoCalibration(rectifiedPair());
  // −1 in the second dot's last coordinate marks it as missing. The solve is refused before W or
  // the kind changes.
  tracking::calibrationBoard().cameraDots[1][3] = -1;
  EXPECT_FALSE(camera::SolveFromCameraDots(true)) << "a dot was missing";
  EXPECT_TRUE(wUnchanged());
  EXPECT_EQ(tracking::calibrationBoard().threePointKind, tracking::kThreePointNone);

  tracking::calibrationBoard().cameraDots[1][3] = 0;
  EXPECT_FALSE(camera::SolveFromCameraDots(false)) << "kind 0";
  EXPECT_TRUE(camera::SolveFromCameraDots(true));
  EXPECT_EQ(tracking::calibrationBoard().threePointKind, tracking::kThreePointCameraDots);
  double T[3][3], w[3];
  targets(T);
  // The first dot pair (100, 700, 50, 0) triangulates to (100, 700, 100 − 50 = 50).
  const double m1[3] = {100, 700, 50};
  world(m1, w);
  expectNear3(w, T[0], 1e-6, "first dot pair");

  // A calibration the dots do not triangulate with (the zero record) leaves W as it was.
  tracking::setCameraToWorld(sentinel, true);
  // An all-zero record whose quality is nonzero: it passes the quality check, but no dot pair
  // triangulates with it.
  tracking::StereoCalibration zero{};
  zero.quality = 0.4;
  tracking::publishStereoCalibration(zero);
  EXPECT_FALSE(camera::SolveFromCameraDots(true)) << "no dot pair triangulates";
  EXPECT_TRUE(wUnchanged());
}

tracking::IrInput irWith(std::initializer_list<double> cam0, std::initializer_list<double> cam1) {
  tracking::IrInput ir;
  // Both arrays start at −1 in every slot. Slots the lists don't fill read as absent.
  for (double& x : ir.points1) x = -1;
  for (double& x : ir.points2) x = -1;
  int i = 0;
  for (double x : cam0) ir.points1[i++] = x;
  // Each count is the number of (x, y) pairs given, so an empty list gives 0.
  ir.count1 = i / 2;
  i = 0;
  for (double x : cam1) ir.points2[i++] = x;
  ir.count2 = i / 2;
  return ir;
}

TEST_F(ThreePoint, SetPointOnCameraPagesNeedsExactlyOneDotPerCamera) {
  struct Case {
    const char* name;
    tracking::IrInput ir;
  };
  tracking::IrInput hidden = irWith({-1, -1}, {40, 50});
  hidden.count1 = 1;  // reported but not visible
  const Case refused[] = {
      {"none in camera 0", irWith({}, {40, 50})},
      {"two in camera 0", irWith({10, 20, 30, 40}, {40, 50})},
      {"two in camera 1", irWith({10, 20}, {40, 50, 60, 70})},
      {"camera 0's dot not visible", hidden},
  };
  for (const Case& c : refused) {
    // Page 2 is a camera page. Each refused case must leave the count of points taken at 0.
    camera::takeThreePoint(2, c.ir, {}, 100);
    EXPECT_EQ(camera::threePointPage().pointsTaken, 0) << c.name;
  }
  camera::takeThreePoint(2, irWith({10, 20}, {40, 50}), {}, 100);
  EXPECT_EQ(camera::threePointPage().pointsTaken, 1);
  // The dot pair is stored as camera 0's x and y, then camera 1's x and y.
  const double expected[4] = {10, 20, 40, 50};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tracking::calibrationBoard().cameraDots[0][i], expected[i]);
}

TEST_F(ThreePoint, ThirdRawPointSolvesAndSavesAndAFourthDoesNothing) {
  const tracking::Vec3 pts[3] = {{-100, 0, 500}, {100, 0, 520}, {0, 80, 510}};
  // Page 0 with one timestamp per take (1000, 1001, 1002). The third take triggers the raw solve.
  for (int i = 0; i < 3; ++i) camera::takeThreePoint(0, irWith({}, {}), pts[i], 1000 + i);
  EXPECT_EQ(camera::threePointPage().pointsTaken, 3);
  EXPECT_EQ(camera::threePointPage().lastPointMs, 1002u);
  EXPECT_EQ(tracking::calibrationBoard().threePointKind, tracking::kThreePointRaw);
  EXPECT_TRUE(tracking::cameraToWorld().valid);
  EXPECT_FALSE(wUnchanged());
  // The files are checked only after flushPendingSaves, which writes what the solve queued.
  EXPECT_FALSE(settings::settingsSaved);
  // The board with its captures and the stereo record with W are on disk.
  settings::flushPendingSaves();
  std::ifstream board(dir / "CalibrationBoardData.cfg", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(board)), {});
  ASSERT_EQ(bytes.size(), 272u);
  double z3;
  // The captures start at byte 192 as nine doubles. The last one, rawPoints[2][2] = 510, is at 192
  // + 8 · 8 = 256.
  std::memcpy(&z3, bytes.data() + 192 + 8 * 8, 8);
  EXPECT_EQ(z3, 510);
  EXPECT_TRUE(fs::exists(dir / "stereoCalibrationData.cfg"));

  const tracking::CameraToWorld before = tracking::cameraToWorld();
  // A fourth take once three are held is ignored. The count stays 3, the third capture's x stays 0
  // rather than 1, and W is bytewise the same.
  camera::takeThreePoint(0, irWith({}, {}), {1, 2, 3}, 5000);
  EXPECT_EQ(camera::threePointPage().pointsTaken, 3);
  EXPECT_EQ(tracking::calibrationBoard().rawPoints[2][0], 0);
  EXPECT_EQ(std::memcmp(tracking::cameraToWorld().m, before.m, sizeof before.m), 0);

  camera::resetPointCounter();
  EXPECT_EQ(camera::threePointPage().pointsTaken, 0);
}

// --- The checkerboard measurement ---

TEST_F(ThreePoint, CheckerboardCornersAreExtrapolatedToTheMarks) {
  // Mode 2 shows the board and is returned as it was set. The board is hidden again before the
  // measurement.
  EXPECT_EQ(ZAX_showCheckerboard(2), 2);
  EXPECT_EQ(hud::checkerboard().mode, 2);
  EXPECT_EQ(ZAX_get_checerboard_points(), &hud::checkerboard().metres[0][0]);
  ZAX_showCheckerboard(0);

  // Reference corners a, b (lower pair), c, d (upper pair) in HUD units.
  const double refs[4][2] = {{100, 200}, {900, 200}, {100, 600}, {900, 600}};
  std::memcpy(hud::checkerboard().hud, refs, sizeof refs);
  // The plug-in sees HUD point (x, y) at (0.001 x, 0.001 y, 0.002 y).
  const double points[9] = {0.1, 0.2, 0.4, 0.9, 0.2, 0.4, 0.1, 0.6, 1.2};
  // The nine values are three points, the measurements at HUD corners a, b and c: for example a
  // (100, 200) gives (0.1, 0.2, 0.4).
  camera::setCheckerboardThreePoints(points, hud::checkerboard().hud);
  // ex = (0.001, 0, 0) and ey = (0.001, -0.001, -0.002) per HUD unit.
  const double expected[3][3] = {{0.2, 0.015, 0.03}, {1.25, 0.015, 0.03}, {0.1, 0.6, 1.2}};
  // The third capture is c's measured point as given. The first two share height and depth, so the
  // bottom pair lies on a line parallel to x.
  for (int i = 0; i < 3; ++i) expectNear3(tracking::calibrationBoard().rawPoints[i], expected[i], 1e-12, "capture");
  EXPECT_EQ(tracking::calibrationBoard().threePointKind, tracking::kThreePointRaw);
  EXPECT_FALSE(wUnchanged());
  EXPECT_TRUE(tracking::cameraToWorld().valid);

  // set3points.dat: the three points, then a, b, c, d.
  std::ifstream in(dir / "set3points.dat", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // 136 bytes = 72 for the nine measured doubles + 64 for the four HUD corners of two doubles
  // each.
  ASSERT_EQ(bytes.size(), 136u);
  EXPECT_EQ(std::memcmp(bytes.data(), points, 72), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 72, refs, 64), 0);
}

TEST_F(ThreePoint, CheckerboardMeasurementBeforeAnyBoardWasDrawnChangesNothing) {
  const double points[9] = {0.1, 0.2, 0.4, 0.9, 0.2, 0.4, 0.1, 0.6, 1.2};
  // The HUD corners are still the zeros from SetUp. Neither a real point array nor a null one may
  // change the captures or W.
  camera::setCheckerboardThreePoints(points, hud::checkerboard().hud);
  camera::setCheckerboardThreePoints(nullptr, hud::checkerboard().hud);
  for (const auto& p : tracking::calibrationBoard().rawPoints)
    for (double x : p) EXPECT_EQ(x, 0);
  EXPECT_TRUE(wUnchanged());
}

}  // namespace

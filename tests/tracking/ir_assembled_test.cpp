// The Wiimote pair's IR reports through the assembled module: the guided calibration page from the
// board to the saved file, the three-point page from camera dots, then head positions. Reports go
// in through the tracker manager's IR handler, as the pair delivers them.
#include <gtest/gtest.h>

#include <filesystem>

#include "camera/camera_three_point.h"
#include "host/host_assembly.h"
#include "settings/settings_host.h"
#include "hud/hud_overlay.h"
#include "hud/hud_overlay_calibration.h"
#include "ir_ground_truth.h"
#include "platform/platform_clock.h"
#include "platform/platform_screen_messages.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "settings/settings_writer.h"
#include "support/temp_folder.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_head.h"
#include "tracking/tracking_ir_head.h"
#include "tracking/tracking_ir_triangulate.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_sample_history.h"
#include "zax_tracker.h"

namespace {

uint32_t g_ms = 1000;
bool frequency(int64_t* f) {
  *f = 1000;
  return true;
}
bool counter(int64_t* t) {
  *t = g_ms;
  return true;
}
uint32_t milliseconds() { return g_ms; }
const platform::ClockSource kClock{frequency, counter, milliseconds};

void report(const tracking::IrInput& ir) { tracking::handleIrReport(ir.points1, ir.count1, ir.points2, ir.count2); }

class AssembledIr : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setClockSource(&kClock);
    folder_ = testsupport::makeTempDir("zax-ir-");
    settings::resetStore();
    tracking::resetTrackerManager();
    tracking::calibrationBoard() = tracking::defaultCalibrationBoard();
    tracking::stereoCalibration() = tracking::StereoCalibration{};
    settings::HostSettings hs;  // a portrait 16:9 screen, as the scene's
    hs.Width = hs.effectiveWidth = 1080;
    hs.Height = hs.effectiveHeight = 1920;
    settings::setHostSettings(hs);
    host::AssembleModule();
    settings::setModuleFolder(folder_.c_str());
    settings::globalBlock() = settings::defaultGlobalBlock();
  }
  void TearDown() override {
    settings::flushPendingSaves();
    settings::resetStore();
    settings::setHostSettings(settings::HostSettings{});
    tracking::stereoCalibration() = tracking::StereoCalibration{};
    platform::setClockSource(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::string folder_;
};

TEST_F(AssembledIr, GuidedCalibrationThreePointsAndHeadPositions) {
  irscene::Scene s = irscene::defaultScene();
  // The marks where the module's targets are, at the scene's scale (as the other ground-truth test).
  double T[3][3];
  const camera::ThreePointGeometry g = camera::currentThreePointGeometry();
  camera::threePointTargets(g, T);
  const double mmPerUnit = (s.marks[1].x - s.marks[0].x) / (T[1][0] - T[0][0]);
  const irscene::Vec3 centre = s.marks[2];
  for (int k = 0; k < 3; ++k)
    s.marks[k] = {centre.x + (T[k][0] - T[2][0]) * mmPerUnit, centre.y + (T[k][1] - T[2][1]) * mmPerUnit,
                  centre.z + (T[k][2] - T[2][2]) * mmPerUnit};
  irscene::Observer obs({0.2, 0, 4});
  // The player holds the board turned a quarter in the picture (its long side across).
  const std::vector<irscene::Pose> poses = irscene::calibrationBoardPoses(s, 20, 3.14159265358979 / 2);
  auto board = [&](int i) {
    irscene::Vec3 leds[4];
    irscene::boardLedsInScene(s, poses[i % poses.size()], leds);
    return irtruth::observe(s, obs, leds, 4);
  };
  int& state = camera::threePointPage().pointsTaken;
  state = 0;
  // The three points were taken before, with an older calibration: their camera dots are stored,
  // and W was solved in that calibration's space.
  irscene::Observer still({});
  tracking::CalibrationBoard& stored = tracking::calibrationBoard();
  for (int k = 0; k < 3; ++k) {
    const tracking::IrInput ir = irtruth::observe(s, still, &s.marks[k], 1);
    const double dots[4] = {ir.points1[0], ir.points1[1], ir.points2[0], ir.points2[1]};
    std::copy(dots, dots + 4, stored.cameraDots[k]);
  }
  stored.threePointKind = tracking::kThreePointCameraDots;
  const double oldW[16] = {3, 0, 0, 50, 0, 3, 0, 60, 0, 0, 3, 70, 0, 0, 0, 1};
  tracking::setCameraToWorld(oldW, true);

  // 0: waiting for the board; it shows.
  EXPECT_STREQ(hud::calibrationSequenceStep(g_ms).first, "Show me Calibration Board#m0#");
  report(board(0));
  hud::calibrationSequenceStep(g_ms);
  EXPECT_EQ(state, 1);
  // 1: the countdown; frames captured meanwhile are dropped when it ends.
  g_ms += 1500;
  report(board(1));
  EXPECT_STREQ(hud::calibrationSequenceStep(g_ms).first, "Frames capture start in 1.5#m0#");
  g_ms += 1500;
  hud::calibrationSequenceStep(g_ms);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(tracking::calibrationCapture().count.load(), 0);
  // 2: twenty frames, one per report 400 ms apart.
  for (int i = 0; i < 20; ++i) {
    g_ms += 400;
    report(board(i));
  }
  EXPECT_STREQ(hud::calibrationSequenceStep(g_ms).first, "Frames captured: 20 / 20#m0#");
  EXPECT_EQ(state, 3);
  // 3: the second countdown, then the calculation.
  g_ms += 3000;
  const hud::CalibrationFrame calc = hud::calibrationSequenceStep(g_ms);
  EXPECT_STREQ(calc.first, "Calculations in progress#m0#");
  EXPECT_STREQ(calc.second, "Please wait#m0#");
  EXPECT_STREQ(hud::calibrationSequenceStep(g_ms).first, "Saving results#m0#");
  // W is solved again from the stored dots in the new calibration's space: the centre mark's
  // triangulation lands on its target (to the board-only calibration's centimetre or so; the old
  // W puts it hundreds of units away).
  {
    const tracking::CameraToWorld w = tracking::cameraToWorld();
    ASSERT_TRUE(w.valid);
    const tracking::IrInput ir = irtruth::observe(s, still, &s.marks[2], 1);
    tracking::Vec3 cam;
    double error;
    ASSERT_TRUE(tracking::Triangulate(tracking::stereoCalibrationSnapshot(), ir.points1[0], ir.points1[1],
                                      ir.points2[0], ir.points2[1], cam, error));
    const double world[3] = {w.m[0] * cam.x + w.m[1] * cam.y + w.m[2] * cam.z + w.m[3],
                             w.m[4] * cam.x + w.m[5] * cam.y + w.m[6] * cam.z + w.m[7],
                             w.m[8] * cam.x + w.m[9] * cam.y + w.m[10] * cam.z + w.m[11]};
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(world[j], T[2][j], 12) << j;
  }
  const tracking::StereoCalibration& rec = tracking::stereoCalibration();
  EXPECT_GT(rec.quality, 0);
  // The board alone calibrates each camera on four points a frame: the baseline comes out within
  // a few percent (the ground-truth test holds it to 1 % with ready intrinsics).
  EXPECT_NEAR(1 / std::abs(rec.Q[14]), irtruth::trueBaseline(s), 0.03 * irtruth::trueBaseline(s));
  hud::calibrationSequenceStep(g_ms);  // 5: saved
  settings::flushPendingSaves();
  EXPECT_EQ(std::filesystem::file_size(folder_ + "/stereoCalibrationData.cfg"), tracking::kStereoFileBytes);
  // 6: more than 1000 ms have passed since the second countdown began: on to the three points.
  const hud::CalibrationFrame done = hud::calibrationSequenceStep(g_ms);
  EXPECT_STREQ(done.first, "Calibration completed#m0#");
  EXPECT_TRUE(done.toThreePoints);
  EXPECT_EQ(state, 0);

  // The three-point page: one dot per camera at each mark.
  for (int k = 0; k < 3; ++k) {
    g_ms += 2000;
    camera::takeThreePoint(2, irtruth::observe(s, still, &s.marks[k], 1), {}, g_ms);
  }
  EXPECT_EQ(state, 3);
  ASSERT_TRUE(tracking::cameraToWorld().valid);

  // Head positions: the world point follows the scene. With the board-only calibration the
  // absolute position is good to about a centimetre, each 4 mm step to a fraction of a unit.
  settings::liveProfile().cameraMode = tracking::kModeWiiMoteCam;
  tracking::setScreenGeometry(g.L, 42 * 16 / std::sqrt(337.0));
  double last = 0, lastX = 0;
  for (int i = 0; i < 5; ++i) {
    g_ms += 10;
    const irscene::Vec3 h{s.headCentre.x + 4 * i, s.headCentre.y, s.headCentre.z};
    report(irtruth::observe(s, still, &h, 1));
    const tracking::TrackingInput in = tracking::trackingInputSnapshot();
    if (i > 0) {
      EXPECT_EQ(in.lastUpdateMs - last, 10);
      EXPECT_NEAR(in.worldPoint.x - lastX, 4 / mmPerUnit, 1);
    }
    last = in.lastUpdateMs;
    lastX = in.worldPoint.x;
    EXPECT_NEAR(in.worldPoint.x, T[2][0] + (h.x - centre.x) / mmPerUnit, 10);
    EXPECT_NEAR(in.worldPoint.y, T[2][1] + (h.y - centre.y) / mmPerUnit, 10);
    EXPECT_NEAR(in.worldPoint.z, T[2][2] + (h.z - centre.z) / mmPerUnit, 10);
  }
}

}  // namespace

namespace {

// Camera 1 sees a reflection where the board's fourth LED is hidden from it: the dots of each frame
// still make a board, but not the one camera 0 sees. The fit is refused with a message that says
// why; the previous calibration stays in use and in its file.
TEST_F(AssembledIr, ACalibrationWhoseDotsDoNotFitTheBoardIsRefusedAndThePreviousKept) {
  const irscene::Scene s = irscene::defaultScene();
  tracking::StereoCalibration previous{};
  previous.M0[0] = previous.M1[0] = 1234;
  previous.quality = 0.5;
  tracking::publishStereoCalibration(previous);
  irscene::Observer obs({0.2, 0, 5});
  const std::vector<irscene::Pose> poses = irscene::calibrationBoardPoses(s, 20);
  auto board = [&](int i) {
    irscene::Vec3 leds[4];
    irscene::boardLedsInScene(s, poses[i % poses.size()], leds);
    tracking::IrInput ir = irtruth::observe(s, obs, leds, 4);
    ir.points2[6] += 45;
    ir.points2[7] -= 70;
    return ir;
  };
  int& state = camera::threePointPage().pointsTaken;
  state = 0;
  platform::clearMessages();
  report(board(0));
  hud::calibrationSequenceStep(g_ms);
  g_ms += 3000;
  hud::calibrationSequenceStep(g_ms);
  ASSERT_EQ(state, 2);
  for (int i = 0; i < 20; ++i) {
    g_ms += 400;
    report(board(i));
  }
  hud::calibrationSequenceStep(g_ms);
  g_ms += 3000;
  hud::calibrationSequenceStep(g_ms);
  ASSERT_EQ(state, 4);
  hud::calibrationSequenceStep(g_ms);
  EXPECT_EQ(state, 0) << "back to the board";
  std::string texts;
  platform::QueuedMessage m;
  for (int i = 0; platform::queuedMessage(i, m); ++i) texts += std::string(m.text) + "\n";
  EXPECT_NE(texts.find("Calibration refused: quality"), std::string::npos) << texts;
  EXPECT_NE(texts.find("do not fit the board"), std::string::npos) << texts;
  const tracking::StereoCalibration now = tracking::stereoCalibrationSnapshot();
  EXPECT_EQ(now.quality, 0.5);
  EXPECT_EQ(now.M0[0], 1234);
  settings::flushPendingSaves();
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/stereoCalibrationData.cfg"));
}

}  // namespace

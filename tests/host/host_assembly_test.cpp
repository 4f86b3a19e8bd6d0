// Connections that the module's assembly makes between subsystems, each seen through the
// assembled module: nothing here fills an entry point by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "host/host_assembly.h"
#include "settings/settings_host.h"
#include "hud/hud_menu_tree.h"
#include "platform/platform_registry.h"
#include "plugins/plugin_registry.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "tracking/tracking_calibration_files.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_sample_history.h"
#include "tracking/tracking_bt.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_types.h"
#include "support/temp_folder.h"

namespace {

constexpr const char* kHostKey = "Software\\Future Pinball\\GamePlayer";
const double kHostCam[3] = {0, 500, 650};

void setRegistryValue(const char* name, uint32_t value) {
  platform::nativeRegistrySetValue(kHostKey, name, &value, sizeof value);
}

int addTrackerPlugin(uint32_t id) {
  plugins::PluginRecord r;
  r.identifier = id;
  r.title = "#c777#Plugin:#r160# #cfff#Tracker";
  return plugins::pluginRegistry().add(r);
}

class Assembled : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::makeTempDir("zax-assembly-");
    ASSERT_FALSE(folder_.empty());
    std::filesystem::create_directories(folder_ / "cfg");
    // Every subsystem at its start state, then the module assembled as its attach does it.
    settings::resetStore();
    platform::nativeRegistryClear();
    plugins::pluginRegistry().clear();
    tracking::resetTrackerManager();
    tracking::calibrationBoard() = tracking::defaultCalibrationBoard();
    camera::resetTableDimensions();
    camera::resetFrameCamera();
    settings::setHostSettings(settings::HostSettings{});
    host::AssembleModule();
    settings::setModuleFolder(folder_.string().c_str());
    settings::setTableName("table");
    settings::globalBlock() = settings::defaultGlobalBlock();
    settings::liveProfile() = settings::newDefaultProfile(kHostCam, false);
  }
  void TearDown() override {
    plugins::pluginRegistry().clear();
    platform::nativeRegistryClear();
    settings::resetStore();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::filesystem::path folder_;
};

TEST_F(Assembled, ProfileKeepsTheTrackerPluginOfItsCameraMode) {
  addTrackerPlugin(0x22);
  ASSERT_TRUE(settings::loadTableSettings());  // no files yet: the defaults
  settings::syncProfile();                     // the profile of the host's mode is live
  settings::ProfileRecord& live = settings::liveProfile();
  live.cameraMode = 5;  // the first plug-in camera mode
  settings::syncProfile();
  EXPECT_EQ(live.trackerId, 0x22);
  // Saved with it: the next start finds the same tracker again.
  const settings::ProfileRecord& saved = settings::tableBlock().profile(settings::currentSlot(settings::tableBlock()));
  EXPECT_EQ(saved.trackerId, 0x22);

  live.cameraMode = 2;  // Static Cam: no plug-in
  settings::syncProfile();
  EXPECT_EQ(live.trackerId, -1);
}

TEST_F(Assembled, OutsideProgramMeasuresAgainstTheRegistryScreen) {
  setRegistryValue("Width", 1920);
  setRegistryValue("Height", 1080);
  ASSERT_NE(tracking::btGetTrackersList(), nullptr);
  ZAX_Info* info = tracking::btGetData();
  ASSERT_NE(info, nullptr);
  // 42 inches across a 16:9 screen.
  EXPECT_NEAR(info->screenWidthMm, 929.8, 0.1);
  EXPECT_NEAR(info->screenHeightMm, 523.0, 0.1);

  // With a stereo mode, a two-eye push gives the direction between the eyes.
  settings::globalBlock().stereoMode = 1;
  addTrackerPlugin(5);
  ASSERT_TRUE(tracking::btSetTracker(5));
  const double w[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  tracking::setCameraToWorld(w, true);
  ASSERT_EQ(tracking::pushRawXYZ2Eyes(5, {-30, 10, 600}, {30, -10, 600}, nullptr), 0);
  info = tracking::btGetData();
  const double n = std::sqrt(60.0 * 60.0 + 20.0 * 20.0);
  EXPECT_NEAR(info->eyeAxisX, 60 / n, 1e-9);
  EXPECT_NEAR(info->eyeAxisY, -20 / n, 1e-9);
  EXPECT_NEAR(info->eyeAxisZ, 0, 1e-9);
  tracking::btKill();
}

TEST_F(Assembled, OldTableScalesFollowTheScreenMapping) {
  camera::setTableDimensions(500, 1000, 400, 100);  // a glass that rises 300 units over the table
  // A default.cfg written by an old version (2), every table scale 1.
  settings::SettingsBlock block;
  block.clear();
  for (int i = 0; i < 3; ++i) {
    settings::ProfileRecord& p = block.profile(i);
    p = settings::newDefaultProfile(kHostCam, false);
    p.version = 2;
  }
  uint8_t image[settings::kBlockBytes];
  block.toFileImage(image);
  std::ofstream(folder_ / "default.cfg", std::ios::binary).write(reinterpret_cast<const char*>(image), sizeof image);
  ASSERT_TRUE(settings::loadTableSettings());
  const double slanted = std::sqrt(1000.0 * 1000 + 300.0 * 300);
  const double ratio = std::min(768 / slanted, 1024 / 500.0) / std::min(768 / 1000.0, 1024 / 500.0);
  EXPECT_NEAR(camera::screenScaleRatio(), ratio, 1e-12);
  for (int i = 0; i < 3; ++i)
    for (double s : settings::defaultBlock().profile(i).tableScale) EXPECT_NEAR(s, ratio, 1e-9) << "profile " << i;
}

TEST_F(Assembled, RealWorldCameraRowsMoveTheHostCamera) {
  // The Static Cam page's "NEW Camera real world position" rows: a step in inches moves the
  // camera by the cabinet's conversion.
  hud::MenuList page = hud::buildMenuTree().roots[2];
  hud::CMenuValueReal* camY = nullptr;
  for (int i = 0; page[i] && page[i]->getText(); ++i)
    if (hud::CMenuValueReal* r = hud::asValueRealRow(page[i]); r && r->component == 1 && !camY) camY = r;
  ASSERT_NE(camY, nullptr);
  camY->getText();  // shown: the real-world position follows the camera
  const double before[3] = {camY->hostPosition[0], camY->hostPosition[1], camY->hostPosition[2]};
  camY->onKey(39);  // right: one step up
  double expected[3];
  camera::RealToFp(camY->physicalPosition, expected);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(camY->hostPosition[i], expected[i], 1e-9) << i;
  EXPECT_NE(camY->hostPosition[1], before[1]);
}

TEST_F(Assembled, CalibrationBoardFileReachesTheMenu) {
  tracking::CalibrationBoard board = tracking::defaultCalibrationBoard();
  board.led[1][0] = 11;
  board.led[2][1] = 22;
  board.led[3][0] = 33;
  std::ofstream(folder_ / "CalibrationBoardData.cfg", std::ios::binary)
      .write(reinterpret_cast<const char*>(&board), sizeof board);
  settings::loadGlobalSettings();
  const double* menu = hud::menuTreeState().boardLeds;
  EXPECT_EQ(menu[0], 11);
  EXPECT_EQ(menu[3], 22);
  EXPECT_EQ(menu[4], 33);
}

}  // namespace

// The menu's camera pictures in the stand-in host under Wine, fed by a plug-in with a camera
// through the exported image functions, as a player reaches them with the menu keys: the plug-in's
// camera mode shows its large image (image 2, made from the plug-in's B, G, R image 3), and the
// Wiimote calibration page shows image 0 in camera 0's view. One HUD unit is one pixel here; the
// screenshots stay in the test's output folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "settings/settings_records.h"
#include "support/host_run_win32.h"
#include "support/temp_folder.h"

namespace {

using wintest::quote;
using wintest::runWait;
using wintest::winPath;

constexpr int kMenu = 0xC0, kLeft = 37, kRight = 39, kDown = 40, kEnter = 13;
// From the "WiiMote Cam" page's mode row down to "Start calibration of WiiMotes".
constexpr int kDownsToCalibration = 4;

bool isColour(const std::uint8_t* c, int r, int g, int b) {
  return std::abs(c[0] - r) < 24 && std::abs(c[1] - g) < 24 && std::abs(c[2] - b) < 24;
}

TEST(CamViewsScreen, PluginImagesReachTheLargeImageAndTheWiimoteCalibrationPage) {
  using hostrun::kOut;
  CreateDirectoryA(kOut.c_str(), nullptr);
  const std::string dir = testsupport::makeTempDir("zax-camviews-");
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(CreateDirectoryA((dir + "\\plugins").c_str(), nullptr));
  const std::string dll = dir + "\\ZAX.dll", plugin = dir + "\\plugins\\fx_camera.dll";
  ASSERT_TRUE(hostrun::installModule(dll));
  ASSERT_TRUE(CopyFileA(winPath(CAMERA_PLUGIN).c_str(), plugin.c_str(), FALSE));
  // The advanced menu opens on the "Future Pinball" mode's page; four Right keys on its mode row
  // reach mode 5, the plug-in's; two Left keys from there the "WiiMote Cam" mode.
  settings::GlobalBlock global = settings::defaultGlobalBlock();
  global.basicMenu = 0;
  {
    std::ofstream out(dir + "\\Reality.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&global), sizeof global);
    ASSERT_TRUE(out.good());
  }
  std::string keys;
  int frame = 12;
  auto press = [&](int key) {
    keys += " --key " + std::to_string(frame) + ":" + std::to_string(key);
    frame += 3;
  };
  press(kMenu);
  for (int i = 0; i < 4; ++i) press(kRight);
  const int largeShot = frame + 2;
  frame += 4;
  press(kLeft);
  press(kLeft);
  for (int i = 0; i < kDownsToCalibration; ++i) press(kDown);
  press(kEnter);
  const int viewsShot = frame + 2;
  const std::string large = kOut + "\\camviews_large.png", views = kOut + "\\camviews_wiimote.png";
  DeleteFileA(large.c_str());
  DeleteFileA(views.c_str());
  const std::string cmd = quote(hostrun::kLauncher) + " --dll " + quote(dll) + " " + quote(hostrun::kHost) +
                          " --expect-module ZAX.dll --registry-scope hud-camviews --reg-reset --reg ArcadeMode=1"
                          " --reg Width=1080 --reg Height=810 --no-backbox --shot-after-swap --frames " +
                          std::to_string(viewsShot + 3) + keys + " --shot " + std::to_string(largeShot) + ":" +
                          quote(large) + " --shot " + std::to_string(viewsShot) + ":" + quote(views);
  ASSERT_EQ(runWait(cmd), 0) << cmd;

  {
    SCOPED_TRACE("large image");
    const pngtest::Image img = hostrun::loadShot(large);
    ASSERT_EQ(img.width, 1080);
    // Image 2 spans x 525-941, y 307-619, mirrored: the plug-in's red left half is on the right.
    EXPECT_TRUE(isColour(img.atWindow(850, 460), 255, 0, 0));
    EXPECT_TRUE(isColour(img.atWindow(600, 460), 255, 255, 0));
    EXPECT_TRUE(isColour(img.atWindow(600, 360), 255, 255, 0));
  }
  {
    SCOPED_TRACE("Wiimote calibration page");
    const pngtest::Image img = hostrun::loadShot(views);
    ASSERT_EQ(img.width, 1080);
    // Camera 0's view spans x 428-732, y 396-624: image 0 mirrored, its green first rows on top.
    EXPECT_TRUE(isColour(img.atWindow(650, 500), 255, 0, 0));
    EXPECT_TRUE(isColour(img.atWindow(470, 500), 0, 0, 255));
    EXPECT_TRUE(isColour(img.atWindow(650, 612), 0, 255, 0));
    // No large image on this page.
    EXPECT_FALSE(isColour(img.atWindow(850, 460), 255, 0, 0));
  }
  DeleteFileA(plugin.c_str());
  DeleteFileA(dll.c_str());
}

}  // namespace

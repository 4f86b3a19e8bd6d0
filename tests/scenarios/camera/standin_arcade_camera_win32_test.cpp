// The host's arcade camera as the host stores it: a camera left of, below or in front of the
// origin is a negative number in its registry DWORD, and the host draws from there. With the module
// in Static Cam the host's arcade view is recognised and replaced, so the markers stand where the
// module's own view puts them, whatever the host's camera: a camera of any sign gives the picture
// of a camera with positive values, on a screen turned any number of quarter turns.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "standin_scene.h"
#include "support/host_run_win32.h"

namespace {

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kModuleDir;
using hostrun::kOut;
using wintest::quote;
using wintest::runWait;

constexpr int kFrames = 8, kShotFrame = 6;

// Static Cam in all three profiles at a camera of the module's own, beside a private copy of it.
void writeStaticCamSettings(const std::string& dir) {
  settings::setModuleFolder(dir.c_str());
  settings::setTableName("");
  const double camera[3] = {0, 500, 650};
  settings::SettingsBlock block;
  block.clear();
  for (int i = 0; i < 3; ++i) {
    block.profile(i) = settings::newDefaultProfile(camera, true);
    block.profile(i).cameraMode = 2;
  }
  ASSERT_TRUE(settings::saveSettingsBlock(block, "default"));
}

struct Centre {
  double x = 0, y = 0;
  int pixels = 0;
};

// Where each marker's exact colour lies in the shot.
void markerCentres(const pngtest::Image& img, Centre out[std::size(standin::kMarkers)]) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const std::uint8_t* p = img.atWindow(x, y);
      for (size_t m = 0; m < std::size(standin::kMarkers); ++m) {
        const standin::Marker& k = standin::kMarkers[m];
        if (std::abs(p[0] - k.r) < 8 && std::abs(p[1] - k.g) < 8 && std::abs(p[2] - k.b) < 8) {
          out[m].x += x;
          out[m].y += y;
          ++out[m].pixels;
        }
      }
    }
  for (size_t m = 0; m < std::size(standin::kMarkers); ++m)
    if (out[m].pixels) {
      out[m].x /= out[m].pixels;
      out[m].y /= out[m].pixels;
    }
}

void runCamera(const std::string& name, int rotate, const int camera[3], pngtest::Image* shot) {
  const std::string dir = kOut + "\\arcade-camera-" + name;
  CreateDirectoryA(kOut.c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  for (const char* f : {"Reality.dat", "default.cfg", "zax.cfg"}) DeleteFileA((dir + "\\" + f).c_str());
  const std::string dll = dir + "\\ZAX.dll", png = dir + "\\shot.png";
  DeleteFileA(png.c_str());
  ASSERT_TRUE(wintest::installFile(kModuleDir + "\\ZAX.dll", dll));
  writeStaticCamSettings(dir);
  if (::testing::Test::HasFatalFailure()) return;
  const std::string cmd = quote(kLauncher) + " --dll " + quote(dll) + " " + quote(kHost) + " --registry-scope arcade-camera-" +
                          name + " --reg-reset --reg ArcadeMode=1 --reg RotateDegrees=" + std::to_string(rotate) +
                          " --reg ArcadeCameraX=" + std::to_string(camera[0]) + " --reg ArcadeCameraY=" +
                          std::to_string(camera[1]) + " --reg ArcadeCameraZ=" + std::to_string(camera[2]) +
                          " --no-backbox --frames " + std::to_string(kFrames) + " --shot " +
                          std::to_string(kShotFrame) + ":" + quote(png) + " --expect-module ZAX.dll";
  ASSERT_EQ(runWait(cmd), 0) << cmd;
  *shot = hostrun::loadShot(png);
  ASSERT_GT(shot->width, 0);
}

TEST(ArcadeCamera, ACameraOfAnySignIsRecognisedAndReplaced) {
  struct Case {
    const char* name;
    int rotate;
    int camera[3];
  };
  // Per rotation, the first case (all values positive) is the picture the others must give.
  const Case cases[] = {
      {"turn0-positive", 0, {100, 500, 650}},  {"turn0-left", 0, {-100, 500, 650}},
      {"turn0-below", 0, {100, -500, 650}},    {"turn0-left-in-front", 0, {-100, 500, -650}},
      {"turn1-positive", 1, {100, 500, 650}},  {"turn1-left", 1, {-100, 500, 650}},
      {"turn2-positive", 2, {100, 500, 650}},  {"turn2-left-below", 2, {-100, -500, 650}},
      {"turn3-positive", 3, {100, 500, 650}},  {"turn3-in-front", 3, {100, 500, -650}},
  };
  Centre reference[std::size(standin::kMarkers)];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pngtest::Image shot;
    runCamera(c.name, c.rotate, c.camera, &shot);
    if (HasFatalFailure()) return;
    Centre centres[std::size(standin::kMarkers)];
    markerCentres(shot, centres);
    const bool isReference = c.camera[0] > 0 && c.camera[1] > 0 && c.camera[2] > 0;
    for (size_t m = 0; m < std::size(standin::kMarkers); ++m) {
      SCOPED_TRACE(standin::kMarkers[m].name);
      ASSERT_GT(centres[m].pixels, 20) << "the marker is not in the picture";
      if (isReference) {
        reference[m] = centres[m];
        continue;
      }
      EXPECT_NEAR(centres[m].x, reference[m].x, 1.5);
      EXPECT_NEAR(centres[m].y, reference[m].y, 1.5);
    }
  }
}

}  // namespace

// The overlay in the stand-in host under Wine, by pixels: the menu's background and the cabinet
// preview appear where the HUD space puts them, also on a quarter-turned screen. Screenshots stay
// in the test's output folder as artefacts. A message queued at (540, 300) by the "Force Arcade
// Mode" key is centred where the HUD space puts that point.
//
// The menu is opened with the "Menu2" key ("Q") once the module has started (it starts after the
// host's first 3D frame and three more swaps); the screenshot is taken after the swap, where the
// module draws the overlay.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/host_run_win32.h"

namespace {

using wintest::winPath;
using wintest::runWait;
using wintest::quote;

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kModuleDir;
using hostrun::kOut;
pngtest::Image shot(const std::string& name, const std::string& extra) {
  CreateDirectoryA(kOut.c_str(), nullptr);
  const std::string png = kOut + "\\" + name + ".png";
  DeleteFileA(png.c_str());
  const std::string cmd = quote(kLauncher) + " " + quote(kHost) + " --registry-scope hud-" + name +
                          " --reg-reset --frames 12 --no-backbox --shot-after-swap --shot 10:" + quote(png) + " " + extra;
  EXPECT_EQ(runWait(cmd), 0) << cmd;
  return hostrun::loadShot(png);
}

// Pixels of a window rectangle that differ clearly between two pictures of the same frame: the
// menu's translucent background changes every pixel it covers (the host's own clear colour is a
// dark blue too, so the background is found by the change, not by its hue).
int differing(const pngtest::Image& a, const pngtest::Image& b, int x0, int y0, int x1, int y1) {
  return hostrun::differingPixels(a, b, x0, y0, x1, y1, 30);
}

TEST(OverlayScreen, MenuBackgroundAndPreviewFollowTheHudSpace) {
  // 1080 x 810 window: one HUD unit is one pixel.
  const std::string reg = "--reg Width=1080 --reg Height=810";
  pngtest::Image plain = shot("menu_closed", reg);
  pngtest::Image menu = shot("menu_open", reg + " --key 8:Q");
  ASSERT_EQ(menu.width, 1080);
  // The background covers y 15-640 and nothing below 15.
  EXPECT_GT(differing(menu, plain, 20, 20, 380, 630), (360 * 610) * 8 / 10);
  EXPECT_EQ(differing(menu, plain, 0, 0, 1080, 12), 0);
  // The preview stays inside x 400-1040, y 100-630 and draws something there.
  int changed = 0;
  for (int y = 100; y < 630; ++y)
    for (int x = 400; x < 1040; ++x) {
      const std::uint8_t* a = menu.atWindow(x, y);
      const std::uint8_t* b = plain.atWindow(x, y);
      changed += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
    }
  EXPECT_GT(changed, 500);
}

TEST(OverlayScreen, RotatedScreenTurnsTheOverlay) {
  // RotateDegrees 1: the HUD's x runs down the window, so the background's 15-unit gap at the
  // HUD's bottom edge becomes a strip along the window's left edge.
  const std::string reg = "--reg Width=1080 --reg Height=810 --reg RotateDegrees=1";
  pngtest::Image plain = shot("rotated_closed", reg);
  pngtest::Image menu = shot("rotated_open", reg + " --key 8:Q");
  // One HUD unit is 0.75 pixel here: the gap is 11.25 pixels wide and the background, which ends
  // at 640 units, reaches x = 480.
  EXPECT_EQ(differing(menu, plain, 0, 0, 11, 810), 0);
  EXPECT_GT(differing(menu, plain, 20, 20, 470, 400), (450 * 380) * 8 / 10);
  EXPECT_LT(differing(menu, plain, 485, 0, 1080, 810), (595 * 810) / 20);
}

// A window point of HUD space: x 0-1080 left to right, y upwards from the bottom edge up to
// H = 1080 x logicalHeight / logicalWidth, mapped by the orthographic projection onto the whole
// window and turned by the host's rotation (quarter turns) in normalised device space.
struct Screen {
  int width, height, rotate;
};

void hudToWindow(const Screen& s, double x, double y, double& px, double& py) {
  const bool odd = s.rotate & 1;
  const double lw = odd ? s.height : s.width, lh = odd ? s.width : s.height;
  const double hudH = 1080.0 * lh / lw;
  double nx = 2 * x / 1080 - 1, ny = 2 * y / hudH - 1, t;
  for (int r = 0; r < s.rotate; ++r) {  // one quarter turn: (x, y) -> (y, -x)
    t = nx;
    nx = ny;
    ny = -t;
  }
  px = (nx + 1) / 2 * s.width;
  py = (ny + 1) / 2 * s.height;  // window y upwards, as Image::atWindow reads it
}

// The message's text colour, "#c2a2#": (0x22, 0xaa, 0x22). The stand-in table's own green
// marker (0, 255, 0) is far from it.
bool messageGreen(const std::uint8_t* c) {
  return std::abs(c[0] - 0x22) < 30 && std::abs(c[1] - 0xaa) < 30 && std::abs(c[2] - 0x22) < 30;
}

TEST(OverlayScreen, ForceArcadeMessageIsCentredOnItsHudPoint) {
  // The key has no default binding: the module runs from a folder of its own whose key file binds
  // it to "F" (0x46), so the settings start from the defaults too.
  const std::string dir = kOut + "\\message-module";
  CreateDirectoryA(kOut.c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string dll = dir + "\\ZAX.dll";
  ASSERT_TRUE(hostrun::installModule(dll));

  const Screen screens[] = {{1024, 768, 0}, {1280, 720, 0}, {1080, 810, 1}};
  for (const Screen& s : screens) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " rotate " + std::to_string(s.rotate));
    for (const char* f : {"zax.cfg", "Reality.dat", "default.cfg"}) DeleteFileA((dir + "\\" + f).c_str());
    { std::ofstream(dir + "\\zax.cfg", std::ios::binary) << "ForceArcadeMode = 70\n"; }
    const std::string tag = "message_" + std::to_string(s.width) + "x" + std::to_string(s.height) + "_r" +
                            std::to_string(s.rotate);
    const std::string before = kOut + "\\" + tag + "_before.png", after = kOut + "\\" + tag + "_after.png";
    DeleteFileA(before.c_str());
    DeleteFileA(after.c_str());
    // The host draws with its perspective camera (no arcade mode), so the key switches the forced
    // arcade mode on and queues "Force Arcade Mode: ON" at (540, 300).
    const std::string cmd = quote(kLauncher) + " --dll " + quote(dll) + " " + quote(kHost) + " --registry-scope hud-" + tag +
                            " --reg-reset --reg Width=" + std::to_string(s.width) + " --reg Height=" +
                            std::to_string(s.height) + " --reg RotateDegrees=" + std::to_string(s.rotate) +
                            " --frames 12 --no-backbox --shot-after-swap --key 8:F --shot 7:" + quote(before) +
                            " --shot 10:" + quote(after);
    ASSERT_EQ(runWait(cmd), 0) << cmd;
    const pngtest::Image a = hostrun::loadShot(before), b = hostrun::loadShot(after);
    ASSERT_EQ(b.width, s.width);
    ASSERT_EQ(b.height, s.height);

    // The text: pixels of the message's colour that were not that colour before the key.
    int x0 = s.width, x1 = -1, y0 = s.height, y1 = -1, n = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        if (messageGreen(b.atWindow(x, y)) && !messageGreen(a.atWindow(x, y))) {
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y), ++n;
        }
    ASSERT_GT(n, 200) << "no message drawn";

    // Along the HUD's x axis (the window's x, or its y on a quarter-turned screen) the text is
    // centred on x = 540 within two pixels.
    double px, py, qx, qy;
    hudToWindow(s, 540, 300, px, py);
    hudToWindow(s, 540, 350, qx, qy);  // 50 units up the HUD: the direction text grows in height
    const bool turned = s.rotate & 1;
    const double centre = turned ? (y0 + y1) / 2.0 : (x0 + x1) / 2.0;
    EXPECT_NEAR(centre, turned ? py : px, 2.0) << "text box x " << x0 << "-" << x1 << " y " << y0 << "-" << y1;
    // Across it, the baseline is at y = 300: the text stands on it, its height above it.
    const double base = turned ? px : py, up = turned ? qx - px : qy - py;  // pixels per 50 units
    const double a0 = turned ? x0 : y0, a1 = turned ? x1 : y1;
    const double lo = up > 0 ? a0 : a1, hi = up > 0 ? a1 : a0;  // baseline side, top side
    const double height = a1 - a0;
    EXPECT_GT(height, 5.0);
    EXPECT_LT(std::abs(lo - base), 0.25 * height + 2) << "text foot at " << lo << ", baseline at " << base;
    EXPECT_GT((hi - base) * (up > 0 ? 1 : -1), 0.5 * height) << "text grows away from the baseline";
  }
}

}  // namespace

// The overlay in the stand-in host under Wine, by pixels: the menu's background and the cabinet
// preview appear where the HUD space puts them, also on a quarter-turned screen. Screenshots stay
// in the test's output folder as artefacts.
//
// The menu is opened with the "Menu2" key ("Q") once the module has started (it starts after the
// host's first 3D frame and three more swaps); the screenshot is taken after the swap, where the
// module draws the overlay.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "png_read.h"

namespace {

std::string winPath(const std::string& p) {
  std::string w = p;
  for (char& c : w)
    if (c == '/') c = '\\';
  return (!p.empty() && p[0] == '/') ? "Z:" + w : w;
}

const std::string kHost = winPath(STANDIN_HOST_EXE);
const std::string kLauncher = winPath(LAUNCHER_EXE);
const std::string kOut = winPath(TEST_OUT_DIR);

int run(const std::string& commandLine) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  if (WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return int(code);
}

std::string q(const std::string& s) { return "\"" + s + "\""; }

pngtest::Image shot(const std::string& name, const std::string& extra) {
  CreateDirectoryA(kOut.c_str(), nullptr);
  const std::string png = kOut + "\\" + name + ".png";
  DeleteFileA(png.c_str());
  const std::string cmd = q(kLauncher) + " " + q(kHost) + " --registry-scope hud-" + name +
                          " --reg-reset --frames 12 --no-backbox --shot-after-swap --shot 10:" + q(png) + " " + extra;
  EXPECT_EQ(run(cmd), 0) << cmd;
  pngtest::Image img;
  std::string error;
  EXPECT_TRUE(pngtest::readPng(png, &img, &error)) << error;
  return img;
}

// Pixels of a window rectangle that differ clearly between two pictures of the same frame: the
// menu's translucent background changes every pixel it covers (the host's own clear colour is a
// dark blue too, so the background is found by the change, not by its hue).
int differing(const pngtest::Image& a, const pngtest::Image& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* p = a.atWindow(x, y);
      const std::uint8_t* r = b.atWindow(x, y);
      n += std::abs(p[0] - r[0]) + std::abs(p[1] - r[1]) + std::abs(p[2] - r[2]) > 30;
    }
  return n;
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

}  // namespace

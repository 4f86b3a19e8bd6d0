// The overlay in the stand-in host under Wine, by pixels: the menu's background and the cabinet
// preview appear where the HUD space puts them, also on a quarter-turned screen. Screenshots stay
// in the test's output folder as artefacts.
//
// The menu is opened with the "Menu2" key ("Q"), so these runs need the key polling of the key
// bindings in the module's end of frame; they are disabled until it is there.
#include <windows.h>

#include <gtest/gtest.h>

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
                          " --reg-reset --frames 4 --no-backbox --shot 3:" + q(png) + " " + extra;
  EXPECT_EQ(run(cmd), 0) << cmd;
  pngtest::Image img;
  std::string error;
  EXPECT_TRUE(pngtest::readPng(png, &img, &error)) << error;
  return img;
}

// Pixels whose blue channel clearly exceeds red and green: the menu's translucent dark blue.
int bluish(const pngtest::Image& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* c = img.atWindow(x, y);
      n += c[2] > c[0] + 20 && c[2] > c[1] + 20;
    }
  return n;
}

TEST(OverlayScreen, DISABLED_MenuBackgroundAndPreviewFollowTheHudSpace) {
  // 1080 x 810 window: one HUD unit is one pixel.
  const std::string reg = "--reg Width=1080 --reg Height=810";
  pngtest::Image plain = shot("menu_closed", reg);
  pngtest::Image menu = shot("menu_open", reg + " --key 1:Q");
  ASSERT_EQ(menu.width, 1080);
  // The background covers y 15-640 and nothing below 15.
  EXPECT_GT(bluish(menu, 20, 20, 380, 630), bluish(plain, 20, 20, 380, 630) + 1000);
  EXPECT_EQ(bluish(menu, 0, 0, 1080, 12), bluish(plain, 0, 0, 1080, 12));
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

TEST(OverlayScreen, DISABLED_RotatedScreenTurnsTheOverlay) {
  // RotateDegrees 1: the HUD's x runs down the window, so the background's 15-unit gap at the
  // HUD's bottom edge becomes a strip along the window's left edge.
  const std::string reg = "--reg Width=1080 --reg Height=810 --reg RotateDegrees=1";
  pngtest::Image plain = shot("rotated_closed", reg);
  pngtest::Image menu = shot("rotated_open", reg + " --key 1:Q");
  EXPECT_EQ(bluish(menu, 0, 0, 12, 810), bluish(plain, 0, 0, 12, 810));
  EXPECT_GT(bluish(menu, 20, 20, 600, 400), bluish(plain, 20, 20, 600, 400) + 1000);
}

}  // namespace

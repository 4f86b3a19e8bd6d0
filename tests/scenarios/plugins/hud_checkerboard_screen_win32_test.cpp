// The calibration checkerboard in the stand-in host under Wine, put on the screen by the sample
// plug-in through the menu, as a player would: the plug-in's page is opened under Config > Plugins
// and its "Board:" row stepped to the far board (mode 1) and to the red discs (mode 3). The board's
// cells and the discs are found by pixels where the HUD space puts them; the screenshots stay in
// the test's output folder as artefacts.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hud/hud_overlay.h"
#include "support/host_run_win32.h"
#include "support/temp_folder.h"

namespace {

using wintest::quote;
using wintest::runWait;
using wintest::winPath;

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kModuleDir;
using hostrun::kOut;
const std::string kPlugin = winPath(CHECKERBOARD_PLUGIN);

// Keys from the closed menu to the plug-in's "Board:" row, from frame 8 on: the
// basic menu down to "Options", "Menu type" to Advanced, down to "Config", down to "Plugins", then
// past the "Plugin:" switch to the plug-in's first row that takes keys. Presses are two frames apart
// (down for one frame, up for the next).
constexpr int kKeyGap = 2;
std::string keysToBoardRow(int& frame) {
  std::string keys;
  auto key = [&](const char* name) {
    keys += " --key " + std::to_string(frame) + ":" + name;
    frame += kKeyGap;
  };
  frame = 8;
  key("Q");
  for (int i = 0; i < 12; ++i) key("DOWN");
  key("RETURN");
  key("DOWN");
  key("RIGHT");
  for (int i = 0; i < 5; ++i) key("DOWN");
  key("RETURN");
  for (int i = 0; i < 7; ++i) key("DOWN");
  key("RETURN");
  key("DOWN");
  key("DOWN");
  return keys;
}

bool isColour(const std::uint8_t* c, int r, int g, int b) {
  return std::abs(c[0] - r) < 40 && std::abs(c[1] - g) < 40 && std::abs(c[2] - b) < 40;
}

class CheckerboardScreen : public ::testing::Test {
 protected:
  // The module runs from a fresh folder of its own, so no settings file of an earlier run (the
  // menu type, the camera mode) changes where the keys lead.
  void SetUp() override {
    CreateDirectoryA(kOut.c_str(), nullptr);
    dir_ = testsupport::makeTempDir("zax-checkerboard-");
    ASSERT_FALSE(dir_.empty());
    ASSERT_TRUE(CreateDirectoryA((dir_ + "\\plugins").c_str(), nullptr));
    ASSERT_TRUE(hostrun::installModule(dir_ + "\\ZAX.dll"));
    ASSERT_TRUE(CopyFileA(kPlugin.c_str(), (dir_ + "\\plugins\\Checkerboard.dll").c_str(), FALSE));
  }
  // The copies of the module and the plug-in are large; the settings files they wrote are small.
  void TearDown() override {
    DeleteFileA((dir_ + "\\plugins\\Checkerboard.dll").c_str());
    DeleteFileA((dir_ + "\\ZAX.dll").c_str());
  }

  // Steps the "Board:" row right `steps` times and returns the screenshot after the last step. With
  // `stepBack` the run goes on: the row is stepped back to off, where the page shows the last board's
  // corners in metres; the page before the first step, each step and that last page are kept as
  // <name>_page.png, <name>_step<i>.png and <name>_off.png beside the screenshot (the demo shows them).
  pngtest::Image boardAfter(int steps, const std::string& name, bool stepBack = false) {
    int frame = 0;
    std::string keys = keysToBoardRow(frame);
    auto shotAt = [&](int f, const std::string& file) {
      const std::string path = kOut + "\\" + file + ".png";
      DeleteFileA(path.c_str());
      return " --shot " + std::to_string(f) + ":" + quote(path);
    };
    std::string shots;
    if (stepBack) shots += shotAt(frame - 1, name + "_page");
    for (int i = 0; i < steps; ++i, frame += kKeyGap) {
      keys += " --key " + std::to_string(frame) + ":RIGHT";
      if (stepBack && i + 1 < steps) shots += shotAt(frame + 1, name + "_step" + std::to_string(i + 1));
    }
    const std::string png = kOut + "\\" + name + ".png";
    shots += shotAt(frame - 1, name);
    int frames = frame + 3;
    if (stepBack) {
      for (int i = 0; i < steps; ++i, frame += kKeyGap) keys += " --key " + std::to_string(frame) + ":LEFT";
      shots += shotAt(frame, name + "_off");
      frames = frame + 3;
    }
    const std::string cmd = quote(kLauncher) + " --dll " + quote(dir_ + "\\ZAX.dll") + " " + quote(kHost) +
                            " /play --editor-window --expect-module ZAX.dll --registry-scope hud-" + name +
                            " --reg-reset --reg ArcadeMode=1 --reg Width=1080 --reg Height=810 --no-backbox" +
                            " --frames " + std::to_string(frames) + " --trace " + quote(kOut + "\\" + name + ".trace") +
                            " --shot-after-swap" + keys + shots;
    EXPECT_EQ(runWait(cmd), 0) << cmd;
    return hostrun::loadShot(png);
  }

  std::string dir_;
};

TEST_F(CheckerboardScreen, FarBoardCellsMeetAtTheReferenceCorners) {
  const pngtest::Image img = boardAfter(1, "checkerboard_mode1");
  ASSERT_EQ(img.width, 1080);  // one HUD unit is one pixel
  int grid[5][5][2];
  hud::checkerboardGrid(1, grid);
  // Around each inner corner (r, c) with r, c odd, the cell below-left (r - 1, c - 1) is black in
  // the board's pattern, and so is the one above-right; the other two are white.
  for (int r : {1, 3})
    for (int c : {1, 3}) {
      SCOPED_TRACE("corner row " + std::to_string(r) + " column " + std::to_string(c));
      const int x = grid[r][c][0], y = grid[r][c][1];
      if (y + 8 >= img.height) continue;  // the far board's upper rows lie above a 810-pixel window
      EXPECT_TRUE(isColour(img.atWindow(x - 8, y - 8), 0, 0, 0));
      EXPECT_TRUE(isColour(img.atWindow(x + 8, y + 8), 0, 0, 0));
      EXPECT_TRUE(isColour(img.atWindow(x + 8, y - 8), 255, 255, 255));
      EXPECT_TRUE(isColour(img.atWindow(x - 8, y + 8), 255, 255, 255));
    }
  // The board fills the window: no pixel of the host's picture or of the menu is left.
  int other = 0;
  for (int y = 0; y < img.height; y += 3)
    for (int x = 0; x < img.width; x += 3) {
      const std::uint8_t* p = img.atWindow(x, y);
      other += !isColour(p, 0, 0, 0) && !isColour(p, 255, 255, 255);
    }
  EXPECT_LT(other, 200);
}

TEST_F(CheckerboardScreen, RedDiscsSitOnTheNearReferenceCorners) {
  const pngtest::Image img = boardAfter(3, "checkerboard_mode3", true);
  ASSERT_EQ(img.width, 1080);
  int grid[5][5][2];
  hud::checkerboardGrid(3, grid);
  const int corners[4][2] = {{1, 1}, {1, 3}, {3, 1}, {3, 3}};
  const double radius[4] = {100, 100, 90, 90};  // the upper pair is scaled by 0.9 for the near board
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("disc " + std::to_string(i));
    const int x = grid[corners[i][0]][corners[i][1]][0], y = grid[corners[i][0]][corners[i][1]][1];
    const int in = static_cast<int>(radius[i]) - 6, out = static_cast<int>(radius[i]) + 6;
    EXPECT_TRUE(isColour(img.atWindow(x, y), 255, 0, 0));
    EXPECT_TRUE(isColour(img.atWindow(x + in, y), 255, 0, 0));
    EXPECT_TRUE(isColour(img.atWindow(x, y - in), 255, 0, 0));
    EXPECT_TRUE(isColour(img.atWindow(x + out, y), 255, 255, 255));
    EXPECT_TRUE(isColour(img.atWindow(x, y - out), 255, 255, 255));
  }
}

}  // namespace

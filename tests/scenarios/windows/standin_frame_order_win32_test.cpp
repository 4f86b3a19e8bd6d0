// The simulator's per-frame window calls in the orders a real simulator, driver or machine may
// produce: the backbox drawn lit, drawn and swapped before the main window's frame, in the middle
// of it or only every few frames, and contexts made current only when another one is. In each the
// main window's picture, its stereo picture and its menu are those of the usual order, and the
// snapshot key still writes the playfield's file (and the backbox's while it swaps every frame).
// The module forces its arcade camera over the host's perspective camera ("Force Arcade Mode").
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/standin_table_folder_win32.h"

namespace {

using hostrun::differingPixels;
using wintest::quote;

constexpr int kShot = 9, kSnapshotKey = 10, kMenuKey = 12, kMenuShot = 15, kFrames = 17;

struct OrderRun {
  pngtest::Image main, menu;
  bool playfieldFile = false, backboxFile = false;
  std::string trace;
};

// One run of "OrderTable" with "3D mode" `stereoMode` (`name` for its registry): the picture shown after frame kShot's swap,
// the menu ("Q" before frame kMenuKey) after kMenuShot's, Print Screen before kSnapshotKey.
void orderRun(const std::string& name, int stereoMode, const std::string& hostOptions, OrderRun* out) {
  settings::GlobalBlock g = settings::defaultGlobalBlock();
  g.fileRead = 1;
  g.forceArcadeMode = 1;
  g.stereoMode = stereoMode;
  g.stereoOnStart = 0;
  // One folder for every run (each a copy of the module): emptied and filled again each time.
  const std::string dir = standintest::prepareTableFolder("frame-order", g, 2, "OrderTable");  // Static Cam
  ASSERT_FALSE(dir.empty());
  const std::string shot = dir + "\\shot.png", menu = dir + "\\menu.png", trace = dir + "\\trace.txt";
  const std::string cmd = quote(hostrun::kLauncher) + " --dll " + quote(dir + "\\ZAX.dll") + " " +
                          quote(hostrun::kHost) + " --registry-scope order-" + name + " --reg-reset --reg ArcadeMode=0" +
                          " --frames " + std::to_string(kFrames) + " --shot-after-swap --shot " +
                          std::to_string(kShot) + ":" + quote(shot) + " --shot " + std::to_string(kMenuShot) + ":" +
                          quote(menu) + " --key " + std::to_string(kSnapshotKey) + ":0x2C --key " +
                          std::to_string(kMenuKey) + ":Q --trace " + quote(trace) + " --table " +
                          quote(dir + "\\OrderTable.fpt") + " " + hostOptions;
  ASSERT_EQ(wintest::runWait(cmd), 0) << cmd;
  out->main = hostrun::loadShot(shot);
  out->menu = hostrun::loadShot(menu);
  out->playfieldFile = GetFileAttributesA((dir + "\\OrderTable.png").c_str()) != INVALID_FILE_ATTRIBUTES;
  out->backboxFile = GetFileAttributesA((dir + "\\OrderTablebackglass.png").c_str()) != INVALID_FILE_ATTRIBUTES;
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  out->trace = text.str();
}

// Pixels below the information line at the top that differ between two pictures of one size.
int differing(const pngtest::Image& a, const pngtest::Image& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  if (a.width != b.width || a.height != b.height) return a.width * a.height;
  return differingPixels(a, b, 0, 0, a.width, a.height - 40, 60);
}

TEST(FrameOrder, MainViewStereoMenuAndSnapshotsHoldInEveryOrder) {
  OrderRun usual, usualStereo[4];
  orderRun("usual", 0, "", &usual);
  for (int mode = 1; mode <= 3; ++mode) orderRun("usual-" + std::to_string(mode), mode, "", &usualStereo[mode]);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(usual.playfieldFile && usual.backboxFile);
  const int menuPixels = differing(usual.menu, usual.main);
  ASSERT_GT(menuPixels, 10000) << "no menu in the usual order";

  const struct {
    const char* name;
    const char* options;
    bool backboxEveryFrame;
    std::vector<int> stereoModes;  // split screen, interlaced, anaglyph
  } orders[] = {
      {"lit-backbox-first", "--lit-backbox --backbox-order before", true, {1}},
      {"backbox-first", "--backbox-order before", true, {1, 2, 3}},
      {"backbox-mid-frame", "--backbox-order mid", true, {1}},
      {"backbox-every-third", "--backbox-every 3", false, {1}},
      {"current-when-changed", "--current-when-changed", true, {1}},
      {"current-when-changed-backbox-first-every-other",
       "--current-when-changed --backbox-order before --backbox-every 2", false, {3}},
  };
  for (const auto& o : orders) {
    SCOPED_TRACE(o.name);
    OrderRun mono;
    orderRun(o.name, 0, o.options, &mono);
    if (HasFatalFailure()) return;
    const int limit = mono.main.width * mono.main.height / 100;
    EXPECT_LT(differing(mono.main, usual.main), limit) << "the main window's picture";
    EXPECT_LT(differing(mono.menu, usual.menu), limit) << "the menu";
    EXPECT_TRUE(mono.playfieldFile);
    if (o.backboxEveryFrame) EXPECT_TRUE(mono.backboxFile);
    for (int mode : o.stereoModes) {
      OrderRun stereo;
      orderRun(std::string(o.name) + "-" + std::to_string(mode), mode, o.options, &stereo);
      if (HasFatalFailure()) return;
      EXPECT_LT(differing(stereo.main, usualStereo[mode].main), limit) << "3D mode " << mode;
    }
  }
}

// The backbox drawn and swapped in the middle of the main window's frame: the main window's
// frame goes on with the depth buffer it had (the simulator reads it at the window's centre
// before and after; once the forced camera draws, the playfield is there).
TEST(FrameOrder, ABackboxSwappedMidFrameLeavesTheMainWindowsDepth) {
  OrderRun mid;
  orderRun("backbox-mid-frame-depth", 0, "--backbox-order mid", &mid);
  if (HasFatalFailure()) return;
  std::istringstream lines(mid.trace);
  std::string line;
  int seen = 0;
  while (std::getline(lines, line)) {
    float before = 0, after = 0;
    if (std::sscanf(line.c_str(), "mid-frame depth %f %f", &before, &after) != 2) continue;
    ++seen;
    EXPECT_EQ(after, before) << line;
  }
  EXPECT_EQ(seen, kFrames);
  EXPECT_NE(mid.trace.find("mid-frame depth 0."), std::string::npos) << "no playfield at the centre";
}

}  // namespace

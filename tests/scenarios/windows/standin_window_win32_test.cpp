// The player window as players have it, in the stand-in simulator with the module: bordered, full screen, minimised
// and restored, left by Alt-Tab and come back to, resized and sized back, under "/play" with its own
// editor window. After each, the picture the window shows (mono and anaglyph) is the one of a session
// without the event (but for the host's frame-rate line), the menu opens over it and the snapshot
// key saves the playfield.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "make_table_writer.h"
#include "settings/settings_records.h"
#include "standin_trace.h"
#include "support/host_run_win32.h"

namespace {

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kOut;
using wintest::quote;
using wintest::runWait;

// The host's frame-rate line along the top differs from run to run.
constexpr int kFpsRows = 45;
constexpr int kEventsEnd = 8, kShot = 10, kMenuKey = 11, kMenuShot = 13, kSnapshotKey = 14, kFrames = 18;

struct WindowRun {
  pngtest::Image shot, menu;
  bool snapshot = false;
  standin::Trace trace;
};

WindowRun play(const std::string& name, int stereoMode, const std::string& options, int width = 640,
               int height = 480) {
  const std::string dir = kOut + "\\window-" + name;
  CreateDirectoryA(kOut.c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  WindowRun r;
  EXPECT_TRUE(hostrun::installModule(dir + "\\ZAX.dll"));
  settings::GlobalBlock g = settings::defaultGlobalBlock();
  g.fileRead = 1;
  g.stereoMode = stereoMode;
  g.stereoOnStart = 0;
  FILE* f = std::fopen((dir + "\\Reality.dat").c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (!f) return r;
  EXPECT_EQ(std::fwrite(&g, sizeof g, 1, f), 1u);
  std::fclose(f);
  maketable::TableSpec table;
  table.script = "' generated table\r\n";
  EXPECT_EQ(maketable::writeTable(table, dir + "\\Window.fpt"), "");
  for (const char* file : {"\\Window.png", "\\shot.png", "\\menu.png"}) DeleteFileA((dir + file).c_str());
  const std::string trace = dir + "\\trace.txt";
  const std::string cmd = quote(kLauncher) + " --dll " + quote(dir + "\\ZAX.dll") + " " + quote(kHost) +
                          " --registry-scope window-" + name +
                          " --reg-reset --reg ArcadeMode=1 --reg Width=" + std::to_string(width) + " --reg Height=" +
                          std::to_string(height) + " --frames " +
                          std::to_string(kFrames) + " --shot-after-swap --shot " + std::to_string(kShot) + ":" +
                          quote(dir + "\\shot.png") + " --shot " + std::to_string(kMenuShot) + ":" +
                          quote(dir + "\\menu.png") + " --key " + std::to_string(kSnapshotKey) + ":0x2C --key " +
                          std::to_string(kMenuKey) + ":Q --trace " + quote(trace) + " --table " +
                          quote(dir + "\\Window.fpt") + " " + options;
  EXPECT_EQ(runWait(cmd), 0) << cmd;
  hostrun::removeModule(dir);
  r.shot = hostrun::loadShot(dir + "\\shot.png");
  r.menu = hostrun::loadShot(dir + "\\menu.png");
  r.snapshot = GetFileAttributesA((dir + "\\Window.png").c_str()) != INVALID_FILE_ATTRIBUTES;
  std::string error;
  EXPECT_TRUE(standin::readTrace(trace, &r.trace, &error)) << error;
  return r;
}

struct Variant {
  const char* name;
  int stereoMode;  // 0 mono, 1 split screen, 3 anaglyph
  const char* options;
};

TEST(PlayerWindow, TheViewMenuStereoAndSnapshotsHoldThroughWindowEvents) {
  const Variant variants[] = {
      {"bordered", 0, "--player-window bordered"},
      {"play-editor", 0, "/play --editor-window"},
      {"minimised", 0, "--window-event 3:minimise --window-event 7:restore"},
      {"minimised-anaglyph", 3, "--window-event 3:minimise --window-event 7:restore"},
      {"alt-tab", 0, "--window-event 3:alt-tab --window-event 7:alt-tab-back"},
      {"resized", 0, "--window-event 3:resize=400x300 --window-event 7:resize=640x480"},
      {"resized-anaglyph", 3, "--window-event 3:resize=400x300 --window-event 7:resize=640x480"},
      {"minimised-split", 1, "--window-event 3:minimise --window-event 7:restore"},
      {"resized-split", 1, "--window-event 3:resize=400x300 --window-event 7:resize=640x480"},
  };
  const WindowRun mono = play("mono", 0, ""), split = play("split", 1, ""), anaglyph = play("anaglyph", 3, "");
  ASSERT_GT(mono.shot.width, 0);
  ASSERT_EQ(mono.menu.width, mono.shot.width);
  EXPECT_GT(hostrun::differingPixels(mono.shot, mono.menu, 0, 0, mono.shot.width, mono.shot.height, 30), 2000)
      << "the menu shows";
  EXPECT_GT(hostrun::differingPixels(mono.shot, anaglyph.shot, 0, 0, mono.shot.width, mono.shot.height, 30), 0)
      << "the anaglyph picture is not the mono one";
  EXPECT_TRUE(mono.snapshot);
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    const WindowRun r = play(v.name, v.stereoMode, v.options);
    const WindowRun& base = v.stereoMode == 3 ? anaglyph : v.stereoMode == 1 ? split : mono;
    ASSERT_EQ(r.shot.width, base.shot.width);
    ASSERT_EQ(r.menu.width, base.menu.width);
    EXPECT_EQ(hostrun::differingPixels(r.shot, base.shot, 0, 0, r.shot.width, r.shot.height - kFpsRows, 30), 0);
    EXPECT_GT(hostrun::differingPixels(r.shot, r.menu, 0, 0, r.shot.width, r.shot.height, 30), 2000) << "the menu shows";
    EXPECT_TRUE(r.snapshot);
    for (const standin::TraceFrame& f : r.trace.frames) {
      if (f.frame >= kEventsEnd) EXPECT_EQ(f.visible, 1) << "frame " << f.frame;
    }
  }
}

// Left by Alt-Tab after the module started (it brings the player window to the front once then), the
// player window is in the background until the player opens the menu: showing it brings the player
// window to the front again.
TEST(PlayerWindow, TheMenuBringsThePlayerWindowBackAfterAltTab) {
  constexpr int kAltTab = 8;
  const WindowRun r = play("alt-tab-menu", 0, "--no-backbox --window-event " + std::to_string(kAltTab) + ":alt-tab");
  int behind = 0, front = 0;
  for (const standin::TraceFrame& f : r.trace.frames) {
    if (f.frame >= kAltTab && f.frame < kMenuKey) behind += f.foreground == 0;
    if (f.frame > kMenuKey + 1) front += f.foreground == 1;
  }
  EXPECT_EQ(behind, kMenuKey - kAltTab) << "another program is in front after Alt-Tab";
  EXPECT_EQ(front, kFrames - kMenuKey - 2) << "the menu's show brings the player window back";
}

// Full screen: the window covers the monitor (the simulator sets the display to its registry size);
// the picture is the one of the borderless window of that size.
TEST(PlayerWindow, AFullScreenWindowShowsTheBorderlessWindowsPicture) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  const WindowRun popup = play("screen-popup", 0, "--no-backbox", w, h);
  const WindowRun full = play("screen-full", 0, "--no-backbox --player-window fullscreen", w, h);
  ASSERT_EQ(full.shot.width, w);
  ASSERT_EQ(popup.shot.width, w);
  EXPECT_EQ(hostrun::differingPixels(full.shot, popup.shot, 0, 0, w, h - kFpsRows, 30), 0);
  EXPECT_GT(hostrun::differingPixels(full.shot, full.menu, 0, 0, w, h, 30), 2000) << "the menu shows";
  EXPECT_TRUE(full.snapshot);
}

}  // namespace

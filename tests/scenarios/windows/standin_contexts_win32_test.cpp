// The simulator's OpenGL contexts in any order and number, with the module and a plug-in that is
// not a tracker, through the launcher: the backbox's context made after the player's lists are
// compiled and drawn, or before the player's; a third window with a context of its own; the
// backbox's context deleted while the player's is current or with none current; two play sessions
// in one process. In each the plug-in starts once and stops once per play session (at the
// player's context deletion), and the player window's picture (drawn by the New Renderer from the
// lists it captured) is the one the simulator's usual order gives at the same frame.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "standin_trace.h"
#include "support/host_run_win32.h"

namespace {

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kOut;
using wintest::quote;
using wintest::runWait;
using wintest::winPath;

constexpr int kFrames = 16;  // per session
constexpr int kShotFrame = 12;

// The renderer draws the player window: allowed globally, "Light System" 3 in every profile.
void writeRendererSettings(const std::string& dir) {
  settings::setModuleFolder(dir.c_str());
  settings::setTableName("");
  settings::GlobalBlock g = settings::defaultGlobalBlock();
  g.newRendererState = 1;
  g.fileRead = 1;
  FILE* f = std::fopen((dir + "\\Reality.dat").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(&g, sizeof g, 1, f), 1u);
  std::fclose(f);
  const double arcadeCamera[3] = {0, 500, 650};
  settings::SettingsBlock block;
  block.clear();
  for (int i = 0; i < 3; ++i) {
    block.profile(i) = settings::newDefaultProfile(arcadeCamera, false);
    block.profile(i).lightSystem = 3;
  }
  ASSERT_TRUE(settings::saveSettingsBlock(block, "default"));
}

struct HostRun {
  std::vector<std::string> events;  // the plug-in's
  pngtest::Image shot;
  standin::Trace trace;
};

void run(const std::string& name, const std::string& args, int shotFrame, HostRun* out) {
  const std::string dir = kOut + "\\contexts-" + name;
  CreateDirectoryA(kOut.c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  CreateDirectoryA((dir + "\\plugins").c_str(), nullptr);
  const std::string png = dir + "\\shot.png", trace = dir + "\\trace.txt", events = dir + "\\plugins\\events.log";
  // Each run starts from the settings written here: what an earlier run left goes.
  for (const std::string& folder : {dir, dir + "\\plugins"})
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.is_regular_file()) std::filesystem::remove(entry.path());
  const std::string dll = dir + "\\ZAX.dll";
  ASSERT_TRUE(hostrun::installModule(dll));
  ASSERT_TRUE(CopyFileA(winPath(FX_EFFECTS_DLL).c_str(), (dir + "\\plugins\\fx_effects.dll").c_str(), FALSE));
  writeRendererSettings(dir);
  if (::testing::Test::HasFatalFailure()) return;
  const std::string cmd = quote(kLauncher) + " --dll " + quote(dll) + " " + quote(kHost) + " --registry-scope contexts-" +
                          name + " --reg-reset --reg ArcadeMode=1 --frames " + std::to_string(kFrames) +
                          " --shot-after-swap --shot " + std::to_string(shotFrame) + ":" + quote(png) + " --trace " +
                          quote(trace) + " --expect-module ZAX.dll " + args;
  const int exitCode = runWait(cmd);
  // The module's copies are large: they go whatever the run gave.
  for (const std::string& copy : {dll, dir + "\\renderingengine.dll", dir + "\\plugins\\fx_effects.dll"})
    DeleteFileA(copy.c_str());
  ASSERT_EQ(exitCode, 0) << cmd;
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);) out->events.push_back(line);
  out->shot = hostrun::loadShot(png);
  std::string error;
  ASSERT_TRUE(standin::readTrace(trace, &out->trace, &error)) << error;
}

// Pixels that differ between two pictures of the player window, below the information line (its
// frame rate is the machine's).
int differingBelowInfoLine(const pngtest::Image& a, const pngtest::Image& b) {
  constexpr int kInfoLineRows = 40;
  return hostrun::differingPixels(a, b, 0, 0, b.width, b.height - kInfoLineRows, 12);
}

// The plug-in's starts and stops in order, and whether it drew between each start and its stop.
std::string playOf(const std::vector<std::string>& events) {
  std::string out;
  int drawn = 0;
  for (const std::string& e : events) {
    if (e == "A osd") ++drawn;
    if (e != "A start" && e != "A stop") continue;
    if (e == "A stop") out += drawn > 0 ? " drew" : " idle";
    out += e == "A start" ? " start" : " stop";
    drawn = 0;
  }
  return out;
}

TEST(Contexts, InAnyOrderAndNumberThePlayerWindowPlaysOneSessionEach) {
  HostRun usual;
  run("usual", "", kShotFrame, &usual);
  if (HasFatalFailure()) return;
  ASSERT_EQ(playOf(usual.events), " start drew stop");

  struct Case {
    const char* name;
    const char* args;
  } cases[] = {
      {"backbox-late", "--backbox-context frame:8"},
      {"backbox-first", "--backbox-context first"},
      {"third", "--third-context"},
      {"delete-player-current", "--backbox-delete player"},
      {"delete-none-current", "--backbox-delete none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostRun r;
    run(c.name, c.args, kShotFrame, &r);
    if (HasFatalFailure()) return;
    EXPECT_EQ(playOf(r.events), " start drew stop");
    EXPECT_TRUE(r.trace.ended);
    EXPECT_EQ(differingBelowInfoLine(r.shot, usual.shot), 0);
  }

  // The second session's picture: the same frame of one longer session.
  HostRun twice, longer;
  run("two-sessions", "--sessions 2", kFrames + kShotFrame, &twice);
  if (HasFatalFailure()) return;
  run("one-longer-session", "--frames " + std::to_string(2 * kFrames), kFrames + kShotFrame, &longer);
  if (HasFatalFailure()) return;
  EXPECT_EQ(playOf(twice.events), " start drew stop start drew stop");
  EXPECT_EQ(differingBelowInfoLine(twice.shot, longer.shot), 0);
}

}  // namespace

// Fixture plug-ins beside the module in the stand-in simulator: the plug-ins that are not trackers
// start once at the module's initialisation, draw on every frame's overlay, add to the menu's
// drawing only while the menu is shown, and stop when the host deletes its context; the tracker
// plug-in of a camera mode that is not current gets none of these calls. When the host's process
// ends, no plug-in code runs after the plug-ins' own detach.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process_win32.h"
#include "support/module_files_win32.h"
#include "support/temp_folder.h"

namespace {

using wintest::quote;
using wintest::runWait;
using wintest::winPath;

const char* const kFixtures[] = {"fx_effects.dll", "fx_noload.dll", "fx_tracker.dll", "fx_leftover.dll"};

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(PluginsInHost, OtherPluginsStartOnceDrawEachFrameAndStopWithTheContext) {
  const std::string dir = testsupport::makeTempDir("zax-plugins-host-");
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(CreateDirectoryA((dir + "\\plugins").c_str(), nullptr));
  const std::string dll = dir + "\\ZAX.dll";
  ASSERT_TRUE(wintest::installFile(winPath(ZAX_MODULE_DLL), dll));
  for (const char* name : kFixtures) {
    const std::string from = winPath(std::string(ZAX_FIXTURE_DIR) + "/" + name);
    ASSERT_TRUE(wintest::installFile(from, dir + "\\plugins\\" + name)) << name;
  }

  // The menu key opens the menu before frame 12 and closes it before frame 20.
  const std::string cmd = quote(winPath(LAUNCHER_EXE)) + " --dll " + quote(dll) + " " +
                          quote(winPath(STANDIN_HOST_EXE)) +
                          " --registry-scope plugins-host --reg-reset --reg ArcadeMode=1 --reg Width=1024"
                          " --reg Height=768 --no-backbox --frames 30 --key 12:0xC0 --key 20:0xC0";
  ASSERT_EQ(runWait(cmd), 0) << cmd;

  const std::vector<std::string> events = readLines(dir + "\\plugins\\events.log");
  std::string all;
  for (const std::string& e : events) all += e + "\n";
  SCOPED_TRACE(all);
  auto count = [&](const char* e) { return std::count(events.begin(), events.end(), std::string(e)); };
  auto first = [&](const char* e) { return std::find(events.begin(), events.end(), std::string(e)) - events.begin(); };
  auto last = [&](const char* e) {
    return static_cast<long>(events.rend() - std::find(events.rbegin(), events.rend(), std::string(e))) - 1;
  };

  for (const char* tag : {"A", "D"}) {
    const std::string t = tag;
    const auto start = (t + " start"), stop = (t + " stop"), osd = (t + " osd"), hud = (t + " hud");
    EXPECT_EQ(count(start.c_str()), 1) << tag;
    EXPECT_EQ(count(stop.c_str()), 1) << tag;
    EXPECT_GE(count(osd.c_str()), 10) << tag;
    EXPECT_GE(count(hud.c_str()), 1) << tag;
    EXPECT_LT(count(hud.c_str()), count(osd.c_str()) - 5) << tag;
    EXPECT_LT(first(start.c_str()), first(osd.c_str())) << tag;
    EXPECT_LT(last(osd.c_str()), first(stop.c_str())) << tag;
    EXPECT_LT(last(hud.c_str()), first(stop.c_str())) << tag;
  }
  for (const char* e : {"C start", "C stop", "C osd", "C hud"}) EXPECT_EQ(count(e), 0) << e;
  // The host ends its process without unloading the module: the plug-ins' libraries get their own
  // detach first, and nothing of theirs may be called after it.
  for (const char* tag : {"A", "C", "D"}) {
    const std::string t = tag;
    const long detach = last((t + " detach").c_str());
    ASSERT_LT(detach, static_cast<long>(events.size())) << tag << " was not detached";
    for (size_t i = static_cast<size_t>(detach) + 1; i < events.size(); ++i)
      EXPECT_NE(events[i].rfind(t + " ", 0), 0u) << events[i] << " after " << tag << " detach";
  }
  EXPECT_EQ(count("B load"), 0);

  // The copies of the module and the plug-ins are large; the settings files the module wrote stay.
  for (const char* name : kFixtures) DeleteFileA((dir + "\\plugins\\" + name).c_str());
  DeleteFileA(dll.c_str());
}

}  // namespace

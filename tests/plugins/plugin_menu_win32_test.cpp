// The built module with a real tracker plug-in that builds its menu with every menu export: the
// exports are found by name through the handle ZAX_load receives, take their arguments as the
// plug-in header declares them, and answer as the plug-in expects.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/module_files_win32.h"
#include "support/temp_folder.h"

namespace {
std::vector<std::string> g_events;
}  // namespace

extern "C" __declspec(dllexport) void zaxMenuEvent(const char* what) {
  g_events.emplace_back(what ? what : "(null)");
}

namespace {

using wintest::windowsPath;

using wintest::exported;

// Names and identifiers of BT::GetTrackersList.
std::vector<std::pair<std::string, int32_t>> trackers(HMODULE zax) {
  std::vector<std::pair<std::string, int32_t>> out;
  const auto list = exported<const char* (*)()>(zax, "_ZN2BT15GetTrackersListEv");
  if (!list) return out;
  for (const char* p = list(); *p && out.size() < 100; p += std::strlen(p) + 1 + 4) {
    int32_t id;
    std::memcpy(&id, p + std::strlen(p) + 1, 4);
    out.emplace_back(p, id);
  }
  return out;
}

TEST(PluginMenuInModule, ATrackerPluginBuildsItsMenuThroughTheExports) {
  const std::string folder = testsupport::makeTempDir("zax-menu-");
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(CreateDirectoryA((folder + "\\plugins").c_str(), nullptr));
  ASSERT_TRUE(wintest::installFile(windowsPath(ZAX_MODULE_DLL), folder + "\\ZAX.dll"));
  ASSERT_TRUE(wintest::installFile(windowsPath(ZAX_MENU_FIXTURE), folder + "\\plugins\\fx_menu.dll"));

  HMODULE zax = LoadLibraryA((folder + "\\ZAX.dll").c_str());
  ASSERT_NE(zax, nullptr);
  EXPECT_EQ(g_events, (std::vector<std::string>{"submenus -1 -2", "position -1 -1", "data all same same",
                                                 "camera ok"}));
  const auto listed = trackers(zax);
  EXPECT_NE(std::find(listed.begin(), listed.end(), std::make_pair(std::string("MenuCam"), 12)), listed.end());

  // Outside a plug-in's ZAX_load a menu is not created; bad arguments are ignored.
  const auto create = exported<void (*)(unsigned, const char*, const char*)>(zax, "ZAX_menu_create");
  const auto info = exported<void (*)(int, const char*)>(zax, "ZAX_menu_add_info");
  const auto position = exported<void (*)(int*, int*)>(zax, "ZAX_get_menu_position");
  ASSERT_TRUE(create && info && position);
  create(13, "Late", "not loading");
  info(12, nullptr);
  info(-1000, "x");
  int menu = 0, row = 0;
  position(&menu, &row);
  EXPECT_EQ(menu, -1);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(trackers(zax).size(), listed.size());

  g_events.clear();
  FreeLibrary(zax);
  // The outside program's first tracker call started the Wiimote search, whose threads keep the
  // module loaded until they end: the unload comes then.
  const std::string path = folder + "\\ZAX.dll";
  for (int i = 0; i < 400 && GetModuleHandleA(path.c_str()); ++i) Sleep(50);
  EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr);
  EXPECT_EQ(g_events, std::vector<std::string>{"value 1.00 selection 0"});
}

}  // namespace

// A tracker plug-in's menu in the stand-in simulator, driven by the menu keys: Right on the
// camera-mode row reaches the plug-in's camera mode and its root list, Down and Enter open its
// submenu, Right edits its value and switch rows, Enter on its button calls the plug-in's action
// with the key, and the back row returns. The plug-in reports ZAX_get_menu_position each time it
// changes while its menu is shown.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "settings/settings_records.h"
#include "support/child_process_win32.h"
#include "support/module_files_win32.h"
#include "support/temp_folder.h"

namespace {

using wintest::quote;
using wintest::runWait;
using wintest::winPath;

constexpr int kMenu = 0xC0, kRight = 39, kDown = 40, kEnter = 13;

TEST(PluginMenuInHost, KeysWalkATrackerPluginsMenuAndReachItsVariables) {
  const std::string dir = testsupport::makeTempDir("zax-menu-host-");
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(CreateDirectoryA((dir + "\\plugins").c_str(), nullptr));
  const std::string dll = dir + "\\ZAX.dll", plugin = dir + "\\plugins\\fx_menu.dll";
  ASSERT_TRUE(wintest::installFile(winPath(ZAX_MODULE_DLL), dll));
  ASSERT_TRUE(wintest::installFile(winPath(ZAX_MENU_FIXTURE), plugin));

  // The advanced menu, so that it opens on the "Future Pinball" camera mode's list (mode 1); four
  // Right keys on its camera-mode row reach mode 5, the plug-in's.
  settings::GlobalBlock global = settings::defaultGlobalBlock();
  global.basicMenu = 0;
  {
    std::ofstream out(dir + "\\Reality.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&global), sizeof global);
    ASSERT_TRUE(out.good());
  }
  const int keys[] = {kMenu, kRight, kRight, kRight, kRight, kDown, kEnter, kRight,
                      kDown, kDown,  kRight, kDown,  kEnter, kDown, kEnter, kMenu};
  std::string keyArgs;
  int frame = 12;
  for (int k : keys) {
    keyArgs += " --key " + std::to_string(frame) + ":" + std::to_string(k);
    frame += 3;
  }
  const std::string cmd = quote(winPath(LAUNCHER_EXE)) + " --dll " + quote(dll) + " " +
                          quote(winPath(STANDIN_HOST_EXE)) +
                          " --registry-scope plugin-menu-host --reg-reset --reg ArcadeMode=1 --reg Width=1024"
                          " --reg Height=768 --no-backbox --frames " +
                          std::to_string(frame + 5) + keyArgs;
  ASSERT_EQ(runWait(cmd), 0) << cmd;

  std::vector<std::string> events;
  std::ifstream in(dir + "\\plugins\\menu_events.log");
  for (std::string line; std::getline(in, line);) events.push_back(line);
  const std::vector<std::string> expected = {
      "submenus -1 -2", "position -1 -1", "data all same same", "camera ok",
      "position 12 0",   // the plug-in's root list, its title row
      "position 12 3",   // Down: "Open", past the two rows that cannot be selected
      "position -2 1",   // Enter: the submenu, its value row
      "position -2 2",   // Down twice: the unit row, then the switch
      "position -2 3",
      "position -2 4",   // Down: the button
      "pressed 13",      // Enter calls the action with the key
      "position -2 5",   // Down: the back row
      "position 12 3",   // Enter goes back to the row it came from
      "value 1.50 selection 1",
  };
  EXPECT_EQ(events, expected);

  DeleteFileA(plugin.c_str());
  DeleteFileA(dll.c_str());
}

}  // namespace

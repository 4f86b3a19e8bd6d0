#pragma once
// Menus built by plug-ins through the exported menu functions, driven through the menu's own key
// handling: the fixture that resets the menu, the settings and the plug-in registry, loads plug-in
// records whose ZAX_load creates their menu, and reads the rows back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/camera_frame.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "plugins/plugin_loader.h"
#include "plugins/plugin_menu.h"
#include "plugins/plugin_registry.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "zax_plugin.h"

namespace menutest {

using hud::MenuList;

// In plugin_menu_test_tracking.cpp: the tracking headers and the plug-in header both declare the
// tracking record.
void resetTracking();
void setTrackedPoint(double x, double y, double z);
void runFrame(int frame, bool hostOwnCamera, int forceArcadeMode);

inline constexpr int kLeft = 37, kRight = 39, kDown = 40, kEnter = 13;

inline bool noKeyHeld(int) { return false; }

// Texts of a list's rows in flattened order (inline lists followed), up to the terminator.
inline std::vector<std::string> flatTexts(MenuList list) {
  std::vector<std::string> out;
  hud::menuWalk(
      list,
      [](hud::CMenuBase* row, int, void* ctx) {
        static_cast<std::vector<std::string>*>(ctx)->push_back(row->getText());
        return true;
      },
      &out);
  return out;
}

inline std::vector<std::string> rawTexts(MenuList list) {
  std::vector<std::string> out;
  for (int i = 0; list && i < 1000 && list[i] && list[i]->getText(); ++i)
    out.push_back(list[i]->getText());
  return out;
}

class PluginMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hud::menuReset();
    settings::resetStore();
    camera::resetFrameCamera();
    menutest::resetTracking();
    hud::setKeyDownQuery(noKeyHeld);
    hud::resetBasicMenuProxies();
    ASSERT_TRUE(hud::registerMenuTree());
    plugins::pluginRegistry().clear();
    plugins::setLoadingPluginIndex(-1);
    plugins::resetPluginMenus();
    settings::liveProfile().cameraMode = 4;
  }
  void TearDown() override {
    plugins::resetPluginMenus();
    plugins::pluginRegistry().clear();
    hud::menuReset();
  }

  // Loads a plug-in record and runs its "ZAX_load", which creates its menu. Returns its index.
  static int load(unsigned id, const char* name, const char* help = "help",
                  int (*camView)() = nullptr) {
    plugins::PluginRecord r;
    r.hudCamView = camView;
    const int index = plugins::pluginRegistry().add(r);
    plugins::setLoadingPluginIndex(index);
    ZAX_menu_create(id, name, help);
    plugins::setLoadingPluginIndex(-1);
    return index;
  }
  static const plugins::PluginRecord& rec(int index) { return plugins::pluginRegistry().at(index); }

  // Shows a list and selects the first row whose text contains needle.
  static void show(MenuList list, const char* needle = nullptr) {
    hud::menuVisible = true;
    hud::currentList = list;
    hud::selectedIndex = 0;
    if (!needle) return;
    std::vector<std::string> texts = flatTexts(list);
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i].find(needle) != std::string::npos) {
        hud::selectedIndex = static_cast<int>(i);
        return;
      }
    ADD_FAILURE() << "no row " << needle;
  }
};

}  // namespace menutest

#pragma once
// Menu rows in a list of the test's own: the menu reset, a settings folder of its own, the left
// Shift key the test holds, and the navigation keys' codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "hud/hud_menu_items.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"

namespace menu_test {

using namespace hud;
using testsupport::makeTempDir;

inline constexpr int kUp = 38, kDown = 40, kLeft = 37, kRight = 39, kEnter = 13;

inline bool g_shift = false;
inline bool shiftQuery(int vk) { return vk == kKeyLeftShift && g_shift; }

inline bool g_visible = true;
inline bool visibleFlag() { return g_visible; }

class Menu : public ::testing::Test {
 protected:
  void SetUp() override {
    menuReset();
    settings::resetStore();
    dir_ = makeTempDir("zax-menu-");
    ASSERT_FALSE(dir_.empty());
    settings::setModuleFolder(dir_.c_str());
    settings::globalBlock().basicMenu = 0;
    settings::globalBlock().forceArcadeMode = 0;
    setKeyDownQuery(shiftQuery);
    g_shift = false;
    g_visible = true;
    menuVisible = true;
  }
  void TearDown() override {
    menuReset();
    settings::resetStore();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
  void show(MenuList list, int index = 0) {
    currentList = list;
    selectedIndex = index;
  }
};

}  // namespace menu_test

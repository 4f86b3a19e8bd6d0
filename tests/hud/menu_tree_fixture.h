#pragma once
// The whole menu tree, built and registered over a reset menu and a settings folder of the test's
// own, with lookups of its lists and rows by name.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "camera/camera_frame.h"
#include "hud/hud_keys.h"
#include "hud/hud_menu_items.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"

namespace menu_tree_test {

using namespace hud;
using testsupport::makeTempDir;

inline constexpr int kUp = 38, kDown = 40, kLeft = 37, kRight = 39, kEnter = 13;

inline bool noKeyHeld(int) { return false; }

class MenuTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    menuReset();
    settings::resetStore();
    camera::resetFrameCamera();
    resetBasicMenuProxies();
    menuTreeEntries() = MenuTreeEntries{};
    pluginEffectVars() = PluginEffectVars{};
    dir_ = makeTempDir("zax-tree-");
    ASSERT_FALSE(dir_.empty());
    settings::setModuleFolder(dir_.c_str());
    setKeyDownQuery(noKeyHeld);
    tree_ = &buildMenuTree();
    ASSERT_TRUE(registerMenuTree());
  }
  void TearDown() override {
    clearPluginMenus();  // plug-in menus live for the process: the next test starts with none
    menuReset();
    settings::resetStore();
    camera::resetFrameCamera();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Host draws with its own camera and nothing forces arcade mode: arcade mode is off.
  void arcadeOff() {
    camera::frameCamera().hostOwnCamera = 1;
    settings::globalBlock().forceArcadeMode = 0;
  }
  MenuList named(const char* name) {
    for (const NamedList& n : tree_->all)
      if (std::strcmp(n.name, name) == 0) return n.list;
    ADD_FAILURE() << "no list " << name;
    return nullptr;
  }
  // Raw index of the first row in a list whose text contains needle (-1 when none).
  static int rowIndex(MenuList list, const char* needle) {
    for (int i = 0; list && list[i] && list[i]->getText(); ++i)
      if (std::strstr(list[i]->getText(), needle)) return i;
    return -1;
  }
  // Flattened index of such a row in the current list.
  static int flatIndex(const char* needle) {
    for (int i = 0; i < kMaxFlatRows; ++i) {
      CMenuBase* r = menuRowAt(currentList, i);
      if (!r) return -1;
      if (std::strstr(r->getText(), needle)) return i;
    }
    return -1;
  }
  std::string dir_;
  MenuTree* tree_ = nullptr;
};

}  // namespace menu_tree_test

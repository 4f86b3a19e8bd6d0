// The Config pages: the cabinet's rows in the chosen unit, the Reality mode's inline rows, the menu
// type chosen there, and the rows that redefine the keys.
#include <gtest/gtest.h>

#include <cstring>

#include "hud/hud_key_file.h"
#include "menu_tree_fixture.h"

namespace {

using namespace menu_tree_test;

// The height is stored in inches. With units 1, 42 shows as 42 × 2.54 = 106.68 cm, and 100 typed
// in centimetres is stored as 100 / 2.54, about 39.37.
TEST_F(MenuTreeTest, CentimetresShowFrontCabHeightConverted) {
  settings::GlobalBlock& g = settings::globalBlock();
  g.frontCabHeight = 42;
  g.units = 1;
  MenuList cab = named("Reality: Cab");
  int i = rowIndex(cab, "Front Cab Height");
  ASSERT_GE(i, 0);
  EXPECT_NE(std::strstr(cab[i]->getText(), "106.68 #r65##-cm"), nullptr) << cab[i]->getText();
  typedValue = 100;  // typed in centimetres
  cab[i]->onKey(48);
  EXPECT_NEAR(g.frontCabHeight, 100 / 2.54, 1e-9);
}

TEST_F(MenuTreeTest, RealityModeSwitchChangesTheInlineRows) {
  settings::GlobalBlock& g = settings::globalBlock();
  g.cabMode = 0;
  currentList = tree_->reality;
  // In mode 0 the Shift-Y row sits inline after Mode and TV angle is absent. Mode 1 swaps them,
  // matching the Reality: Cab and Reality: Desktop lists of the help table.
  selectedIndex = flatIndex("Mode:");
  ASSERT_GT(selectedIndex, 0);
  EXPECT_GT(flatIndex("Shift-Y"), selectedIndex);
  EXPECT_LT(flatIndex("TV angle"), 0);
  menuHandleKey(kRight);
  EXPECT_EQ(g.cabMode, 1);
  EXPECT_LT(flatIndex("Shift-Y"), 0);
  EXPECT_GT(flatIndex("TV angle"), selectedIndex);
}

TEST_F(MenuTreeTest, LeavingConfigAfterChoosingBasicGoesToTheBasicMenu) {
  settings::GlobalBlock& g = settings::globalBlock();
  g.forceArcadeMode = 1;
  g.basicMenu = 0;
  settings::liveProfile().cameraMode = 1;
  menuInit();
  ASSERT_EQ(currentList, tree_->roots[1]);
  selectedIndex = flatIndex("Config");
  menuHandleKey(kEnter);
  ASSERT_EQ(currentList, tree_->config);
  selectedIndex = flatIndex("Menu type");
  CMenuBase* row = menuRowAt(currentList, selectedIndex);
  // The row's text, and its write to basicMenu, happen when the row is drawn through isVisible,
  // not on the key press alone.
  row->isVisible();  // drawn: "Advanced"
  EXPECT_NE(std::strstr(row->getText(), "Advanced"), nullptr);
  menuHandleKey(kLeft);
  row->isVisible();  // drawn again: the choice reaches the setting
  EXPECT_EQ(g.basicMenu, 1);
  selectedIndex = flatIndex("back to previous menu");
  menuHandleKey(kEnter);
  // Since basicMenu is now 1, going back from Config lands on the basic home list with the
  // navigation stack emptied.
  EXPECT_EQ(currentList, tree_->basic);
  EXPECT_EQ(navStack, nullptr);
}

TEST_F(MenuTreeTest, RedefineKeysRowsEditTheBindingsAndResetRestoresThem) {
  keysReset();
  // Any key file that gets written goes to the fixture's folder.
  setKeyFileFolder(dir_.c_str());
  MenuList keys = tree_->redefineKeys;
  static const char* const labels[kBindingCount] = {
      "#-Menu:", "#-Menu2:", "#-Left:", "#-Right:", "#-Up:", "#-Down:", "#-Enter:", "#-Snapshot:",
      "#-3DSwitch:", "#-Save TableName.xml:", "#-Head Tracking On/Off:",
      "#-Force Arcade Mode On/Off:"};
  for (int b = 0; b < kBindingCount; ++b) {
    int i = rowIndex(keys, labels[b]);
    ASSERT_GE(i, 0) << labels[b];
    auto* row = dynamic_cast<CMenuKey*>(keys[i]);
    ASSERT_NE(row, nullptr) << labels[b];
    // Each labelled row edits keyCodes at its own binding index and carries a capture hook.
    EXPECT_EQ(row->keyCode, &keyCodes[b]) << labels[b];
    EXPECT_NE(row->capture, nullptr);
  }
  keyCodes[kBindMenu] = 'Z';
  currentList = keys;
  selectedIndex = flatIndex("reset to DEFAULT");
  ASSERT_GT(selectedIndex, 0);
  // The reset row is pressed with the Enter binding from navKeys. It restores the default Menu key
  // and keeps the keys list open, and the later keysReset leaves defaults for the tests that
  // follow.
  menuHandleKey(navKeys().enter);
  EXPECT_EQ(keyCodes[kBindMenu], keyDefault(kBindMenu));
  EXPECT_EQ(currentList, keys);
  keysReset();
}

}  // namespace

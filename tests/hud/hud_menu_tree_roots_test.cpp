// The camera modes' root lists and the home lists: walking the modes, the home list by arcade mode
// and menu type, and the plain Config row of each mode.
#include <gtest/gtest.h>

#include <cstring>

#include "menu_tree_fixture.h"

namespace {

using namespace menu_tree_test;

TEST_F(MenuTreeTest, WalkToStaticCamAndStepCamX) {
  settings::ProfileRecord& p = settings::liveProfile();
  settings::globalBlock().basicMenu = 0;
  settings::globalBlock().forceArcadeMode = 1;
  p.cameraMode = 1;
  menuInit();
  menuVisible = true;
  ASSERT_EQ(currentList, tree_->roots[1]);
  menuHandleKey(kRight);  // camera mode row: Future Pinball -> Static Cam
  EXPECT_EQ(p.cameraMode, 2);
  ASSERT_EQ(currentList, tree_->roots[2]);
  menuHandleKey(kDown);
  CMenuBase* row = menuRowAt(currentList, selectedIndex);
  ASSERT_NE(std::strstr(row->getText(), "Cam X"), nullptr);
  const double before = p.camPos[0];
  menuHandleKey(kRight);
  EXPECT_DOUBLE_EQ(p.camPos[0], before + 1);
  EXPECT_FALSE(settings::settingsSaved);
  menuHandleKey(kUp);
  menuHandleKey(kLeft);  // back to Future Pinball
  EXPECT_EQ(p.cameraMode, 1);
  EXPECT_EQ(currentList, tree_->roots[1]);
}

TEST_F(MenuTreeTest, HomeListsFollowArcadeModeAndMenuType) {
  settings::GlobalBlock& g = settings::globalBlock();
  arcadeOff();
  g.basicMenu = 0;
  menuInit();
  EXPECT_EQ(currentList, tree_->nonArcade);
  g.basicMenu = 1;
  menuInit();
  EXPECT_EQ(currentList, tree_->basic);
  EXPECT_EQ(tree_->roots[3][0]->overlayKind, 2);
  EXPECT_EQ(tree_->calibrationBoard[0]->overlayKind, 3);
}

TEST_F(MenuTreeTest, ConfigRowOfTheCameraModeListsIsPlain) {
  for (int mode = 1; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    MenuList l = tree_->roots[mode];
    const int i = rowIndex(l, "Config#m350#");
    ASSERT_GE(i, 0);
    EXPECT_STREQ(l[i]->getText(), "Config#m350#");
    auto* sub = dynamic_cast<CMenuSubMenu*>(l[i]);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->child, tree_->config);
  }
}

}  // namespace

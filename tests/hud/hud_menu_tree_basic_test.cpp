// The basic menu: its light, day/night, reflections, light-mode and aspect proxies kept in step
// with the settings, its rows outside arcade mode, and the fast step of its scale row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_tree_fixture.h"

namespace {

using namespace menu_tree_test;

// The assertions expect brightness to read as lightDiffuse minus 1 (1.5 gives 0.5, 0.8 gives
// -0.2). A set brightness writes lightDiffuse back as brightness plus 1, lightSize 1.0 and
// lightSpecular as 0.75 times the new diffuse, so 0.25 gives 1.25 and 0.9375.
TEST_F(MenuTreeTest, BasicMenuLightProxiesFollowTheSettings) {
  settings::ProfileRecord& p = settings::liveProfile();
  MenuTreeState& s = menuTreeState();
  p.lightDiffuse = 1.5;
  reconcileBrightness();  // not set: derived
  EXPECT_DOUBLE_EQ(s.brightness, 0.5);
  p.lightDiffuse = 0.8;   // the settings changed elsewhere: the unchanged proxy follows
  reconcileBrightness();
  EXPECT_NEAR(s.brightness, -0.2, 1e-12);
  s.brightness = 0.25;    // the user's value is applied
  reconcileBrightness();
  EXPECT_DOUBLE_EQ(p.lightDiffuse, 1.25);
  EXPECT_DOUBLE_EQ(p.lightSize, 1.0);
  EXPECT_DOUBLE_EQ(p.lightSpecular, 0.75 * 1.25);
  // The value is clamped to the top of its range, 1.0, which writes lightDiffuse 2.0.
  s.brightness = 5;       // clamped
  reconcileBrightness();
  EXPECT_DOUBLE_EQ(s.brightness, 1.0);
  EXPECT_DOUBLE_EQ(p.lightDiffuse, 2.0);

  // With lightSystem 2, these attenuations read as day/night 2.0. Setting 0 writes 1.0 into the
  // first main and first table attenuations, 0.0 into the third table entry and 0.125 into
  // ambient.
  p.mainLightAtten[0] = 10;
  p.tableLightsAtten[0] = 0.1;
  p.lightSystem = 2;
  reconcileDayNight();
  EXPECT_DOUBLE_EQ(s.dayNight, 2.0);
  s.dayNight = 0;
  reconcileDayNight();
  EXPECT_DOUBLE_EQ(p.mainLightAtten[0], 1.0);
  EXPECT_DOUBLE_EQ(p.tableLightsAtten[0], 1.0);
  EXPECT_DOUBLE_EQ(p.tableLightsAtten[2], 0.0);
  EXPECT_NEAR(p.lightAmbient, 0.125, 1e-12);

  // Reflections: Specular / Diffuse = 7.5 -> b = 1; r = 7.5.
  p.lightDiffuse = 1;
  p.lightSpecular = 7.5;
  s.brightness = s.brightnessPrev = 0;
  reconcileReflections();
  EXPECT_NEAR(s.reflections, 1.0, 1e-12);
  EXPECT_NEAR(p.lightSpecular, 7.5, 1e-9);
  EXPECT_NEAR(p.srcSpecular, 3.0, 1e-12);
  EXPECT_DOUBLE_EQ(p.srcGamma, 2.2);
}

TEST_F(MenuTreeTest, MenuTypeAndModeAndAspectProxies) {
  MenuTreeState& s = menuTreeState();
  settings::GlobalBlock& g = settings::globalBlock();
  settings::ProfileRecord& p = settings::liveProfile();
  // Menu type and basicMenu map inversely: basicMenu 1 reads as type 0, and type 1 writes
  // basicMenu 0.
  g.basicMenu = 1;
  reconcileMenuType();
  EXPECT_EQ(s.menuType, 0);  // "Basic"
  s.menuType = 1;
  reconcileMenuType();
  EXPECT_EQ(g.basicMenu, 0);

  p.cameraMode = 0;
  p.lightSystem = 2;
  p.lockLightPosition = 0;
  // The light-mode check moves cameraMode from 0 to 2. lightSystem 2 with the lock off reads as
  // lightMode 1, and lightMode 0 turns the lock on while lightSystem stays 2.
  reconcileLightMode();
  EXPECT_EQ(p.cameraMode, 2);
  EXPECT_EQ(s.lightMode, 1);
  s.lightMode = 0;  // "FP 1": lock on
  reconcileLightMode();
  EXPECT_EQ(p.lockLightPosition, 1);
  EXPECT_EQ(p.lightSystem, 2);

  g.forceArcadeMode = 1;
  p.tableScale[1] = 2.0;
  p.tableScale[0] = 2.0;
  p.tableTranslate[0] = 5;
  // Aspect reads as tableScale[0] over tableScale[1], so 2.0 / 2.0 = 1.0. Setting 1.1 writes 2.2
  // into tableScale[0], 2.0 into tableScale[2] and 0 into tableTranslate[0]. Outside arcade mode
  // the check returns false.
  ASSERT_TRUE(reconcileAspect());
  EXPECT_DOUBLE_EQ(s.aspect, 1.0);
  s.aspect = 1.1;
  reconcileAspect();
  EXPECT_NEAR(p.tableScale[0], 2.2, 1e-12);
  EXPECT_DOUBLE_EQ(p.tableScale[2], 2.0);
  EXPECT_DOUBLE_EQ(p.tableTranslate[0], 0.0);
  arcadeOff();
  EXPECT_FALSE(reconcileAspect());
}

TEST_F(MenuTreeTest, BasicMenuOutsideArcadeModeShowsOnlyLightRowsAndOptions) {
  arcadeOff();
  int enabled = 0, aoMode = 0, aoType = 2;
  double v[4] = {0, 0, 0, 0};
  // The seven pointers follow the order the bloom test uses: the enabled flag, four bloom values,
  // then the AO mode and type. An aoType of 2 is what row 7 shows as fastest / hi.
  pluginEffectVars() = {&enabled, &v[0], &v[1], &v[2], &v[3], &aoMode, &aoType};
  std::vector<std::string> shown;
  MenuList b = tree_->basic;
  // A null entry ends the list, and so does a row whose text is null.
  for (int i = 0; b[i] && b[i]->getText(); ++i)
    if (b[i]->isVisible()) shown.push_back(b[i]->getText());
  ASSERT_EQ(shown.size(), 9u);
  EXPECT_NE(shown[2].find("Brightness"), std::string::npos);
  EXPECT_NE(shown[5].find("#-Mode:#r100#"), std::string::npos);
  EXPECT_NE(shown[7].find("fastest / hi"), std::string::npos);  // SSAO mirrors the plug-in's type
  EXPECT_EQ(shown[8], "\\-7#\\#cfff#Options#m350#");
}

bool g_shiftHeld = false;
// Reports a held key only for left Shift, and only while g_shiftHeld is set.
bool shiftQuery(int vk) { return vk == kKeyLeftShift && g_shiftHeld; }

TEST_F(MenuTreeTest, ShiftMakesTheBasicScaleRowTakeItsFastStep) {
  settings::globalBlock().forceArcadeMode = 1;
  settings::ProfileRecord& p = settings::liveProfile();
  p.tableScale[1] = 1.0;
  currentList = tree_->basic;
  selectedIndex = flatIndex("#-Scale:");
  ASSERT_GT(selectedIndex, 0);
  setKeyDownQuery(shiftQuery);
  g_shiftHeld = true;
  menuHandleKey(kRight);
  // With Shift held the row steps by 0.05 (1.0 to 1.05); without it, by 0.005 (to 1.055).
  EXPECT_NEAR(p.tableScale[1], 1.05, 1e-12);
  g_shiftHeld = false;
  menuHandleKey(kRight);
  EXPECT_NEAR(p.tableScale[1], 1.055, 1e-12);
}

}  // namespace

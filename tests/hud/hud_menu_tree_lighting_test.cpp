// The lighting pages: the light presets, the guard of the new renderer's light system, the resets
// of the lights and the table, the backbox presets and the post-processing bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "menu_tree_fixture.h"
#include "platform/platform_contexts.h"

namespace {

using namespace menu_tree_test;

TEST_F(MenuTreeTest, LightPresetAndBloomMatchersWriteAndRecognise) {
  MenuTreeState& s = menuTreeState();
  settings::ProfileRecord& p = settings::liveProfile();
  s.lightPreset = 3;  // "Bright Day"
  matchLightPreset();
  EXPECT_DOUBLE_EQ(p.lightDiffuse, 2.0);
  EXPECT_DOUBLE_EQ(p.tableLightsAtten[0], 5.0);
  matchLightPreset();  // unchanged: recognised again
  EXPECT_EQ(s.lightPreset, 3);
  p.lightDiffuse = 2.1;
  matchLightPreset();
  EXPECT_EQ(s.lightPreset, 0);  // "custom"

  int enabled = 1;
  double gamma = 4.5, scale = 2.7, strength = 0.42, amount = 1.3;
  EXPECT_FALSE(matchBloomPreset());  // no plug-in rows yet
  pluginEffectVars() = {&enabled, &gamma, &scale, &strength, &amount, nullptr, nullptr};
  ASSERT_TRUE(matchBloomPreset());
  EXPECT_EQ(s.bloom, 2);  // "a lot"
  amount = 1.0;
  matchBloomPreset();
  EXPECT_EQ(s.bloom, 4);  // "unknown"
  s.bloom = 0;            // "none"
  matchBloomPreset();
  EXPECT_EQ(enabled, 0);
  EXPECT_DOUBLE_EQ(gamma, 0.0);
}

TEST_F(MenuTreeTest, NewRendererChoiceWhileForbiddenAsksAndNoKeepsFpOriginal) {
  settings::ProfileRecord& p = settings::liveProfile();
  settings::globalBlock().newRendererState = 0;
  p.lightSystem = 2;
  currentList = tree_->lights;
  selectedIndex = flatIndex("Light System");
  ASSERT_GT(selectedIndex, 0);
  CMenuBase* row = menuRowAt(currentList, selectedIndex);
  row->isVisible();  // drawn once with "FP Original"
  menuHandleKey(kRight);
  EXPECT_EQ(p.lightSystem, 3);
  row->isVisible();  // the guard sees the choice
  EXPECT_EQ(currentList, tree_->newRendererQuestion);
  EXPECT_EQ(p.lightSystem, 2);
  selectedIndex = flatIndex("No, I want");
  menuHandleKey(kEnter);
  EXPECT_EQ(currentList, tree_->lights);
  EXPECT_EQ(p.lightSystem, 2);
  EXPECT_NE(std::strstr(row->getText(), "FP Original"), nullptr);
  EXPECT_EQ(settings::globalBlock().newRendererState, 0);
}

TEST_F(MenuTreeTest, LightsResetKeepsTheMenuOnItsList) {
  settings::ProfileRecord& p = settings::liveProfile();
  p.lightSpecular = 3;
  p.mainLightAtten[2] = 0.5;
  currentList = tree_->lights;
  selectedIndex = flatIndex("reset to DEFAULT");
  ASSERT_GT(selectedIndex, 0);
  menuHandleKey(kEnter);
  EXPECT_EQ(currentList, tree_->lights);
  EXPECT_DOUBLE_EQ(p.lightSpecular, 0.75);
  EXPECT_DOUBLE_EQ(p.mainLightAtten[2], 0.0);
  EXPECT_DOUBLE_EQ(p.lightPos[2], 650.0);
}

TEST_F(MenuTreeTest, TableResetAndBackboxChangesReachTheCamera) {
  settings::ProfileRecord& p = settings::liveProfile();
  p.tableTranslate[0] = 30;
  p.tableTranslate[1] = 40;
  p.tableScale[0] = 1.2;
  p.tableScale[1] = 0.8;
  camera::frameCamera().cameraFrame = 5;
  currentList = tree_->tableLighting1;
  selectedIndex = flatIndex("reset to DEFAULT");
  ASSERT_GT(selectedIndex, 0);
  menuHandleKey(kEnter);
  EXPECT_EQ(p.tableTranslate[0], 0);
  EXPECT_EQ(p.tableTranslate[1], 0);
  EXPECT_EQ(p.tableScale[0], 1);
  EXPECT_EQ(p.tableScale[1], 1);
  EXPECT_EQ(camera::frameCamera().cameraFrame, -1);  // the host's next view call is examined again

  // A new backbox preset is placed again at once, even within an activation already placed.
  camera::frameCamera().backboxTranslateActivation = platform::activationCount();
  camera::frameCamera().backboxScaleActivation = platform::activationCount();
  currentList = tree_->backbox;
  selectedIndex = flatIndex("Presets");
  ASSERT_GE(selectedIndex, 0);
  menuHandleKey(kRight);
  EXPECT_NE(camera::frameCamera().backboxTranslateActivation, platform::activationCount());
  EXPECT_NE(camera::frameCamera().backboxScaleActivation, platform::activationCount());
}

TEST_F(MenuTreeTest, PostProcessingNotificationBoundsValuesAndSavesTheGlobalFile) {
  settings::GlobalBlock& g = settings::globalBlock();
  g.ppGamma = 0.05;
  g.ppBrightness = 3;
  MenuList l = tree_->postBasic;
  int end = 0;
  while (l[end]->getText()) ++end;
  ASSERT_TRUE(l[end]->notify);
  l[end]->onListChanged(1);
  EXPECT_DOUBLE_EQ(g.ppGamma, 0.2);
  EXPECT_DOUBLE_EQ(g.ppBrightness, 0.8);
  settings::flushPendingSaves();  // the save went to the writer thread
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir_) / "Reality.dat"));
}

}  // namespace

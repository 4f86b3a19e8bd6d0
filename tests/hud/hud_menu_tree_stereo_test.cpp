// The Stereo 3D page: the eyes' separation kept in centimetres and shown in the chosen unit, and a
// change of the stereo values saved and passed on to the stereo output, only when they changed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "camera/camera_frame.h"
#include "menu_tree_fixture.h"

namespace {

using namespace menu_tree_test;

TEST_F(MenuTreeTest, EyesSeparationIsKeptInCentimetresAndShownInTheChosenUnit) {
  settings::GlobalBlock& g = settings::globalBlock();
  g.eyeSeparationCm = 6.35;
  MenuList l = tree_->stereo;
  const int i = rowIndex(l, "Eyes separation");
  ASSERT_GE(i, 0);
  g.units = 0;
  EXPECT_NE(std::strstr(l[i]->getText(), "2.50 #r65##-inch"), nullptr) << l[i]->getText();
  g.units = 1;
  EXPECT_NE(std::strstr(l[i]->getText(), "6.35 #r65##-cm"), nullptr) << l[i]->getText();
  g.units = 0;
  typedValue = 3;  // typed in inches
  l[i]->onKey(kKeyZero);
  EXPECT_NEAR(g.eyeSeparationCm, 3 * 2.54, 1e-9);
}

TEST_F(MenuTreeTest, StereoChangeIsSavedAndPassedOnOnlyWhenTheStereoValuesChanged) {
  MenuList l = tree_->stereo;
  int end = 0;
  while (l[end]->getText()) ++end;
  ASSERT_TRUE(l[end]->notify);
  const std::filesystem::path global = std::filesystem::path(dir_) / "Reality.dat";
  l[end]->onListChanged(1);  // the values as they stand now
  settings::flushPendingSaves();
  std::filesystem::remove(global);

  camera::setEyeViewport(0, 0, 512, 768);
  settings::globalBlock().flipMenu ^= 1;  // not a stereo value
  l[end]->onListChanged(1);
  settings::flushPendingSaves();
  EXPECT_EQ(camera::frameCamera().eyeViewport[0], 0) << "the stereo output keeps its viewport";
  EXPECT_FALSE(std::filesystem::exists(global));

  settings::globalBlock().swapEyes ^= 1;
  l[end]->onListChanged(1);
  settings::flushPendingSaves();
  EXPECT_EQ(camera::frameCamera().eyeViewport[0], -1) << "the stereo output starts again";
  EXPECT_TRUE(std::filesystem::exists(global));
}

}  // namespace

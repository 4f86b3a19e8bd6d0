// The backbox picture in the host's secondary window: the first translation and scale of each
// activation placed by the chosen mode, the profile kept in step, and the "recently seen" mark.
#include <gtest/gtest.h>

#include <vector>

#include "camera_frame_fixture.h"
#include "settings/settings_store.h"

namespace {

using namespace camera;
using camera_test::Frame;
using testgl::twoWindowsWithCurrent;

std::vector<double> lastArgs(const char* name) {
  const auto calls = testgl::callsNamed(name);
  return calls.empty() ? std::vector<double>{} : calls.back().args;
}

TEST_F(Frame, HandPlacedBackboxReplacesTheFirstTranslationAndScaleOfEachActivation) {
  settings::ProfileRecord& pr = settings::liveProfile();
  pr.backboxMode = 1;
  pr.backboxTranslate[0] = 10;
  pr.backboxTranslate[1] = 20;
  pr.backboxScale[0] = 2;
  pr.backboxScale[1] = 3;

  twoWindowsWithCurrent(1);
  HookTranslatef(400, 300, 5);
  EXPECT_EQ(lastArgs("glTranslatef"), (std::vector<double>{10, 20, 5}));
  HookScalef(0.5f, 0.25f, 1);
  EXPECT_EQ(lastArgs("glScalef"), (std::vector<double>{2, 3, 1}));
  // Later ones in the same activation are the host's.
  HookTranslatef(400, 300, 5);
  EXPECT_EQ(lastArgs("glTranslatef"), (std::vector<double>{400, 300, 5}));
  HookScalef(0.5f, 0.25f, 1);
  EXPECT_EQ(lastArgs("glScalef"), (std::vector<double>{0.5, 0.25, 1}));
  // A changed setting places the next ones again, within the same activation.
  updateBackboxPlacement();
  HookTranslatef(400, 300, 5);
  EXPECT_EQ(lastArgs("glTranslatef"), (std::vector<double>{10, 20, 5}));
  // The next activation of the backbox is placed again; the stored placement is never rewritten.
  twoWindowsWithCurrent(1);
  HookScalef(0.5f, 0.25f, 1);
  EXPECT_EQ(lastArgs("glScalef"), (std::vector<double>{2, 3, 1}));
  EXPECT_EQ(pr.backboxTranslate[0], 10);
  EXPECT_EQ(pr.backboxScale[1], 3);
}

TEST_F(Frame, MainWindowTranslationIsNeverPlaced) {
  settings::liveProfile().backboxMode = 1;
  twoWindowsWithCurrent(0);
  HookTranslatef(400, 300, 5);
  EXPECT_EQ(lastArgs("glTranslatef"), (std::vector<double>{400, 300, 5}));
  EXPECT_FALSE(backboxRecentlySeen());
}

// Mode 0 takes the host's placement: it is remembered in the profile. With the global setting
// (use 1) the profile is left alone; with use 2 the profile takes the global preset's mode and is
// marked unsaved.
TEST_F(Frame, HostPlacementIsRememberedWhereTheSettingSaysSo) {
  struct Case {
    const char* name;
    int use, mode;
    bool stored, modeWritten;
  } cases[] = {
      {"profile, from the host", 0, 0, true, false},
      {"global", 1, 0, false, false},
      {"global written to the profile", 2, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    settings::globalBlock().backboxUseSetting = c.use;
    settings::globalBlock().backboxPreset = 1;
    settings::ProfileRecord& pr = settings::liveProfile();
    pr.backboxMode = c.mode;
    pr.backboxTranslate[0] = pr.backboxTranslate[1] = -1;
    settings::settingsSaved = true;
    twoWindowsWithCurrent(1);
    HookTranslatef(400, 300, 5);
    EXPECT_EQ(pr.backboxTranslate[0], c.stored ? 400 : -1);
    EXPECT_EQ(pr.backboxTranslate[1], c.stored ? 300 : -1);
    EXPECT_EQ(pr.backboxMode, c.modeWritten ? 3 : c.mode);
    EXPECT_EQ(settings::settingsSaved, !c.modeWritten);
  }
}

TEST_F(Frame, BackboxIsRecentlySeenForThreeFramesAfterItsTranslation) {
  EXPECT_FALSE(backboxRecentlySeen());
  twoWindowsWithCurrent(1);
  HookTranslatef(400, 300, 5);
  const int32_t seen = frameCamera().frameNumber;
  frameCamera().frameNumber = seen + 3;
  EXPECT_TRUE(backboxRecentlySeen());
  frameCamera().frameNumber = seen + 4;
  EXPECT_FALSE(backboxRecentlySeen());
  frameCamera().frameNumber = seen;  // the mark was cleared, not only hidden
  EXPECT_FALSE(backboxRecentlySeen());
}

}  // namespace

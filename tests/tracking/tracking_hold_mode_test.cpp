#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tracking/tracking_bt.h"
#include "tracking/tracking_hold_mode.h"
#include "tracking_manager_fixture.h"

namespace {

using tracking::Vec3;
using namespace zaxtest;

TEST_F(ManagerTest, HoldModes) {
  addPlugin(7, "A", startA, stopA);
  settings::liveProfile().cameraMode = 5;
  setStaticCam(1, 2, 3);
  setTranslationW(0, 0, 0);
  useFilter(0);
  // Frozen before any position was remembered: the Static Cam position.
  tracking::setHoldMode(2);
  EXPECT_EQ(g_calls, std::vector<std::string>{"stopA"});
  ZAX_push_raw_XYZ(7, 10, 100, 10);
  EXPECT_EQ(nextFrame(), (Vec3{1, 2, 3}));
  // Tracking again: the plug-in restarts and the position follows it.
  EXPECT_EQ(tracking::cycleHoldMode(), 1);
  EXPECT_EQ(tracking::cycleHoldMode(), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"stopA", "startA"}));
  EXPECT_EQ(nextFrame(), (Vec3{10, 100, 10}));
  // Frozen keeps the last position while the source moves; static gives Static Cam.
  EXPECT_EQ(tracking::cycleHoldMode(), 2);
  ZAX_push_raw_XYZ(7, 20, 100, 10);
  EXPECT_EQ(nextFrame(), (Vec3{10, 100, 10}));
  tracking::setHoldMode(1);
  EXPECT_EQ(nextFrame(), (Vec3{1, 2, 3}));
  const char* msgs[2];
  ASSERT_EQ(tracking::holdModeMessages(2, msgs), 2);
  EXPECT_STREQ(msgs[1], "#caaa#Last captured position#m0#");
}

}  // namespace

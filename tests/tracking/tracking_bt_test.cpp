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

TEST_F(ManagerTest, TrackerListWithoutPluginsIsExact) {
  const char* list = BT::GetTrackersList();
  const char expected[] = "WiiMote Cam\0\x01\x80\0\0ZovevUvu\0\x02\x80\0\0\0\0";
  EXPECT_EQ(bytes(list, sizeof expected - 1), bytes(expected, sizeof expected - 1));
}

TEST_F(ManagerTest, TrackerListNamesTrackersAfterTheLastHashAndSkipsOtherPlugins) {
  addPlugin(12, "Cam");
  addPlugin(0x4001, "Effects");
  plugins::PluginRecord plain;
  plain.identifier = 300;
  plain.title = "NoHash";
  plugins::pluginRegistry().add(plain);
  const char* list = BT::GetTrackersList();
  const char expected[] = "Cam\0\x0c\0\0\0NoHash\0\x2c\x01\0\0WiiMote Cam\0\x01\x80\0\0ZovevUvu\0\x02\x80\0\0\0\0";
  EXPECT_EQ(bytes(list, sizeof expected - 1), bytes(expected, sizeof expected - 1));
}

TEST_F(ManagerTest, TrackerListThatWouldOverflowKeepsBuiltInsAndTerminator) {
  const std::string longName(300, 'n');
  for (uint32_t id = 1; id <= 20; ++id) addPlugin(id, longName.c_str());
  const char* list = BT::GetTrackersList();
  // Walk the list as an outside program would: it must end inside the buffer.
  size_t pos = 0;
  std::vector<std::string> names;
  while (pos < static_cast<size_t>(tracking::kTrackerListSize) && list[pos] != '\0') {
    names.emplace_back(list + pos);
    pos += names.back().size() + 5;
  }
  ASSERT_LT(pos + 1, static_cast<size_t>(tracking::kTrackerListSize));
  EXPECT_EQ(list[pos + 1], '\0');
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names.size(), 6u + 2u);  // six 305-byte entries fit beside the built-ins
  EXPECT_EQ(names[names.size() - 2], "WiiMote Cam");
  EXPECT_EQ(names.back(), "ZovevUvu");
}

TEST_F(ManagerTest, GetDataCountsFramesAndComputesEachTime) {
  settings::ProfileRecord& p = settings::liveProfile();
  p.cameraMode = tracking::kModeZovevUvu;
  p.swayX[0] = 10;  // sway on X, period 2 s
  useFilter(0);
  tracking::setEffectiveScreenSize(1024, 768);
  ZAX_Info* a = BT::GetData();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->frame, 1);
  // 42 inch diagonal at 4:3.
  EXPECT_NEAR(a->screenWidthMm, 42 * 25.4 * 0.8, 1e-9);
  EXPECT_NEAR(a->screenHeightMm, 42 * 25.4 * 0.6, 1e-9);
  const double k = a->screenHeightMm / 1000;
  const double x1 = a->headX;
  EXPECT_NEAR(x1, 10 * std::sin(6.283185307 * std::fmod(clock.now / 2000.0, 1.0)) * k, 1e-9);
  EXPECT_NEAR(a->headY, 500 * k, 1e-9);
  EXPECT_NEAR(a->headZ, 650 * k, 1e-9);
  EXPECT_DOUBLE_EQ(a->eyeAxisX, 1.0);
  clock.now += 250;
  ZAX_Info* b = BT::GetData();
  EXPECT_EQ(b->frame, 2);
  EXPECT_NE(b->headX, x1);
}

TEST_F(ManagerTest, SetTrackerStartsExactlyOnePlugin) {
  addPlugin(7, "A", startA, stopA);
  addPlugin(0x4001, "X", startX, stopX);
  addPlugin(9, "B", startB, stopB);
  EXPECT_TRUE(BT::SetTracker(9));
  EXPECT_EQ(settings::liveProfile().cameraMode, 6);
  EXPECT_TRUE(BT::SetTracker(9));  // already active: nothing restarts
  EXPECT_TRUE(BT::SetTracker(7));
  EXPECT_EQ(settings::liveProfile().cameraMode, 5);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"startB", "stopB", "startA"}));
  // Unregistered and non-tracker identifiers select nothing.
  g_calls.clear();
  EXPECT_FALSE(BT::SetTracker(55));
  EXPECT_FALSE(BT::SetTracker(0x4001));
  EXPECT_EQ(settings::liveProfile().cameraMode, 5);
  EXPECT_TRUE(g_calls.empty());
  // Built-ins stop the plug-in.
  ZAX_push_raw_XYZ(7, 1, 2, 3);
  EXPECT_TRUE(BT::SetTracker(tracking::kZovevUvuId));
  EXPECT_EQ(settings::liveProfile().cameraMode, 4);
  EXPECT_EQ(historyCount(), 0);
  EXPECT_EQ(tracking::activePluginIndex(), -1);
  EXPECT_TRUE(BT::SetTracker(tracking::kWiiMoteCamId));
  EXPECT_EQ(settings::liveProfile().cameraMode, 3);
  EXPECT_EQ(g_calls, std::vector<std::string>{"stopA"});
}

TEST_F(ManagerTest, KillStopsTheActiveTrackerAndOtherPlugins) {
  addPlugin(7, "A", startA, stopA);
  addPlugin(0x4001, "X", startX, stopX);
  BT::SetTracker(7);
  g_calls.clear();
  BT::Kill();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"stopA", "stopX"}));
  EXPECT_EQ(tracking::activePluginIndex(), -1);
}

}  // namespace

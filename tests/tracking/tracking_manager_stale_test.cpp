// A source that stops sending: its position holds for 1000 ms, then the Static Cam position comes
// back and stays, whatever filter runs and whichever way the source delivered.
#include <cmath>
#include <string>
#include <tuple>

#include "tracking/tracking_bt.h"
#include "tracking_fixture.h"

extern "C" {
int ZAX_push_raw_XYZ(int id, double x, double y, double z);
int ZAX_testing_SetCamXYZ(double x, double y, double z);
}

namespace {

using tracking::Vec3;

// Far enough apart on every axis for the smoothing filters to cover the way back in one step
// (their steps shrink on short distances, by design).
constexpr Vec3 kStatic{10, 400, 600};
constexpr Vec3 kSource{210, 200, 350};
constexpr Vec3 kBack{-190, 600, 850};  // where the source comes back, on the other side

enum Source { kPluginPush, kWorldPlugin, kWiiMoteIr, kWiiMoteInjected };
constexpr int kAutoFiltering = -1;

// The IR head computation of a WiiMote that sees the head at g_seen.
Vec3 g_seen;
void headAtSource(const tracking::IrInput&, tracking::TrackingInput& in, double now) {
  in.worldPoint = g_seen;
  in.lastUpdateMs = now;
}

bool near(Vec3 a, Vec3 b, double tol) {
  return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.z - b.z) <= tol;
}

std::string show(Vec3 p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

class StaleSource : public zaxtest::TrackingTest, public ::testing::WithParamInterface<std::tuple<Source, int>> {
 protected:
  void SetUp() override {
    TrackingTest::SetUp();
    setStaticCam(kStatic.x, kStatic.y, kStatic.z);
    const int filter = std::get<1>(GetParam());
    if (filter == kAutoFiltering)
      settings::globalBlock().filteringManual = 0;
    else
      useFilter(filter);
    switch (source()) {
      case kPluginPush:
        addPlugin(7, "Tracker");
        settings::liveProfile().cameraMode = 5;
        setTranslationW(0, 0, 0);
        break;
      case kWorldPlugin:
        addPlugin(150, "World");
        settings::liveProfile().cameraMode = 5;
        break;
      case kWiiMoteIr:
        settings::liveProfile().cameraMode = 3;
        tracking::setIrHeadComputation(headAtSource);
        break;
      case kWiiMoteInjected:
        settings::liveProfile().cameraMode = 3;
        break;
    }
  }
  Source source() const { return std::get<0>(GetParam()); }
  void deliver(Vec3 at) {
    static const double dots[8] = {500, 300, 520, 300, -1, -1, -1, -1};
    g_seen = at;
    switch (source()) {
      case kPluginPush: ZAX_push_raw_XYZ(7, at.x, at.y, at.z); break;
      case kWorldPlugin: ZAX_testing_SetCamXYZ(at.x, at.y, at.z); break;
      case kWiiMoteIr: tracking::handleIrReport(dots, 2, dots, 2); break;
      case kWiiMoteInjected: ZAX_testing_SetCamXYZ(at.x, at.y, at.z); break;
    }
  }
};

TEST_P(StaleSource, StaticCamComesBackAfterOneSecond) {
  // One second of a 50 Hz source and 100 frames a second.
  for (int step = 0; step < 100; ++step) {
    if (step % 2 == 0) deliver(kSource);
    nextFrame();
    clock.now += 10;
  }
  const double lastDelivery = clock.now - 20;
  const Vec3 following = nextFrame();
  EXPECT_TRUE(near(following, kSource, 1.0)) << "following the source: " << show(following);
  // The source stops. Its position holds while it is fresh ...
  while (clock.now - lastDelivery < 900) {
    clock.now += 10;
    const Vec3 p = nextFrame();
    ASSERT_TRUE(near(p, kSource, 1.0)) << (clock.now - lastDelivery) << " ms after the last position: " << show(p);
  }
  // ... and the Static Cam position is back well before the smoothing would restart by itself.
  while (clock.now - lastDelivery < 2500) {
    clock.now += 10;
    nextFrame();
  }
  while (clock.now - lastDelivery < 2900) {
    clock.now += 10;
    const Vec3 p = nextFrame();
    ASSERT_TRUE(near(p, kStatic, 1.0)) << (clock.now - lastDelivery) << " ms after the last position: " << show(p);
  }
  // The source comes back on the other side: the head goes there from the Static Cam position,
  // never back towards where the source was before (the predictors may overshoot a little).
  for (int step = 0; step < 150; ++step) {
    if (step % 2 == 0) deliver(kBack);
    const Vec3 p = nextFrame();
    ASSERT_LT(p.x, (kStatic.x + kSource.x) / 2) << "frame " << step << " after the source came back: " << show(p);
    clock.now += 10;
  }
  const Vec3 back = nextFrame();
  EXPECT_TRUE(near(back, kBack, 1.0)) << "following the source again: " << show(back);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Source, int>>& info) {
  static const char* const kSources[] = {"PluginPush", "WorldPlugin", "WiiMoteIr", "WiiMoteInjected"};
  const int f = std::get<1>(info.param);
  return std::string(kSources[std::get<0>(info.param)]) + "_" +
         (f == kAutoFiltering ? std::string("Auto") : "Type" + std::to_string(f));
}

INSTANTIATE_TEST_SUITE_P(EveryFilter, StaleSource,
                         ::testing::Combine(::testing::Values(kPluginPush, kWorldPlugin, kWiiMoteIr, kWiiMoteInjected),
                                            ::testing::Values(0, 1, 2, 3, 4, 5, kAutoFiltering)),
                         caseName);

// The same seen by an outside program: a tracker plug-in pushes, stops, and three seconds later
// BT::GetData reports the Static Cam position again (default filter settings).
class OutsideProgram : public zaxtest::TrackingTest {};

TEST_F(OutsideProgram, GetsTheStaticCamBackFromAStoppedTracker) {
  addPlugin(7, "Tracker");
  setStaticCam(kStatic.x, kStatic.y, kStatic.z);
  setTranslationW(0, 0, 0);
  BT::GetTrackersList();
  ASSERT_TRUE(BT::SetTracker(7));
  for (int i = 0; i < 30; ++i) {
    ZAX_push_raw_XYZ(7, kSource.x, kSource.y, kSource.z);
    BT::GetData();
    clock.now += 33;
  }
  const double lastPush = clock.now - 33;
  ZAX_Info* info = nullptr;
  while (clock.now - lastPush < 2900) {
    info = BT::GetData();
    clock.now += 16;
  }
  const double k = info->screenHeightMm / 1000;
  EXPECT_NEAR(info->headX, kStatic.x * k, 1e-6);
  EXPECT_NEAR(info->headY, kStatic.y * k, 1e-6);
  EXPECT_NEAR(info->headZ, kStatic.z * k, 1e-6);
}

}  // namespace

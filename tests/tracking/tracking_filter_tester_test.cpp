#include <cmath>

#include "tracking_fixture.h"

namespace {

using tracking::Vec3;
using zaxtest::TrackingTest;

TEST(Sway, QuarterPeriodDelayGivesFullRangeAtZero) {
  const tracking::SwayAxis axes[3] = {{10, 2, 0.5}, {4, 0, 0.3}, {5, -1, 0}};
  const Vec3 o = tracking::SwayOffset(axes, 0);
  EXPECT_NEAR(o.x, 10, 1e-9);
  EXPECT_EQ(o.y, 0);  // no period: no sway
  EXPECT_EQ(o.z, 0);
  // One period later the same again, half a period later the opposite.
  EXPECT_NEAR(tracking::SwayOffset(axes, 2000).x, 10, 1e-9);
  EXPECT_NEAR(tracking::SwayOffset(axes, 1000).x, -10, 1e-9);
}

TEST_F(TrackingTest, ZovevUvuWithDefaultRangesShowsStaticCam) {
  settings::liveProfile().cameraMode = tracking::kModeZovevUvu;
  useFilter(0);
  setStaticCam(1, 2, 3);
  EXPECT_EQ(nextFrame(), (Vec3{1, 2, 3}));
}

TEST(FakeCameraRandom, SequenceFromTheStartValue) {
  // 12853 * 11 + 17 = 141400; rotated right by 7 bits.
  EXPECT_EQ(tracking::fakeRandomStep(12853), 2952791120u);
  EXPECT_EQ(tracking::fakeRandomStep(0xFFFFFFFFu), ((0xFFFFFFFFu * 11u + 17u) >> 7) | ((0xFFFFFFFFu * 11u + 17u) << 25));
}

TEST_F(TrackingTest, FakeCameraStepsEvery66msAtFifteenFps) {
  tracking::TesterSettings ts;  // 15 fps, no instability, no jitter
  tracking::FakeCameraState st;
  double lastHeld = -1;
  std::vector<double> frames;
  for (double t = 0; t <= 400; t += 1) {
    Vec3 p{t, 100 + t, 2 * t};
    double time = t;
    tracking::FakeCamera(p, time, st, ts);
    // Between frames the camera stands still with the time of its frame; no jitter without range.
    EXPECT_EQ(p, (Vec3{time, 100 + time, 2 * time}));
    if (time != lastHeld) frames.push_back(time);
    lastHeld = time;
  }
  // New frames at the first call at or after each 66.7 ms step.
  EXPECT_EQ(frames, (std::vector<double>{0, 67, 134, 201, 268, 335}));
}

TEST_F(TrackingTest, FakeCameraJitterStaysInRangeAndNeverTouchesY) {
  tracking::TesterSettings ts;
  ts.rndRange = 4;
  ts.camFpsInstability = 5;
  tracking::FakeCameraState st;
  bool moved = false;
  for (int i = 0; i < 200; ++i) {
    Vec3 p{10, 20, 30};
    double t = i * 10.0;
    tracking::FakeCamera(p, t, st, ts);
    EXPECT_EQ(p.y, 20);
    EXPECT_LE(std::abs(p.x - 10), 2);
    EXPECT_LE(std::abs(p.z - 30), 2);
    moved |= p.x != 10;
  }
  EXPECT_TRUE(moved);
  // A frame rate of zero still delivers frames rather than freezing.
  ts = {};
  ts.camFps = 0;
  st = {};
  for (double t : {0.0, 5.0, 10.0}) {
    Vec3 p{t, 0, 0};
    double time = t;
    tracking::FakeCamera(p, time, st, ts);
    EXPECT_EQ(time, t);
  }
}

TEST_F(TrackingTest, DotQueueIsBoundedAndOnlyFillsWhenShown) {
  tracking::QueueDot(1, 2, 3, {1, 2, 3, 4});
  EXPECT_EQ(tracking::dotQueue().size(), 0);
  tracking::testerSettings().showDots = true;
  for (int i = 0; i < 1500; ++i) tracking::QueueDot(i, 0, 0, {255, 255, 255, 255});
  EXPECT_EQ(tracking::dotQueue().size(), 1001);
  EXPECT_EQ(tracking::dotQueue().at(1000).x, 1000);
  const tracking::DotPlacement d = tracking::dotHudPosition({10, 0, 20, {}}, 2.0, 1080, 1920);
  EXPECT_DOUBLE_EQ(d.x, 10 * 2.0 + 540);
  EXPECT_DOUBLE_EQ(d.y, 1920 * 0.5 - 20 * 2.0);
}

TEST_F(TrackingTest, FakeCamInZovevUvuFeedsTheFilterWithHeldFrames) {
  settings::liveProfile().cameraMode = tracking::kModeZovevUvu;
  settings::liveProfile().swayX[0] = 10;
  tracking::testerSettings().fakeCamera = true;
  tracking::testerSettings().showDots = true;
  useFilter(0);
  const Vec3 a = nextFrame();
  clock.now += 30;  // inside the 66.7 ms frame: the camera stands still
  const Vec3 b = nextFrame();
  EXPECT_EQ(a, b);
  clock.now += 40;
  EXPECT_NE(nextFrame().x, a.x);
  // White source dots and green fake-camera dots were queued.
  int green = 0;
  for (int i = 0; i < tracking::dotQueue().size(); ++i) green += tracking::dotQueue().at(i).colour.r == 0;
  EXPECT_EQ(green, 3);
}

}  // namespace

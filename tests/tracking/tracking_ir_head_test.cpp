// Head location from the two cameras' dots. A rectified pair with a horizontal baseline (no
// distortion) lets each case place its LEDs in camera space and write down the pixels; world units
// are millimetres.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "support/pause_point.h"

#include "tracking/tracking_ir_capture.h"
#include "tracking/tracking_ir_head.h"
#include "tracking/tracking_ir_triangulate.h"
#include "tracking_fixture.h"

using namespace tracking;
using namespace irtest;

namespace {

CameraToWorld identityW() {
  CameraToWorld w{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, true};
  return w;
}

IrHeadParams mmParams(int leds) {
  IrHeadParams p;
  p.numLeds = leds;
  p.inchesPerWorld = 1 / 25.4;  // world units are millimetres
  return p;
}

TEST(IrHead, OneLedFirstLocksOnTheGreatestYThenFollowsTheNearest) {
  const StereoCalibration c = rectifiedPair();
  IrHeadState st;
  TrackingInput in;
  const Vec3 low{0, -100, 800}, high{50, 150, 1000};
  ASSERT_TRUE(locateHead(seen({low, high}), in, 1000, c, identityW(), mmParams(0), st));
  expectNear(in.worldPoint, high);
  expectNear(in.rawPoint, high);
  EXPECT_EQ(in.lastUpdateMs, 1000);
  // Next: the candidate nearest to the head, whatever its y.
  const Vec3 moved{60, 150, 1000};
  ASSERT_TRUE(locateHead(seen({low, moved}), in, 2000, c, identityW(), mmParams(0), st));
  expectNear(in.worldPoint, moved);
  // The same clock reading again: nothing.
  EXPECT_FALSE(locateHead(seen({low}), in, 2000, c, identityW(), mmParams(0), st));
}

TEST(IrHead, OneLedJumpFasterThanTheSpeedLimitIsRejected) {
  const StereoCalibration c = rectifiedPair();
  IrHeadState st;
  TrackingInput in;
  const Vec3 start{0, 0, 900};
  ASSERT_TRUE(locateHead(seen({start}), in, 1000, c, identityW(), mmParams(0), st));
  struct Case {
    double inches, ms;
    bool accepted;
  } cases[] = {{10, 50, false}, {4, 50, true}};  // 200 and 80 inches per second (limit 100)
  for (const Case& k : cases) {
    IrHeadState s2 = st;
    TrackingInput in2 = in;
    const Vec3 to{k.inches * 25.4, 0, 900};
    EXPECT_EQ(locateHead(seen({to}), in2, 1000 + k.ms, c, identityW(), mmParams(0), s2), k.accepted) << k.inches;
    if (!k.accepted) {
      expectNear(in2.worldPoint, start);
      EXPECT_EQ(in2.lastUpdateMs, 1000);
      EXPECT_EQ(s2.lastMeasurementMs, 1000);
    } else {
      expectNear(in2.worldPoint, to);
    }
  }
}

TEST(IrHead, DotsFailingTheEpipolarTestOrBehindTheCamerasGiveNoCandidate) {
  const StereoCalibration c = rectifiedPair(0.2);  // accepts up to 1 pixel
  IrInput ir = seen({{0, 0, 900}});
  IrCandidate out[16];
  EXPECT_EQ(irCandidates(ir, c, identityW(), out), 1);
  ir.points2[1] += 1.5;
  EXPECT_EQ(irCandidates(ir, c, identityW(), out), 0);
  ir = seen({{0, 0, 900}});
  std::swap(ir.points1[0], ir.points2[0]);  // negative disparity: behind
  EXPECT_EQ(irCandidates(ir, c, identityW(), out), 0);
  // Quality 0: only error-free pairings pass.
  ir = seen({{0, 0, 900}});
  EXPECT_EQ(irCandidates(ir, rectifiedPair(0), identityW(), out), 1);
  ir.points2[1] += 0.01;
  EXPECT_EQ(irCandidates(ir, rectifiedPair(0), identityW(), out), 0);
}

// Two LEDs at the same height make ghost pairings across them; a reflection adds a dot.
struct TwoLedCase {
  const char* name;
  double separation;
};

TEST(IrHead, TwoLedsWithAReflectionFindThePairWithinTheSeparationLimit) {
  const StereoCalibration c = rectifiedPair();
  IrHeadState st;
  TrackingInput in;
  const Vec3 L{-150, 0, 800}, R{150, 0, 800}, reflection{0, 330, 900};
  ASSERT_TRUE(locateHead(seen({L, R, reflection}), in, 100000, c, identityW(), mmParams(1), st));
  expectNear(in.firstEye, L);
  expectNear(in.secondEye, R);
  EXPECT_NEAR(st.previousPairSum, 600, 1e-6);
  EXPECT_EQ(in.twoEyeMs, 100000);

  // The pair 10 cm further 10 ms later (almost 400 inches per second): rejected, and the pair
  // search keeps what it had.
  const IrHeadState before = st;
  const Vec3 shift{100, 0, 0};
  EXPECT_FALSE(locateHead(seen({L + shift, R + shift, reflection}), in, 100010, c, identityW(), mmParams(1), st));
  expectNear(st.previousLed[0], before.previousLed[0]);
  expectNear(st.previousLed[1], before.previousLed[1]);
  EXPECT_EQ(st.previousPairSum, before.previousPairSum);
  EXPECT_EQ(in.twoEyeMs, 100000);
}

TEST(IrHead, TwoLedsBeyondTheSeparationLimitFallBackToTheFirstTwoCandidates) {
  const StereoCalibration c = rectifiedPair();
  IrHeadState st;
  st.previousPairSum = 123;
  TrackingInput in;
  const Vec3 L{-200, 0, 800}, R{200, 0, 800}, reflection{0, 330, 900};
  const IrInput ir = seen({L, R, reflection});
  IrCandidate cand[16];
  const int n = irCandidates(ir, c, identityW(), cand);
  ASSERT_GE(n, 3);
  ASSERT_TRUE(locateHead(ir, in, 100000, c, identityW(), mmParams(1), st));
  EXPECT_EQ(st.previousPairSum, 0);
  const IrCandidate& left = cand[0].world.x <= cand[1].world.x ? cand[0] : cand[1];
  const IrCandidate& right = &left == &cand[0] ? cand[1] : cand[0];
  expectNear(in.firstEye, left.camera);
  expectNear(in.secondEye, right.camera);
  expectNear(st.previousLed[0], cand[0].world);
  expectNear(st.previousLed[1], cand[1].world);
}

TEST(IrHead, EyeChoiceMovesAlongTheLedPair) {
  const StereoCalibration c = rectifiedPair();
  const Vec3 L{-150, 0, 800}, R{150, 0, 800};
  // Eye separation 6.5 cm: half is 32.5 mm from the midpoint, towards the chosen side.
  struct Case {
    int eye;
    double x;
  } cases[] = {{0, -32.5}, {1, 0}, {2, 32.5}};
  for (const Case& k : cases) {
    IrHeadState st;
    TrackingInput in;
    IrHeadParams p = mmParams(1);
    p.eye = k.eye;
    ASSERT_TRUE(locateHead(seen({L, R}), in, 100000, c, identityW(), p, st));
    expectNear(in.worldPoint, {k.x, 0, 800}, 1e-6);
    expectNear(st.previousHead, {0, 0, 800}, 1e-6);
  }
}

TEST(IrHead, TwoLedsNeedTwoDotsInEachCamera) {
  const StereoCalibration c = rectifiedPair();
  IrHeadState st;
  TrackingInput in;
  IrInput ir = seen({{-150, 0, 800}, {150, 0, 800}});
  ir.count2 = 1;
  EXPECT_FALSE(locateHead(ir, in, 100000, c, identityW(), mmParams(1), st));
  EXPECT_EQ(in.lastUpdateMs, 0);
}

}  // namespace

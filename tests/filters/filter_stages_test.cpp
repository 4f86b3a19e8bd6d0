/*
 * Unit tests of single filter stages, each driven with explicit times, plus clamp,
 * automatic-setting, status-text and whole-pipeline checks that use the tracking fixture. Stage
 * objects keep state between run calls, so each test feeds a time-ordered series and checks the
 * output after each step. The fixture tests instead work through the global settings block.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "filters/filter_params.h"
#include "filters/filter_stages.h"
#include "tracking_fixture.h"

extern "C" int ZAX_push_raw_XYZ(int id, double x, double y, double z);

namespace {

using filters::Vec3;
using zaxtest::TrackingTest;

TEST_F(TrackingTest, FilterTypeNoneReturnsTheInput) {
  useFilter(0);
  Vec3 p{1.5, -2, 3e5};
  filters::ApplyFilter(p, 0, true);
  EXPECT_EQ(p, (Vec3{1.5, -2, 3e5}));
}

// With 50 ms latency, after the jump from 0 to 100 first seen at 1105, the output moves linearly
// from the last frame at 1100: x = 100 * (t - 1100) / 50 gives 10 at 1105, 50 at 1125 and 100 from
// 1150 on.
TEST(LatencyStage, JumpTakesTheLatencyAndSmallMovesAreIgnored) {
  filters::LatencyStage st;
  Vec3 p{0, 0, 0};
  st.run(p, 1000, 50, 5);  // empty: passes
  for (double t = 1005; t <= 1100; t += 5) {
    p = {0, 0, 0};
    st.run(p, t, 50, 5);
  }
  // Frames every 5 ms; the target appears at 1105.
  struct Case {
    double t, x;
  };
  const Case cases[] = {{1105, 10}, {1125, 50}, {1150, 100}, {1200, 100}};
  for (const Case& c : cases) {
    p = {100, 0, 0};
    st.run(p, c.t, 50, 5);
    EXPECT_NEAR(p.x, c.x, 1e-9) << "t " << c.t;
  }
  // A 4-unit move stays where the output is.
  for (double t = 1205; t <= 1300; t += 5) {
    // 104 is 4 units from the held 100, under the minimum distance of 5, so the output stays.
    p = {104, 0, 0};
    st.run(p, t, 50, 5);
    EXPECT_EQ(p.x, 100);
  }
}

TEST(SmoothingStep, ExponentOneSpeedOneReachesTheInputAtOnce) {
  filters::SmoothingStep s;
  const filters::SmoothingStep::Params mk3{1, 999, 999, 1, 0, false};
  Vec3 p{0, 0, 0};
  s.run(p, 0, 0, mk3);  // restart: passes
  for (double x : {10.0, -30.0, 7.5}) {
    p = {x, 2 * x, -x};
    s.run(p, x + 100, x + 100, mk3);
    EXPECT_EQ(p, (Vec3{x, 2 * x, -x}));
  }
}

// Forty updates toward 100: the output must rise on each one, never pass 100, and end above 99.
TEST(SmoothingStep, SlowSettingsApproachWithoutOvershoot) {
  filters::SmoothingStep s;
  const filters::SmoothingStep::Params p5{5, 999, 999, 1.5, 0, false};
  Vec3 p{0, 0, 0};
  s.run(p, 0, 0, p5);
  double last = 0;
  for (int i = 1; i <= 40; ++i) {
    p = {100, 0, 0};
    s.run(p, i * 300.0, i * 300.0, p5);  // each frame an update (more than 250 ms apart)
    EXPECT_GE(p.x, last);
    EXPECT_LE(p.x, 100);
    last = p.x;
  }
  EXPECT_GT(last, 99);
}

TEST(SmoothingStep, NotANumberInputLeavesThePositionAndStateRecovers) {
  filters::SmoothingStep s;
  const filters::SmoothingStep::Params prm{1, 999, 999, 1, 0, true};
  Vec3 p{1, 2, 3};
  s.run(p, 0, 0, prm);
  Vec3 bad{std::nan(""), 0, 0};
  // A not-a-number input comes back as it went in; the test then damages the stored state
  // directly.
  s.run(bad, 10, 10, prm);
  EXPECT_TRUE(std::isnan(bad.x));
  // P0 gets a not-a-number and P1 an out-of-range value, so the next run must repair both.
  s.P0.y = std::nan("");
  s.P1.z = 1e9;
  p = {1, 2, 3};
  s.run(p, 20, 20, prm);
  EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
  EXPECT_LE(std::abs(s.P2.z), 10000);  // shifted from the clamped P1
  // Restart after 3 s without updates: the output is the input.
  p = {50, 60, 70};
  s.run(p, 4000, 4000, prm);
  EXPECT_EQ(p, (Vec3{50, 60, 70}));
}

TEST(LinearPredictor, ConstantVelocityPredictsOneStepAhead) {
  filters::LinearPredictor lp;
  const double s = 3;
  Vec3 p;
  // x = 3i every 100 ms gives a constant step of 3, with y held at 1 and z mirroring x.
  for (int i = 0; i < 8; ++i) {
    const double t = 100.0 * i;
    p = {s * i, 1, -s * i};
    lp.run(p, t, t, 4, 0, 1);
  }
  // Newest stored position 21: prediction 24; output at the step time = previous prediction.
  EXPECT_DOUBLE_EQ(lp.currentPrediction.x, 24);
  EXPECT_DOUBLE_EQ(lp.currentPrediction.z, -24);
  EXPECT_DOUBLE_EQ(lp.previousPrediction.x, 21);
  EXPECT_DOUBLE_EQ(p.x, 21);
  // Half an interval later, without a new position, half way to the prediction.
  p = {21, 1, -21};
  // Frame time 750 with the last input at 700: 50 of the 100 ms interval takes the output half way
  // from 21 to 24, which is 22.5.
  lp.run(p, 700, 750, 4, 0, 1);
  EXPECT_DOUBLE_EQ(p.x, 22.5);
}

TEST(InputTimeHold, UnchangedPositionKeepsItsFirstTimeForUpTo100ms) {
  filters::InputTimeHold h;
  const Vec3 a{1, 2, 3};
  struct Case {
    Vec3 p;
    double in, out;
  };
  // The same position keeps returning 1000 while under 100 ms has passed; at 1100 the time moves
  // on, and a new position returns its own time, also when repeated at that time.
  const Case cases[] = {{a, 1000, 1000}, {a, 1050, 1000}, {a, 1099.9, 1000},
                        {a, 1100, 1100}, {{1, 2, 4}, 1120, 1120}, {{1, 2, 4}, 1120, 1120}};
  for (const Case& c : cases) EXPECT_EQ(h.run(c.p, c.in), c.out) << c.in;
}

TEST(QuadraticPredictor, SingleSampleOutputsTheInputAndStillPositionStays) {
  filters::QuadraticPredictor q;
  Vec3 p{5, 6, 7};
  q.run(p, 1000, 1000, 100);
  EXPECT_EQ(p, (Vec3{5, 6, 7}));
  for (int i = 1; i < 50; ++i) {
    p = {5, 6, 7};
    q.run(p, 1000 + 20.0 * i, 1000 + 20.0 * i, 100);
    EXPECT_NEAR(p.x, 5, 1e-9);
    EXPECT_NEAR(p.z, 7, 1e-9);
  }
}

TEST(QuadraticPredictor, LeadsAConstantMotion) {
  filters::QuadraticPredictor q;
  Vec3 p;
  double t = 0;
  // Sixty samples 20 ms apart; the last is at t = 2180 with x = 59.
  for (int i = 0; i < 60; ++i) {
    t = 1000 + 20.0 * i;
    p = {0.05 * (t - 1000), 0, 0};  // 0.05 units per ms
    q.run(p, t, t, 100);
  }
  // With F = 100 the target runs ahead of the newest sample.
  EXPECT_GT(p.x, 0.05 * (t - 1000));
  // The upper bound allows at most 200 ms of lead at this speed, 10 units.
  EXPECT_LT(p.x, 0.05 * (t - 1000) + 0.05 * 200);
}

// Latency 0 becomes 1, distance 1e9 becomes 100, 6.6 steps become 7, acceleration -1 becomes
// 0.001, exponent 99 becomes 10, depth 7 becomes 2, frames in advance 0 becomes 0.5 and 3 speed
// steps become 2, while the not-a-number exponent is kept.
TEST(FilterParams, ClampsAndLetsNotANumberPass) {
  settings::GlobalBlock g = settings::defaultGlobalBlock();
  g.latencyMs = 0;
  g.latencyMinDist = 1e9;
  g.accelExponent = std::numeric_limits<double>::quiet_NaN();
  g.predictSteps = 6.6;
  g.predictAcceleration = -1;
  g.predict2Exponent = 99;
  g.predict3JitterDepth = 7;
  g.framesInAdvance = 0;
  g.avgSpeedSteps = 3;
  filters::clampLatencyParameters(g);
  filters::clampSmoothingParameters(g);
  filters::clampPredictV3Parameters(g);
  EXPECT_EQ(g.latencyMs, 1);
  EXPECT_EQ(g.latencyMinDist, 100);
  EXPECT_TRUE(std::isnan(g.accelExponent));
  EXPECT_EQ(g.predictSteps, 7);
  EXPECT_EQ(g.predictAcceleration, 0.001);
  EXPECT_EQ(g.predict2Exponent, 10);
  EXPECT_EQ(g.predict3JitterDepth, 2);
  EXPECT_EQ(g.framesInAdvance, 0.5);
  EXPECT_EQ(g.avgSpeedSteps, 2);
}

TEST_F(TrackingTest, AutomaticSettingsFollowTheTracker) {
  struct Case {
    uint32_t id;
    int mode;
    double exponent, range;
    int avg;
    double inFuture;
    int manualRate;
    double fia;
  };
  // Tracker id 0 adds no plug-in; in every row automatic filtering turns type 1 into 5 with jitter
  // depth 1, and a manual rate comes with 30 fps.
  const Case cases[] = {
      {129, 5, 2.5, 500, 1, 0, 0, 1.5}, {131, 5, 1, 100, 1, 30, 0, 1.5}, {257, 5, 1, 100, 1, 20, 1, 1},
      {258, 5, 1, 100, 1, 30, 1, 1},    {42, 5, 1, 100, 3, 0, 0, 0},     {0, 3, 1, 100, 2, 30, 0, 1.5},
      {0, 2, 1, 100, 3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    plugins::pluginRegistry().clear();
    if (c.id) addPlugin(c.id, "T");
    settings::GlobalBlock& g = settings::globalBlock();
    g = settings::defaultGlobalBlock();
    g.filteringManual = 0;
    g.filterType = 1;
    filters::UpdateFilterStatus(c.mode, plugins::pluginRegistry().trackerIdForMode(c.mode));
    EXPECT_EQ(g.filterType, 5);
    EXPECT_EQ(g.predict3Exponent, c.exponent) << c.id;
    EXPECT_EQ(g.predict3Range, c.range) << c.id;
    EXPECT_EQ(g.avgSpeedSteps, c.avg) << c.id;
    EXPECT_EQ(g.predict3InFuture, c.inFuture) << c.id;
    EXPECT_EQ(g.setFramerateManual, c.manualRate) << c.id;
    EXPECT_EQ(g.framesInAdvance, c.fia) << c.id;
    if (c.manualRate) {
      EXPECT_EQ(g.framerate, 30);
    }
    EXPECT_EQ(g.predict3JitterDepth, 1);
  }
}

TEST_F(TrackingTest, StatusTextPerFilterType) {
  addPlugin(7, "T");
  settings::globalBlock().filteringManual = 1;
  const char* expected[] = {", Filter: none", ", Filter: Letency", ", Filter: MK3", ", Filter: Predict",
                            ", Filter: Predict V2"};
  for (int type = 0; type < 5; ++type) {
    settings::globalBlock().filterType = type;
    filters::UpdateFilterStatus(5, 7);
    EXPECT_STREQ(filters::statusSuffix, expected[type]);
  }
  settings::globalBlock().filterType = 5;
  filters::UpdateFilterStatus(5, 7);
  EXPECT_STREQ(filters::statusSuffix, ",f:0.0,Q:000,dT:0.0ms");
  // Without a tracker, mode 2 reports tracking off while mode 3 keeps the type 5 text.
  filters::UpdateFilterStatus(2, -1);
  EXPECT_STREQ(filters::statusSuffix, ", Head Tracking disabled");
  filters::UpdateFilterStatus(3, -1);
  EXPECT_STREQ(filters::statusSuffix, ",f:0.0,Q:000,dT:0.0ms");
}

TEST_F(TrackingTest, EveryFilterTypeFollowsAStillHeadToItsPosition) {
  for (int type = 0; type <= 5; ++type) {
    // Rerun for each type so each filter starts from the fixture's start state.
    SetUp();
    addPlugin(7, "T");
    settings::liveProfile().cameraMode = 5;
    setTranslationW(0, 0, 0);
    useFilter(type);
    settings::globalBlock().accelLatency = 30;
    Vec3 p;
    for (int i = 0; i < 200; ++i) {
      clock.now += 10;
      // Samples arrive on every second 10 ms frame; after 200 frames every type must sit within
      // 1e-6 of the pushed point.
      if (i % 2 == 0) ZAX_push_raw_XYZ(7, 20, 300, 40);
      p = nextFrame();
    }
    EXPECT_NEAR(p.x, 20, 1e-6) << "type " << type;
    EXPECT_NEAR(p.y, 300, 1e-6) << "type " << type;
    EXPECT_NEAR(p.z, 40, 1e-6) << "type " << type;
  }
}

}  // namespace

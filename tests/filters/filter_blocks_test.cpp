#include <cmath>
#include <cstring>
#include <limits>

#include "filters/filter_blocks.h"
#include "tracking_fixture.h"


namespace {

using filters::Vec3;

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
  s.run(bad, 10, 10, prm);
  EXPECT_TRUE(std::isnan(bad.x));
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
  for (int i = 0; i < 60; ++i) {
    t = 1000 + 20.0 * i;
    p = {0.05 * (t - 1000), 0, 0};  // 0.05 units per ms
    q.run(p, t, t, 100);
  }
  // With F = 100 the target runs ahead of the newest sample.
  EXPECT_GT(p.x, 0.05 * (t - 1000));
  EXPECT_LT(p.x, 0.05 * (t - 1000) + 0.05 * 200);
}

}  // namespace

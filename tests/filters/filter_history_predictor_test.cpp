/*
 * Exercises the history predictor through the shared sample history: each push goes through
 * tracking::PushSample, and the tests read the ring and HistoryPredictorState back inside
 * sampleHistory().withLock, so each read sees one consistent state. The fixture clock gives both
 * arrival and source time, so advancing it between pushes sets the sample spacing. Covered are the
 * two rate estimators, the jitter stage that fills F, the PredictV3Stage frame output, the
 * exported frame-rate setter, a reset, and source times that are not finite or far out of range.
 */
#include <cmath>
#include <limits>

#include "filters/filter_history_predictor.h"
#include "tracking/tracking_sample_history.h"
#include "tracking_fixture.h"

// Called directly as the module exports it; the tests show it returns the whole rate it accepts,
// 75 for 75.9, and 0 for 0.5 or not-a-number.
extern "C" int ZAX_push_setFrameRate(int ignored, double fps);

namespace {

using filters::HistoryPredictorState;
using tracking::SampleRing;
using tracking::Vec3;
using zaxtest::TrackingTest;

class PredictorTest : public TrackingTest {
 protected:
  HistoryPredictorState state() {
    // Returns a copy made under the history lock, so later pushes do not change what a test has
    // already read.
    return tracking::sampleHistory().withLock([](const SampleRing&, HistoryPredictorState& s) { return s; });
  }
  template <class Fn>
  auto ring(Fn fn) {
    // Runs fn on the ring under the same lock and hands back its result; fn never sees the state.
    return tracking::sampleHistory().withLock([&](const SampleRing& r, HistoryPredictorState&) { return fn(r); });
  }
  // A sample arriving now with source time = now.
  void push(double x, double y = 0, double z = 0) {
    tracking::PushSample(tracking::HeadSample{0, clock.now, x, y, z, 1, 0, 0});
  }
};

// With 20 ms spacing the count estimate first gives 50 at the 53rd sample, and the kept rate stays
// at or below 50 before that, so it approaches from below.
TEST_F(PredictorTest, SamplesEvery20msGive50FpsFromThe53rd) {
  for (int n = 1; n <= 80; ++n) {
    push(n);
    const double rate = state().rate;
    const int count = ring([](const SampleRing& r) { return filters::countRateEstimate(r); });
    if (n < 53) {
      EXPECT_NE(count, 50) << n;
      EXPECT_LE(rate, 50) << n;
    } else {
      EXPECT_EQ(count, 50) << n;
      EXPECT_EQ(rate, 50) << n;
    }
    clock.now += 20;
  }
}

// Samples 40 ms apart make 25 per second; the grid estimator also writes a quality through q,
// which must be positive for this even spacing.
TEST_F(PredictorTest, GridEstimatorFindsAFewSamplesRate) {
  for (int n = 0; n < 40; ++n) {
    push(n);
    clock.now += 40;
  }
  double q = 0;
  EXPECT_EQ(ring([&](const SampleRing& r) { return filters::gridRateEstimate(r, &q); }), 25);
  EXPECT_GT(q, 0);
}

// F holds filtered positions newest first, so with exponent 1 and one term F[0] is the input of n
// = 11 and F[3] that of n = 8, both unchanged.
TEST_F(PredictorTest, JitterStagePassesPositionsWithExponentOneAndOneTerm) {
  const uint32_t before = state().filteredCount;  // the counter lives for the module's lifetime
  for (int n = 0; n < 12; ++n) {
    push(n * 3.5, -n, 2 * n);
    clock.now += 20;
  }
  const HistoryPredictorState s = state();
  EXPECT_EQ(s.F[0], (Vec3{11 * 3.5, -11, 22}));
  EXPECT_EQ(s.F[3], (Vec3{8 * 3.5, -8, 16}));
  EXPECT_EQ(s.filteredCount - before, 7u);  // the fifth sample seeds, the later ones are filtered
}

TEST_F(PredictorTest, JitterStageDampsSmallStepsWithHigherExponent) {
  // Written straight into the predictor state under the lock, before the first sample.
  tracking::sampleHistory().withLock([](const SampleRing&, HistoryPredictorState& s) {
    s.jitterExponent = 2;
    s.jitterRange = 10;
  });
  // Six equal pushes settle the filtered history at 100, so the next step is measured from there.
  for (int n = 0; n < 6; ++n) {
    push(100);
    clock.now += 20;
  }
  push(101);  // a 1-unit jitter: step = R/2 * (2/10)^2 = 0.2
  EXPECT_NEAR(state().F[0].x, 100.2, 1e-12);
  push(200);  // beyond the range: passes
  EXPECT_EQ(state().F[0].x, 200);
}

// Filter type 5 with manual 50 fps, linear motion of 0.1 units per ms.
class PredictV3Test : public PredictorTest {
 protected:
  // The frame rate is also pushed through the exported setter, so the history state holds 50
  // before the first sample.
  void SetUp() override {
    PredictorTest::SetUp();
    useFilter(5);
    settings::GlobalBlock& g = settings::globalBlock();
    g.setFramerateManual = 1;
    g.framerate = 50;
    g.predict3Exponent = 1;
    g.predict3JitterDepth = 0;
    g.predict3InFuture = 0;
    g.framesInAdvance = 0.5;
    g.avgSpeedSteps = 2;
    ZAX_push_setFrameRate(0, 50);
  }
  double lastSource = 0;
  void pushMotion(int count) {
    for (int n = 0; n < count; ++n) {
      clock.now += 20;
      push(0.1 * (clock.now - 10000));
      lastSource = clock.now;
    }
  }
};

TEST_F(PredictV3Test, TargetLeadsTheNewestSampleByItsAgePlusTenMs) {
  pushMotion(20);
  clock.now += 7;
  Vec3 p{1, 2, 3};
  filters::PredictV3Stage(p);
  const filters::PredictV3FrameState& fs = filters::predictV3FrameState();
  // The newest sample is 7 ms old: the target is where the motion is 10 ms from now.
  EXPECT_NEAR(fs.target.x, 0.1 * (clock.now + 10 - 10000), 1e-9);
  EXPECT_NEAR(fs.targetTime, clock.now + 10, 1e-9);
  // The tracked world point shows the filtered output.
  EXPECT_EQ(tracking::trackingInputSnapshot().worldPoint, p);
}

TEST_F(PredictV3Test, EmptyHistoryLeavesThePosition) {
  Vec3 p{1, 2, 3};
  filters::PredictV3Stage(p);
  EXPECT_EQ(p, (Vec3{1, 2, 3}));
}

TEST_F(PredictV3Test, AStoppedSourceExtrapolates200msThenComesToAStop) {
  // Frames every 5 ms while the source sends every 20 ms, then the source stops.
  Vec3 p;
  // A push on every fourth 5 ms frame, so the source runs at 20 ms while frames run four times as
  // often.
  for (int n = 0; n < 80; ++n) {
    if (n % 4 == 0) {
      push(0.1 * (clock.now - 10000));
    }
    filters::PredictV3Stage(p);
    clock.now += 5;
  }
  const double targetTime = filters::predictV3FrameState().targetTime;
  const double targetX = filters::predictV3FrameState().target.x;
  double last = -1e9, at200 = 0, at300 = 0;
  // With the source silent, 1 ms steps up to 600 ms past the last target check on every frame that
  // the output never moves back.
  for (double t = clock.now; t <= targetTime + 600; t += 1) {
    clock.now = t;
    filters::PredictV3Stage(p);
    EXPECT_GE(p.x, last - 1e-9) << "moved back at " << t - targetTime;
    last = p.x;
    if (t == targetTime + 200) at200 = p.x;
    if (t == targetTime + 300) at300 = p.x;
  }
  EXPECT_GT(at200, targetX + 0.1 * 100);  // still moving at about the head's speed
  EXPECT_GT(at300, at200);
  EXPECT_DOUBLE_EQ(last, at300);  // standing still from 300 ms on
}

TEST_F(PredictorTest, SetFrameRateManualThenAutomatic) {
  // A manual rate keeps only its whole part; 0.5 switches to automatic, which restarts the
  // estimate at 10.
  EXPECT_EQ(ZAX_push_setFrameRate(0, 75.9), 75);
  EXPECT_FALSE(state().autoRate);
  EXPECT_EQ(state().rate, 75);
  EXPECT_EQ(ZAX_push_setFrameRate(0, 0.5), 0);
  EXPECT_TRUE(state().autoRate);
  EXPECT_EQ(state().rate, 10);
  // From 10 the automatic estimate rises with 20 ms samples.
  for (int n = 0; n < 60; ++n) {
    push(n);
    clock.now += 20;
  }
  EXPECT_EQ(state().rate, 50);
  EXPECT_EQ(ZAX_push_setFrameRate(0, std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST_F(PredictorTest, AutomaticRateSettingOverridesAPushedRateOnTheNextFrame) {
  // The settings ask for an automatic rate while 90 is pushed; one PredictV3Stage frame is enough
  // for the setting to win.
  useFilter(5);
  settings::globalBlock().setFramerateManual = 0;
  ZAX_push_setFrameRate(0, 90);
  push(1);
  Vec3 p;
  filters::PredictV3Stage(p);
  EXPECT_TRUE(state().autoRate);
  EXPECT_EQ(state().rate, 10);
}

// After ResetHistory each checked field is back at its start value and the ring is empty, while
// filteredCount keeps its value.
TEST_F(PredictorTest, ResetRestoresTheStateButKeepsTheCounter) {
  for (int n = 0; n < 30; ++n) {
    push(n);
    clock.now += 20;
  }
  const uint32_t counter = state().filteredCount;
  ASSERT_GT(counter, 0u);
  tracking::ResetHistory();
  const HistoryPredictorState s = state();
  EXPECT_EQ(s.rate, 0);
  EXPECT_TRUE(s.autoRate);
  EXPECT_EQ(s.phase, 0);
  EXPECT_TRUE(s.jitterRestart);
  EXPECT_EQ(s.jitterTerms, 1);
  EXPECT_EQ(s.filteredCount, counter);
  EXPECT_EQ(ring([](const SampleRing& r) { return r.count; }), 0);
}

TEST_F(PredictorTest, HostileSourceTimesNeitherHangNorPoison) {
  useFilter(5);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double times[] = {1e300, -1e300, nan, 0, 1e15, -5, std::numeric_limits<double>::infinity(), 3};
  for (int n = 0; n < 400; ++n) {
    tracking::PushSample(tracking::HeadSample{0, times[n % 8], 1.0 * n, 2, 3, 1, 0, 0});
    clock.now += 3;
  }
  // A negative rate, then twenty samples near 1e12, then three frames that must give finite
  // output; the test finishing at all shows no loop hangs on these times.
  ZAX_push_setFrameRate(0, -40);
  for (int n = 0; n < 20; ++n) tracking::PushSample(tracking::HeadSample{0, 1e12 + n, 1, 2, 3, 1, 0, 0});
  for (int frame = 0; frame < 3; ++frame) {
    Vec3 p{1, 2, 3};
    filters::PredictV3Stage(p);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    clock.now += 16;
  }
}

}  // namespace

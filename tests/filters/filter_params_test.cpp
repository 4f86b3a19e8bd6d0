/*
 * Checks that the three clamp functions pull out-of-range settings into range and let a
 * not-a-number exponent through.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "filters/filter_params.h"
#include "tracking_fixture.h"


namespace {

using filters::Vec3;

// Worked values: latency 0 becomes 1, distance 1e9 becomes 100, 6.6 steps become 7, acceleration
// -1 becomes 0.001, exponent 99 becomes 10, depth 7 becomes 2, 0 frames in advance become 0.5, 3
// speed steps become 2.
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

}  // namespace

/*
 * Drives the filter pipeline through the tracking fixture: ApplyFilter on one position,
 * UpdateFilterStatus choosing automatic settings and status text from camera mode and tracker, and
 * whole frames fed by the exported raw-position entry. Settings live in the global block, so each
 * test sets what it needs first.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "filters/filter_pipeline.h"
#include "tracking_fixture.h"

// Called as the module exports it; the id matches the plug-in the test adds.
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
  // Rows give tracker id, camera mode and the expected settings; id 0 adds no plug-in. With
  // filtering automatic every row turns type 1 into 5 with jitter depth 1, and a manual rate
  // always comes with 30 fps.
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
  // Under manual filtering types 0 to 4 show fixed names, while type 5 shows a numeric f, Q and dT
  // form.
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
  // Without a tracker, mode 2 reports tracking off while mode 3 still shows the type 5 text.
  filters::UpdateFilterStatus(2, -1);
  EXPECT_STREQ(filters::statusSuffix, ", Head Tracking disabled");
  filters::UpdateFilterStatus(3, -1);
  EXPECT_STREQ(filters::statusSuffix, ",f:0.0,Q:000,dT:0.0ms");
}

TEST_F(TrackingTest, EveryFilterTypeFollowsAStillHeadToItsPosition) {
  for (int type = 0; type <= 5; ++type) {
    // SetUp runs again for each type, so each filter starts from the fixture's start state.
    SetUp();
    addPlugin(7, "T");
    settings::liveProfile().cameraMode = 5;
    setTranslationW(0, 0, 0);
    useFilter(type);
    settings::globalBlock().accelLatency = 30;
    Vec3 p;
    for (int i = 0; i < 200; ++i) {
      clock.now += 10;
      // A push on every second 10 ms frame leaves half the frames without a new sample; after 200
      // frames the output must still sit on the pushed point.
      if (i % 2 == 0) ZAX_push_raw_XYZ(7, 20, 300, 40);
      p = nextFrame();
    }
    EXPECT_NEAR(p.x, 20, 1e-6) << "type " << type;
    EXPECT_NEAR(p.y, 300, 1e-6) << "type " << type;
    EXPECT_NEAR(p.z, 40, 1e-6) << "type " << type;
  }
}

}  // namespace

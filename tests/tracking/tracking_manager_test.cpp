/*
 * Tests the tracker manager from the outside: each case registers fake plug-ins, sets the camera
 * mode, Static Cam, filter and transforms, pushes positions through the C entry points or BT
 * calls, and reads back the frame's head with nextFrame, the sample history or the tracking input
 * snapshot. The cases cover the 1000 ms hold, which pushes a camera mode accepts, a sample's two
 * time stamps, eye axes from two-eye pushes, the per-eye shift within one frame, plug-in start and
 * stop order, and real-world positions converted by a published cabinet transform.
 */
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

// Raw (1, 50, 2) plus the translation (100, 200, 300) gives (101, 250, 302). The position is still
// used exactly 1000 ms after the push and gives way to the Static Cam at 1001 ms, so the limit is
// inclusive.
TEST_F(ManagerTest, PushedPositionHoldsForOneSecondThenStaticCam) {
  addPlugin(7, "Tracker");
  settings::liveProfile().cameraMode = 5;
  setStaticCam(1, 2, 3);
  setTranslationW(100, 200, 300);
  useFilter(0);
  ASSERT_EQ(ZAX_push_raw_XYZ(7, 1, 50, 2), 0);
  struct Case {
    double after;
    Vec3 expected;
  };
  const Case cases[] = {{0, {101, 250, 302}}, {999, {101, 250, 302}}, {1000, {101, 250, 302}}, {1001, {1, 2, 3}}};
  const double t0 = clock.now;
  for (const Case& c : cases) {
    clock.now = t0 + c.after;
    const Vec3 p = nextFrame();
    EXPECT_EQ(p, c.expected) << "after " << c.after << " ms";
  }
}

// With no setTranslationW the transform is not valid, so the stored sample gets y 0 instead of 50
// and the frame falls back to the Static Cam.
TEST_F(ManagerTest, PushBeforeTransformIsValidFallsBackToStaticCam) {
  addPlugin(7, "Tracker");
  settings::liveProfile().cameraMode = 5;
  setStaticCam(1, 2, 3);
  useFilter(0);
  ASSERT_EQ(ZAX_push_raw_XYZ(7, 10, 50, 20), 0);
  EXPECT_EQ(newestSample().y, 0.0);
  EXPECT_EQ(nextFrame(), (Vec3{1, 2, 3}));
}

// A head with y of 5 or less is skipped for the frame; world trackers are exempt, as the raw-push
// test for them shows.
TEST_F(ManagerTest, LowPositionsAreIgnoredForTheFrame) {
  addPlugin(7, "Tracker");
  settings::liveProfile().cameraMode = 5;
  setStaticCam(1, 2, 3);
  setTranslationW(0, 0, 0);
  useFilter(0);
  ZAX_push_raw_XYZ(7, 4, 5, 6);  // y = 5 is not above 5
  EXPECT_EQ(nextFrame(), (Vec3{1, 2, 3}));
}

// Plug-ins are registered as 7, 0x4001, 9. In mode 5 only id 7 is accepted and in mode 6 only id
// 9; a wrong id returns the id that would have been accepted, and modes 2, 3 and 7 return -1. Only
// an accepted push adds a history sample and sets lastUpdateMs, and the reset at the top of each
// case keeps one case's sample out of the next.
TEST_F(ManagerTest, PushIdentifierRule) {
  addPlugin(7, "A");
  addPlugin(0x4001, "Other");
  addPlugin(9, "B");
  struct Case {
    int mode, pushId, expected;
  };
  const Case cases[] = {
      {5, 7, 0}, {5, 9, 7}, {6, 9, 0}, {6, 7, 9}, {3, 7, -1}, {2, 7, -1}, {7, 7, -1},
  };
  for (const Case& c : cases) {
    tracking::resetTrackerManager();
    settings::liveProfile().cameraMode = c.mode;
    EXPECT_EQ(ZAX_push_raw_XYZ(c.pushId, 1, 2, 3), c.expected) << "mode " << c.mode << " id " << c.pushId;
    EXPECT_EQ(historyCount(), c.expected == 0 ? 1 : 0);
    EXPECT_EQ(tracking::trackingInputSnapshot().lastUpdateMs != 0, c.expected == 0);
  }
}

// sourceMs is the plug-in's time when one is given and the plain clock otherwise, while arrivalMs
// and a world push's sourceMs use the history clock, which runs 5000 ms ahead here.
TEST_F(ManagerTest, SourceTimeAndArrivalTime) {
  addPlugin(7, "A");
  settings::liveProfile().cameraMode = 5;
  clock.historyOffset = 5000;
  ZAX_push_raw_XYZ_wts(7, 1, 2, 3, 1234.5);
  EXPECT_EQ(newestSample().sourceMs, 1234.5);
  EXPECT_EQ(newestSample().arrivalMs, clock.now + 5000);
  ZAX_push_raw_XYZ(7, 1, 2, 3);
  EXPECT_EQ(newestSample().sourceMs, clock.now);
  ZAX_testing_SetCamXYZ(4, 5, 6);
  EXPECT_EQ(newestSample().sourceMs, clock.now + 5000);  // history clock
  EXPECT_EQ(newestSample().x, 4);
}

// Traced row by row: x = -1*2 + 10 = 8, y = 1*1 + 20 = 21, z = 2*3 + 30 = 36. An invalid transform
// maps every point to the origin.
TEST_F(ManagerTest, CameraToWorldIsRowMajorWithTranslationInFourthColumn) {
  const double w[16] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 2, 30, 0, 0, 0, 1};
  tracking::CameraToWorld W{};
  std::memcpy(W.m, w, sizeof w);
  W.valid = true;
  EXPECT_EQ(tracking::applyCameraToWorld(W, {1, 2, 3}), (Vec3{8, 21, 36}));
  W.valid = false;
  EXPECT_EQ(tracking::applyCameraToWorld(W, {1, 2, 3}), (Vec3{0, 0, 0}));
}

// Eyes (10, 100, 50) and (4, 108, 56) give the midpoint (7, 104, 53); second minus first is (-6,
// 8, 6), and its negative x makes the whole axis negated to (6, -8, -6).
TEST_F(ManagerTest, TwoEyePushAxisAndMidpoint) {
  addPlugin(7, "A");
  settings::liveProfile().cameraMode = 5;
  setTranslationW(0, 0, 0);
  // Second eye left of the first: the axis is flipped so that x is positive.
  ZAX_push_raw_XYZ_2Eyes(7, 10, 100, 50, 4, 108, 56);
  const tracking::HeadSample s = newestSample();
  EXPECT_EQ((Vec3{s.x, s.y, s.z}), (Vec3{7, 104, 53}));
  EXPECT_EQ((Vec3{s.axisX, s.axisY, s.axisZ}), (Vec3{6, -8, -6}));
}

// Eyes 6 apart along x give an x offset of 6*254/304.8 = 5 with the geometry arguments 254 and 10.
// A vector of length 0.3 is below the cut-off, so eyeAxisFromVector returns the given fallback (1,
// 2, 3) unchanged.
TEST_F(ManagerTest, TwoEyesSetTheEyeAxisOffsetInStereoMode) {
  addPlugin(7, "A");
  settings::liveProfile().cameraMode = 5;
  settings::globalBlock().stereoMode = 3;
  setTranslationW(0, 0, 0);
  useFilter(0);
  tracking::setScreenGeometry(254.0, 10.0);  // 10 table units per inch... per 2.54 cm
  ZAX_push_raw_XYZ_2Eyes(7, 3, 100, 50, -3, 100, 50);
  EXPECT_EQ(nextFrame(), (Vec3{0, 100, 50}));
  double off[3];
  tracking::eyeAxisOffset(off);
  // v = (6, 0, 0): offset = v * 254 / (10 * 2.54 * 12) = (5/6 ... ) -> 6*254/304.8
  EXPECT_NEAR(off[0], 6 * 254.0 / (10 * 2.54 * 12), 1e-12);
  EXPECT_EQ(off[1], 0);
  // Eye axis ignored for nearly coincident points.
  EXPECT_EQ(tracking::eyeAxisFromVector({0.3, 0, 0}, {1, 2, 3}, 254, 10), (Vec3{1, 2, 3}));
}

// Mode 2 accepts a raw camera push with no identifier, and a null second list with count 0 is
// allowed. Counts are clamped to 0..4: 99 becomes 4 and -3 becomes 0.
TEST_F(ManagerTest, RawCamPushesWithoutIdentifierTestAndStoresIrInput) {
  settings::liveProfile().cameraMode = 2;
  const double p1[8] = {1, 2, 3, 4, -1, -1, -1, -1};
  EXPECT_EQ(ZAX_push_raw_cam(p1, 2, nullptr, 0), 0);
  EXPECT_EQ(historyCount(), 1);
  EXPECT_EQ(tracking::trackingInputSnapshot().lastUpdateMs, clock.now);
  EXPECT_EQ(tracking::irInput().count1, 2);
  EXPECT_EQ(tracking::irInput().points2[0], -1);
  EXPECT_EQ(ZAX_push_raw_cam(p1, 99, p1, -3), 0);  // counts beyond the four points are cut
  EXPECT_EQ(tracking::irInput().count1, 4);
  EXPECT_EQ(tracking::irInput().count2, 0);
}

// A plug-in is registered but nothing is pushed, so modes 0 to 6 all show the Static Cam, even
// with filter 2.
TEST_F(ManagerTest, NoSourceGivesStaticCamInEveryMode) {
  setStaticCam(1, 2, 3);
  addPlugin(7, "A");
  useFilter(2);
  for (int mode : {0, 1, 2, 3, 4, 5, 6}) {
    settings::liveProfile().cameraMode = mode;
    EXPECT_EQ(nextFrame(), (Vec3{1, 2, 3})) << "mode " << mode;
  }
}

// The host's camera replaces the tracked head and the status suffix reports tracking as disabled.
TEST_F(ManagerTest, HostOwnCameraWins) {
  const double host[3] = {-5, 400, 300};
  tracking::setHostCamera(true, host);
  EXPECT_EQ(nextFrame(), (Vec3{-5, 400, 300}));
  EXPECT_STREQ(filters::statusSuffix, ", Head Tracking disabled");
}

// Going back to the same frame number reuses that frame's head and applies only the eye shift
// sign*offset*6.5. From sign 1 to -1, x drops by 2*0.5*6.5 = 6.5; with sign 0 it drops by 3.25,
// and y stays the same.
TEST_F(ManagerTest, OneComputationPerFrameWithPerEyeShift) {
  settings::liveProfile().cameraMode = tracking::kModeZovevUvu;
  settings::liveProfile().swayX[0] = 10;
  useFilter(0);
  // Static, so the captureless lambda given to eyeShiftSign can read and follow it.
  static int sign = 1;
  tracking::trackingSystemEntries().eyeShiftSign = [] { return sign; };
  const double offset[3] = {0.5, 0, 0};
  tracking::setEyeAxisOffset(offset);
  const Vec3 first = nextFrame();
  --frame;  // same frame again, later, other eye
  clock.now += 7;
  sign = -1;
  Vec3 second = nextFrame();
  EXPECT_NEAR(second.x, first.x - 2 * 0.5 * 6.5, 1e-12);
  EXPECT_EQ(second.y, first.y);
  sign = 0;
  --frame;
  second = nextFrame();
  EXPECT_NEAR(second.x, first.x - 0.5 * 6.5, 1e-12);
  // The hook is cleared so later tests do not call this lambda.
  tracking::trackingSystemEntries().eyeShiftSign = nullptr;
}

// Mode 6 starts B, and a second call in the same mode does nothing more. Mode 5 stops B and then
// starts A, and mode 2 only stops A.
TEST_F(ManagerTest, ActivateModeTrackerFollowsTheCameraMode) {
  addPlugin(7, "A", startA, stopA);
  addPlugin(9, "B", startB, stopB);
  settings::liveProfile().cameraMode = 6;
  tracking::ActivateModeTracker();
  tracking::ActivateModeTracker();
  settings::liveProfile().cameraMode = 5;
  tracking::ActivateModeTracker();
  settings::liveProfile().cameraMode = 2;
  tracking::ActivateModeTracker();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"startB", "stopB", "startA", "stopA"}));
}

// The hook runs on the two mode-5 frames and not on the mode-2 frame, so the count is 2.
TEST_F(ManagerTest, UpdatePlayerPositionCalledEveryFrameForTheCurrentTracker) {
  const int i = addPlugin(7, "A");
  plugins::pluginRegistry().at(i).updatePlayerPosition = updatePosition;
  settings::liveProfile().cameraMode = 5;
  nextFrame();
  nextFrame();
  settings::liveProfile().cameraMode = 2;
  nextFrame();
  EXPECT_EQ(g_updates, 2);
}

// aoMode is set to 0 while the host's camera is on and back to 1 when it is off.
TEST_F(ManagerTest, AmbientOcclusionModeFollowsArcadeMode) {
  int aoMode = 7;
  plugins::pluginBridge().aoMode = &aoMode;
  const double host[3] = {0, 0, 0};
  tracking::setHostCamera(true, host);
  nextFrame();
  EXPECT_EQ(aoMode, 0);
  tracking::setHostCamera(false, host);
  nextFrame();
  EXPECT_EQ(aoMode, 1);
}

// Tracker 145's world push is used as it stands, with no translation set and no Static Cam
// fallback.
TEST_F(ManagerTest, WorldTrackersUseTheWorldPoint) {
  addPlugin(145, "World");
  settings::liveProfile().cameraMode = 5;
  setStaticCam(1, 2, 3);
  useFilter(0);
  ZAX_testing_SetCamXYZ(30, 40, 50);
  EXPECT_EQ(nextFrame(), (Vec3{30, 40, 50}));
}

// Their raw points convert every frame like any tracker's: the world point that the frame itself
// computed from the first one must not freeze them.
TEST_F(ManagerTest, WorldTrackersRawPushesFollowEachPush) {
  // The registry and the manager are reset for each id. Translation (0, 100, 0) maps raw (1, 2, 3)
  // to (1, 102, 3), and the world point (30, 4, 50) is accepted even though its y is low.
  for (const int id : {144, 148, 152}) {
    SCOPED_TRACE(id);
    tracking::resetTrackerManager();
    plugins::pluginRegistry().clear();
    addPlugin(static_cast<uint32_t>(id), "World");
    settings::liveProfile().cameraMode = 5;
    setStaticCam(1, 2, 3);
    setTranslationW(0, 100, 0);
    useFilter(0);
    ASSERT_EQ(ZAX_push_raw_XYZ(id, 1, 2, 3), 0);
    EXPECT_EQ(nextFrame(), (Vec3{1, 102, 3}));
    ASSERT_EQ(ZAX_push_raw_XYZ(id, 7, 8, 9), 0);
    EXPECT_EQ(nextFrame(), (Vec3{7, 108, 9}));
    // A world push takes over, and a raw push takes over from it again.
    ZAX_testing_SetCamXYZ(30, 4, 50);  // low positions count for these trackers
    EXPECT_EQ(nextFrame(), (Vec3{30, 4, 50}));
    ASSERT_EQ(ZAX_push_raw_XYZ(id, 5, 6, 7), 0);
    EXPECT_EQ(nextFrame(), (Vec3{5, 106, 7}));
  }
}

// Switching the source forgets the previous one at once: its world point, time and real position.
std::vector<int> g_lateIds;
// Pushes a real position for each id in g_lateIds while the plug-in is being stopped, and logs the
// stop. The test expects that late push not to survive the switch.
void stopPushingLate() {
  // A plug-in's own thread pushing while the switch stops it.
  for (int id : g_lateIds) ZAX_push_real_XYZ_wts(id, 0, 40, 0, 0);
  g_calls.push_back("stopA");
}

TEST_F(ManagerTest, ASourceChangeForgetsThePreviousSource) {
  struct Case {
    const char* what;
    void (*change)();
    Vec3 expected;  // no filter, Static Cam (1, 2, 3), mode 4 adds the sway
  };
  const Case cases[] = {
      {"BT::SetTracker to the WiiMote Cam", [] { BT::SetTracker(tracking::kWiiMoteCamId); }, {1, 2, 3}},
      {"BT::SetTracker to another plug-in", [] { BT::SetTracker(9); }, {1, 2, 3}},
      {"the menu's camera mode",
       [] {
         settings::liveProfile().cameraMode = 3;
         tracking::ActivateModeTracker();
       },
       {1, 2, 3}},
  };
  // Each switch is checked only 150 ms later, well inside the 1000 ms hold, so the Static Cam
  // there shows that the old source was dropped and did not simply go stale.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tracking::resetTrackerManager();
    plugins::pluginRegistry().clear();
    addPlugin(7, "A", startA, stopPushingLate);
    addPlugin(9, "B");
    g_lateIds = {7};
    setStaticCam(1, 2, 3);
    setTranslationW(0, 0, 0);
    useFilter(0);
    // With the publish hook cleared, SetTracker has no hook that could replace the identity
    // real-to-world transform set next.
    tracking::trackingSystemEntries().publishRealToWorld = nullptr;
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    tracking::setRealToWorld(identity, true);
    ASSERT_TRUE(BT::SetTracker(7));
    ASSERT_EQ(ZAX_push_raw_XYZ(7, 10, 50, 20), 0);
    ASSERT_EQ(nextFrame(), (Vec3{10, 50, 20}));
    c.change();
    clock.now += 150;
    EXPECT_EQ(nextFrame(), c.expected);
    const tracking::TrackingInput in = tracking::trackingInputSnapshot();
    EXPECT_EQ(in.lastUpdateMs, 0.0);
    EXPECT_EQ(in.worldPoint, (Vec3{}));
    EXPECT_EQ(historyCount(), 0);
  }
}

// In mode 3 the injected world point is used at once, held 1000 ms inclusive, and replaced by the
// Static Cam 1 ms later.
TEST_F(ManagerTest, InjectedWorldPositionMovesTheWiiMoteCamAndFallsBack) {
  settings::liveProfile().cameraMode = 3;
  setStaticCam(1, 2, 3);
  useFilter(0);
  ZAX_testing_SetCamXYZ(30, 40, 50);
  EXPECT_EQ(nextFrame(), (Vec3{30, 40, 50}));
  clock.now += 1000;
  EXPECT_EQ(nextFrame(), (Vec3{30, 40, 50}));
  clock.now += 1;
  EXPECT_EQ(nextFrame(), (Vec3{1, 2, 3}));
}

// The camera's cabinet transform as the publishing hook hands it over: scale k, shift along z.
double g_realScale = 2;
int g_publishes = 0;
// Scales by k and adds 100 to z: with k = 2, (10, 30, 5) becomes (20, 60, 110).
void publishScaled() {
  ++g_publishes;
  const double k = g_realScale;
  const double m[16] = {k, 0, 0, 0, 0, k, 0, 0, 0, 0, k, 100, 0, 0, 0, 1};
  tracking::setRealToWorld(m, true);
}

// W's large translation shows it is not used for real pushes. The hook runs on SetTracker and
// again on frames, so k = 3 gives (30, 90, 115) with no new push and at least three publishes. A
// raw push goes through W: (1, 50, 2) becomes (1001, 1050, 1002).
TEST_F(ManagerTest, RealPositionsConvertWithThePublishedCabinetTransformEachFrame) {
  addPlugin(7, "Real");
  settings::liveProfile().cameraMode = 5;
  setStaticCam(1, 2, 3);
  setTranslationW(1000, 1000, 1000);  // W plays no part for real positions
  useFilter(0);
  g_realScale = 2;
  g_publishes = 0;
  tracking::trackingSystemEntries().publishRealToWorld = publishScaled;
  ASSERT_TRUE(BT::SetTracker(7));  // publishes before the plug-in starts pushing
  ASSERT_EQ(ZAX_push_real_XYZ_wts(7, 10, 30, 5, 1234.5), 0);
  EXPECT_EQ(newestSample().sourceMs, 1234.5);
  EXPECT_EQ((Vec3{newestSample().x, newestSample().y, newestSample().z}), (Vec3{20, 60, 110}));
  EXPECT_EQ(nextFrame(), (Vec3{20, 60, 110}));
  // A cabinet edited in the menu moves the head at the next frame, without a new push.
  g_realScale = 3;
  EXPECT_EQ(nextFrame(), (Vec3{30, 90, 115}));
  EXPECT_GE(g_publishes, 3);
  // A raw push takes over again through W.
  ASSERT_EQ(ZAX_push_raw_XYZ(7, 1, 50, 2), 0);
  EXPECT_EQ(nextFrame(), (Vec3{1001, 1050, 1002}));
  // Stale after 1000 ms like every source.
  ASSERT_EQ(ZAX_push_real_XYZ_wts(7, 10, 30, 5, 0), 0);
  clock.now += 1001;
  EXPECT_EQ(nextFrame(), (Vec3{1, 2, 3}));
  tracking::trackingSystemEntries().publishRealToWorld = nullptr;
}

// Two eyes in the real-world frame: the head is their middle; in stereo the eye axis follows the
// line between them (a tipped head tips the two pictures), converted by the cabinet transform.
TEST_F(ManagerTest, RealTwoEyePushesGiveTheHeadAndInStereoTheEyeAxis) {
  addPlugin(7, "Real");
  settings::liveProfile().cameraMode = 5;
  useFilter(0);
  g_realScale = 2;
  tracking::trackingSystemEntries().publishRealToWorld = publishScaled;
  tracking::setScreenGeometry(1000, 20);
  ASSERT_TRUE(BT::SetTracker(7));
  settings::globalBlock().stereoMode = 1;
  // Midpoint (0, 30, 5) scales to (0, 60, 110). The eye line (2, 1, 0) scales to (4, 2, 0), with
  // length sqrt(20), which sets axisY and the offset.
  ASSERT_EQ(ZAX_push_real_XYZ_2Eyes_wts(7, -1, 29.5, 5, 1, 30.5, 5, 10), 0);
  EXPECT_EQ(nextFrame(), (Vec3{0, 60, 110}));
  EXPECT_EQ(newestSample().axisY, 2.0) << "the sample's axis is the world line between the eyes";
  double offset[3];
  tracking::eyeAxisOffset(offset);
  const double scale = 1000 / (20 * 2.54 * 2 * std::sqrt(20.0));  // |b - a| = sqrt(4^2 + 2^2)
  EXPECT_NEAR(offset[0], 4 * scale, 1e-12);
  EXPECT_NEAR(offset[1], 2 * scale, 1e-12);
  EXPECT_NEAR(offset[2], 0, 1e-12);
  // Without stereo the axis is left alone; a non-finite eye is refused.
  settings::globalBlock().stereoMode = 0;
  // Midpoint (0, 30, 5) gives the same head, and the offset keeps its earlier value because stereo
  // is off; a NaN coordinate gives -2.
  ASSERT_EQ(ZAX_push_real_XYZ_2Eyes_wts(7, -1, 30, 4, 1, 30, 6, 20), 0);
  EXPECT_EQ(nextFrame(), (Vec3{0, 60, 110}));
  double same[3];
  tracking::eyeAxisOffset(same);
  EXPECT_EQ(same[1], offset[1]);
  EXPECT_EQ(ZAX_push_real_XYZ_2Eyes_wts(7, 0, 30, 5, NAN, 30, 5, 30), -2);
  tracking::trackingSystemEntries().publishRealToWorld = nullptr;
}

// Id 8 returns the accepted id 7. A NaN or infinite coordinate or time returns -2, and only a
// result of 0 records a sample and sets lastUpdateMs.
TEST_F(ManagerTest, RealPushesFollowTheIdentifierRuleAndRejectNonFiniteValues) {
  addPlugin(7, "Real");
  settings::liveProfile().cameraMode = 5;
  const double inf = INFINITY, nan = NAN;
  struct Case {
    int id;
    double x, y, z, t;
    int expected;
  };
  const Case cases[] = {{8, 1, 2, 3, 0, 7}, {7, nan, 2, 3, 0, -2}, {7, 1, inf, 3, 0, -2},
                        {7, 1, 2, -inf, 0, -2}, {7, 1, 2, 3, nan, -2}, {7, 1, 2, 3, 0, 0}};
  for (const Case& c : cases) {
    tracking::resetTrackerManager();
    EXPECT_EQ(ZAX_push_real_XYZ_wts(c.id, c.x, c.y, c.z, c.t), c.expected);
    EXPECT_EQ(historyCount(), c.expected == 0 ? 1 : 0);
    EXPECT_EQ(tracking::trackingInputSnapshot().lastUpdateMs != 0, c.expected == 0);
  }
}

}  // namespace

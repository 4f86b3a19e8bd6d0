// The simulated IR scene is a fixture of the tracker's ground-truth tests and of the Wiimote
// simulator: these tests check that it shows what those tests rely on.
#include "ir_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace irscene;

namespace {

// Everything the tests look at is inside both pictures, the marks of a 4:3 screen (wider across
// the cabinet than 16:9) too.
TEST(IrScene, MarksHeadVolumeAndBoardPosesAreSeenByBothCameras) {
  const Scene s = defaultScene();
  std::vector<Vec3> pts(s.marks, s.marks + 3);
  SceneLayout fourThree;
  fourThree.screenAspect = 4.0 / 3;
  const Scene s43 = makeScene(fourThree);
  pts.insert(pts.end(), s43.marks, s43.marks + 3);
  EXPECT_NEAR((s43.marks[1].x - s43.marks[0].x) / (s43.marks[0].z - s43.marks[2].z), (1 - 30.0 / 1080) / (2.0 / 3 - 15.0 / 1080),
              1e-9) << "marks 15/1080 of the short side inside a 4:3 screen";
  for (int i = 0; i < 8; ++i)
    pts.push_back({s.headCentre.x + ((i & 1) ? 1 : -1) * s.headHalfExtent.x,
                   s.headCentre.y + ((i & 2) ? 1 : -1) * s.headHalfExtent.y,
                   s.headCentre.z + ((i & 4) ? 1 : -1) * s.headHalfExtent.z});
  for (const Pose& b : calibrationBoardPoses(s, 20)) {
    Vec3 leds[4];
    boardLedsInScene(s, b, leds);
    pts.insert(pts.end(), leds, leds + 4);
  }
  Observer obs({});
  for (const Vec3& p : pts)
    for (const PinholeCamera& c : s.cam)
      EXPECT_EQ(obs.observe(c, &p, 1).visibleCount(), 1) << p.x << " " << p.y << " " << p.z;
}

// The capture step sorts the four dots by x, then each side by y: the board poses must come out as
// p1, p2, p3, p4, the order of the board's object points.
TEST(IrScene, BoardPosesShowTheLedsInCaptureOrder) {
  const Scene s = defaultScene();
  Observer obs({});
  for (const Pose& b : calibrationBoardPoses(s, 20)) {
    Vec3 leds[4];
    boardLedsInScene(s, b, leds);
    for (const PinholeCamera& c : s.cam) {
      double px[8];
      ASSERT_EQ(modulePixels(obs.observe(c, leds, 4), px), 4);
      int order[4] = {0, 1, 2, 3};
      std::sort(order, order + 4, [&](int a, int b2) { return px[a * 2] < px[b2 * 2]; });
      if (px[order[0] * 2 + 1] > px[order[1] * 2 + 1]) std::swap(order[0], order[1]);
      if (px[order[2] * 2 + 1] > px[order[3] * 2 + 1]) std::swap(order[2], order[3]);
      EXPECT_EQ(order[0] * 1000 + order[1] * 100 + order[2] * 10 + order[3], 123);
    }
  }
}

TEST(IrScene, ReportsAreIntegerRawCoordinatesOfTheProjection) {
  const Scene s = defaultScene();
  Observer obs({});
  const Vec3 p = s.headCentre;
  const CameraReport r = obs.observe(s.cam[1], &p, 1);
  double u, v;
  ASSERT_TRUE(projectScenePoint(s.cam[1], p, u, v));
  ASSERT_TRUE(r.slot[0].visible);
  EXPECT_NEAR(pixelXFromRaw(r.slot[0].x), u, 0.5);
  EXPECT_NEAR(pixelYFromRaw(r.slot[0].y), v, 0.5);
  // Behind the camera: nothing.
  const Vec3 behind{0, 1400, -900};
  EXPECT_EQ(obs.observe(s.cam[0], &behind, 1).visibleCount(), 0);
}

TEST(IrScene, NoiseHasItsDeviationAndDropsLeaveGaps) {
  const Scene s = defaultScene();
  Observer noisy({0.5, 0, 7});
  double sum2 = 0;
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    const double g = noisy.gaussian();
    sum2 += g * g;
  }
  EXPECT_NEAR(sum2 / n, 1.0, 0.1);

  Observer dropping({0, 0.5, 3});
  Vec3 leds[4];
  boardLedsInScene(s, calibrationBoardPoses(s, 1)[0], leds);
  int dropped = 0, gapsBeforeVisible = 0;
  for (int i = 0; i < 200; ++i) {
    const CameraReport r = dropping.observe(s.cam[0], leds, 4);
    dropped += 4 - r.visibleCount();
    if (!r.slot[0].visible && r.visibleCount() > 0) ++gapsBeforeVisible;
    double px[8];
    const int k = modulePixels(r, px);
    for (int j = k; j < 4; ++j) EXPECT_EQ(px[j * 2], -1);
    for (int j = 0; j < k; ++j) EXPECT_GE(px[j * 2], 0);
  }
  EXPECT_NEAR(dropped / 800.0, 0.5, 0.08);
  EXPECT_GT(gapsBeforeVisible, 0);
}

TEST(IrScene, HeadPathParserIsTolerantAndBounded) {
  struct Case {
    const char* text;
    size_t points;
  } cases[] = {
      {"", 0},
      {"# t x y z\n0 1 2 3\n10, 4, 5, 6\r\n\n20\t7\t8\t9", 3},
      {"0 1 2 3\n5 1 2\nx y z w\n5 nan 1 1\n5 1e999 1 1\n7 1 2 3", 2},  // short, text, non-finite
      {"0 1 2 3\n0 1 2 3\n-1 0 0 0\n1 0 0 0", 2},                     // times must increase
  };
  for (const Case& c : cases) EXPECT_EQ(parseHeadPath(c.text).size(), c.points) << c.text;

  std::string big;
  for (size_t i = 0; i < kMaxPathPoints + 10; ++i) big += std::to_string(i) + " 0 0 0\n";
  EXPECT_EQ(parseHeadPath(big).size(), kMaxPathPoints);

  const auto path = parseHeadPath("0 0 0 0\n100 10 20 30\n");
  const Vec3 mid = headAt(path, 50), after = headAt(path, 1000), before = headAt(path, -5);
  EXPECT_DOUBLE_EQ(mid.y, 10);
  EXPECT_DOUBLE_EQ(after.z, 30);
  EXPECT_DOUBLE_EQ(before.x, 0);
  EXPECT_TRUE(readHeadPath("/nonexistent/path.txt").empty());
}

// The path kept with the test data stays inside the scene's tracking volume.
TEST(IrScene, TheRepositoryHeadPathStaysInTheTrackingVolume) {
  const auto path = readHeadPath(ZAX_TEST_DATA "/ir/head_path.txt");
  ASSERT_GE(path.size(), 5u);
  const Scene s = defaultScene();
  for (const PathPoint& p : path) {
    EXPECT_LE(std::abs(p.x - s.headCentre.x), s.headHalfExtent.x) << p.t;
    EXPECT_LE(std::abs(p.y - s.headCentre.y), s.headHalfExtent.y) << p.t;
    EXPECT_LE(std::abs(p.z - s.headCentre.z), s.headHalfExtent.z) << p.t;
  }
}

}  // namespace

// Triangulation of one dot pair: the camera point of a rectified pair, the error across the
// baseline for side-by-side and stacked cameras, and a record that cannot place a point.
#include <gtest/gtest.h>

#include "tracking/tracking_ir_triangulate.h"
#include "tracking_fixture.h"

using namespace tracking;
using namespace irtest;

namespace {

TEST(IrTriangulate, RectifiedPairGivesTheCameraPointAndAcrossBaselineError) {
  const StereoCalibration c = rectifiedPair();
  Vec3 p;
  double error;
  const IrInput ir = seen({{-120, 40, 900}});
  ASSERT_TRUE(Triangulate(c, ir.points1[0], ir.points1[1], ir.points2[0], ir.points2[1] + 3, p, error));
  expectNear(p, {-120, 40, 900}, 1e-9);
  EXPECT_NEAR(error, 3, 1e-9);
  // Stacked: disparity along y, the error across it.
  StereoCalibration s = c;
  s.stackedVertically = 1;
  ASSERT_TRUE(Triangulate(s, 500, 200, 503, 100, p, error));
  EXPECT_NEAR(error, 3, 1e-9);
  // Zero record (no calibration): nothing can be placed.
  EXPECT_FALSE(Triangulate(StereoCalibration{}, 500, 200, 400, 200, p, error));
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "camera/camera_tracker.h"
#include "platform/platform_gl.h"
#include "settings/settings_host.h"
#include "recording_gl.h"
#include "settings/settings_records.h"

namespace {

using namespace camera;

bool isIdentity(const float* m) {
  for (int i = 0; i < 16; ++i)
    if (std::fabs(m[i] - (i % 5 == 0 ? 1.0f : 0.0f)) > 1e-6f) return false;
  return true;
}

TEST(ModelviewTracker, ObjectMatrixRestartsBelowDepthThree) {
  ModelviewTracker t;
  t.TrackerTranslate(5, 0, 0);
  for (int depth = 0; depth < 3; ++depth) {
    t.TrackerPush();
    EXPECT_TRUE(isIdentity(t.object())) << "push at " << depth;
    EXPECT_FLOAT_EQ(t.full()[12], 5 + depth);  // F is carried down
    t.TrackerTranslate(1, 0, 0);
  }
  ASSERT_EQ(t.top(), 3);
  t.TrackerPush();  // at t = 3 the object matrix is copied
  EXPECT_FLOAT_EQ(t.object()[12], 1);
  EXPECT_FLOAT_EQ(t.full()[12], 8);
  // Deep stacks grow past the initial capacity of 8 and pop back intact.
  for (int i = 0; i < 20; ++i) t.TrackerPush();
  for (int i = 0; i < 20; ++i) t.TrackerPop();
  EXPECT_FLOAT_EQ(t.full()[12], 8);
  for (int i = 0; i < 10; ++i) t.TrackerPop();  // below the base: ignored
  EXPECT_EQ(t.top(), 0);
  EXPECT_FLOAT_EQ(t.full()[12], 5);
}

// A host that pushes without popping: the mirror stops at its limit (its memory bounded), and
// pops still come back to the matrices below.
TEST(ModelviewTracker, PushesStopAtTheDepthLimit) {
  ModelviewTracker t;
  t.TrackerTranslate(7, 0, 0);
  for (int i = 0; i < ModelviewTracker::kMaxDepth + 100; ++i) t.TrackerPush();
  EXPECT_EQ(t.top(), ModelviewTracker::kMaxDepth - 1);
  for (int i = 0; i < ModelviewTracker::kMaxDepth; ++i) t.TrackerPop();
  EXPECT_EQ(t.top(), 0);
  EXPECT_FLOAT_EQ(t.full()[12], 7);
}

// Translation and scale against the product with their matrices written out, on a matrix with
// every element set (a rotation, a perspective row), for both the full and the object matrix.
TEST(ModelviewTracker, TranslateAndScaleEqualTheProductWithTheirMatrices) {
  const float start[16] = {0.8f, 0.3f, -0.5f, 0.01f, -0.2f, 0.9f, 0.4f, 0.02f,
                           0.6f, -0.4f, 0.7f, -0.03f, 12.0f, -7.5f, -1280.0f, 1.0f};
  struct Case { bool scale; float x, y, z; };
  for (const Case& c : {Case{false, 3, -4, 5}, Case{false, 0, 0, 0}, Case{false, -1e4f, 2.5f, 1e-3f},
                        Case{true, 2, 0.5f, -1}, Case{true, 1, 1, 1}, Case{true, 0, 3, 1e3f}}) {
    ModelviewTracker t;
    for (int i = 0; i < 4; ++i) t.TrackerPush();  // object matrices are copied from depth 3 on
    t.TrackerLoad(start);
    float op[16];
    identity(op);
    if (c.scale) {
      op[0] = c.x, op[5] = c.y, op[10] = c.z;
      t.TrackerScale(c.x, c.y, c.z);
    } else {
      op[12] = c.x, op[13] = c.y, op[14] = c.z;
      t.TrackerTranslate(c.x, c.y, c.z);
    }
    float want[16];
    multiply(start, op, want);
    for (int i = 0; i < 16; ++i) {
      const float tol = 1e-5f * (1 + std::fabs(want[i]));
      EXPECT_NEAR(t.full()[i], want[i], tol) << (c.scale ? "scale " : "translate ") << c.x << " element " << i;
      EXPECT_NEAR(t.object()[i], want[i], tol) << (c.scale ? "scale " : "translate ") << c.x << " element " << i;
    }
  }
}

TEST(ModelviewTracker, DisplayListTransformLandsOnTheCompilingLevel) {
  ModelviewTracker t;
  t.TrackerScale(2, 2, 2);
  t.TrackerPush();  // glNewList
  t.TrackerIdentity();
  t.TrackerTranslate(1, 0, 0);
  t.TrackerEndList();
  EXPECT_EQ(t.top(), 0);
  EXPECT_FLOAT_EQ(t.full()[0], 2);
  EXPECT_FLOAT_EQ(t.full()[12], 2);  // scale 2 then translate 1
}

TEST(ModelviewTracker, RotationUsesTheAxisAsGiven) {
  ModelviewTracker t;
  t.TrackerRotate(90, 0, 0, 1);
  EXPECT_NEAR(t.full()[0], 0, 1e-6);
  EXPECT_NEAR(t.full()[1], 1, 1e-6);
  EXPECT_NEAR(t.full()[4], -1, 1e-6);
  // An axis of length 2 is not normalised: the diagonal term x^2 (1 - c) + c grows.
  ModelviewTracker u;
  u.TrackerRotate(90, 2, 0, 0);
  EXPECT_NEAR(u.full()[0], 4, 1e-5);
  ModelviewTracker v;
  v.TrackerRotate(30, 1, 0, 0);
  v.TrackerLoad(u.full());
  EXPECT_NEAR(v.object()[0], 4, 1e-5);
  v.TrackerResetToBase();
  EXPECT_TRUE(isIdentity(v.full()));
}

TEST(HostMaterial, FrontAndBackRecords) {
  const float diffuse[4] = {0.1f, 0.2f, 0.3f, 0.4f}, shine = 32, specular[4] = {1, 1, 1, 1};
  RecordMaterial(0x404 /* GL_FRONT */, gl::kDiffuse, diffuse);
  RecordMaterial(gl::kBack, gl::kShininess, &shine);
  RecordMaterial(0x408 /* GL_FRONT_AND_BACK */, gl::kSpecular, specular);
  EXPECT_FLOAT_EQ(hostMaterial().front.diffuse[2], 0.3f);
  EXPECT_FLOAT_EQ(hostMaterial().back.shininess, 32);
  EXPECT_FLOAT_EQ(hostMaterial().front.specular[0], 1);
  EXPECT_FLOAT_EQ(hostMaterial().back.specular[0], 0);
}

TEST(ClipPlane, ConvertedForTheHostCameraAndForArcade) {
  testgl::install();
  settings::globalBlock() = settings::defaultGlobalBlock();
  settings::setHostSettings(settings::HostSettings{});
  resetFrameCamera();
  resetTableDimensions();
  setTableDimensions(500, 1000, 40, 120);
  modelviewTracker().TrackerResetToBase();
  const double p[3] = {1, 2, 3};
  // The host's own camera: n = (a, -b, c), e = (px, -py, pz), w = n.e + d.
  const double eq[4] = {0, 1, 0, 5};
  ConvertClipPlane(eq, p);
  EXPECT_FLOAT_EQ(clipRecord().n[1], -1);
  EXPECT_FLOAT_EQ(clipRecord().w, 2 + 5);
  // Arcade: with the table pose (translation 10, 20, 30; scale 2, 3, 4).
  settings::globalBlock().forceArcadeMode = 1;
  double* T = frameCamera().tableTransform;
  const double pose[9] = {10, 20, 30, 2, 3, 4, 0, 0, 0};
  for (int i = 0; i < 9; ++i) T[i] = pose[i];
  const double eq2[4] = {0.5, 1, 0.0005, 7};
  ConvertClipPlane(eq2, p);
  // d' = c ty - (-b ((A + B)/2 - tz) + a tx) + d; c is below 0.001 so its divisor is 1
  const double dprime = 0.0005 * 20 - (-1 * (80 - 30) + 0.5 * 10) + 7;
  const double n[3] = {0.5 / 4, -1.0 / 16, 0.0005};
  EXPECT_NEAR(clipRecord().n[0], n[0], 1e-6);
  EXPECT_NEAR(clipRecord().n[1], n[1], 1e-6);
  EXPECT_NEAR(clipRecord().n[2], n[2], 1e-7);
  EXPECT_NEAR(clipRecord().w, n[0] * 1 + n[1] * 2 + n[2] * 3 + dprime, 1e-4);
}

}  // namespace

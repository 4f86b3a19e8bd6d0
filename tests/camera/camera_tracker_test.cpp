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

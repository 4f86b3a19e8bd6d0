// The camera the frame builds: the host's view kept in mode 0, the Static Cam projected through the
// glass, the Future Pinball mode's look, a head on the glass plane, and the Force Arcade toggle.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "camera_frame_fixture.h"

namespace {

using namespace camera;
using camera_test::Frame;

TEST_F(Frame, ModeZeroKeepsTheHostView) {
  settings::liveProfile().cameraMode = 0;
  frameCamera().hostViewSign = 7;
  const double t[3] = {0, -500, -650};
  hostArcadeFrame(t);
  EXPECT_TRUE(hostTranslationPassed());
  EXPECT_EQ(frameCamera().hostViewSign, 7);
  const float* v = frameCamera().savedViewMatrix;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(v[i], i % 5 == 0 ? 1.0f : 0.0f);
  // Near 1 stays in mode 0: only modes 1 and up widen the depth range.
  EXPECT_EQ(testgl::callsNamed("glOrtho")[0].args[4], 1);
}

// Where the glass-plane projection puts a table point, computed from the geometry: the ray from the
// eye through the point meets the glass (y = 0), whose height axis points down the screen.
std::array<double, 2> expectedPixel(const double eye[3], const double pt[3], double W, double H,
                                    const TableDimensions& t) {
  // The host's point relative to the glass level, turned so the glass is parallel to the screen.
  const double glassTilt = std::atan2(double(t.A - t.B), double(t.L0));
  const double px = pt[0], py = pt[1] - (t.A + t.B) / 2.0, pz = pt[2];
  const double qx = px;
  const double qy = std::cos(-glassTilt) * py - std::sin(-glassTilt) * pz;
  const double qz = std::sin(-glassTilt) * py + std::cos(-glassTilt) * pz;
  const double k = eye[1] / (eye[1] - qy);
  const double hx = eye[0] + k * (qx - eye[0]);
  const double hz = eye[2] + k * (qz - eye[2]);
  const double s = std::fmin(H / slantedLength(t), W / t.W0);
  return {W / 2 + s * hx, H / 2 - s * hz};
}

TEST_F(Frame, StaticCamProjectsThroughTheGlass) {
  setTableDimensions(500, 1000, 40, 120);
  for (int lightSystem : {0, 2}) {
    for (double headX : {0.0, 120.0}) {
      testgl::install();
      settings::ProfileRecord& pr = settings::liveProfile();
      pr.cameraMode = 2;
      pr.lightSystem = lightSystem;
      pr.camPos[0] = headX;
      pr.camPos[1] = 900;
      pr.camPos[2] = 700;
      const double t[3] = {0, -500, -650};
      hostArcadeFrame(t);
      ASSERT_FALSE(hostTranslationPassed());
      const double eye[3] = {headX, 900, 700};
      const double points[][3] = {{0, 0, 0}, {250, 40, -500}, {-250, 120, 500}, {100, 60, 200}};
      for (const auto& p : points) {
        auto got = testgl::project(p, 1024, 768);
        auto want = expectedPixel(eye, p, 1024, 768, tableDimensions());
        EXPECT_NEAR(got[0], want[0], 0.05) << lightSystem << " " << p[0] << "," << p[2];
        EXPECT_NEAR(got[1], want[1], 0.05) << lightSystem << " " << p[0] << "," << p[2];
      }
      // The tracker now holds the transform relative to the eye: saved view x F = modelview.
      float mv[16], composed[16];
      platform::real().glGetFloatv(gl::kModelviewMatrix, mv);
      multiply(frameCamera().savedViewMatrix, modelviewTracker().full(), composed);
      for (int i = 0; i < 16; ++i) EXPECT_NEAR(composed[i], mv[i], 1e-2 * (1 + std::fabs(mv[i])));
    }
  }
}

TEST_F(Frame, FuturePinballModeLooksFromTheHostCamera) {
  settings::liveProfile().cameraMode = 1;
  const double t[3] = {0, -500, -650};
  hostArcadeFrame(t);
  ASSERT_FALSE(hostTranslationPassed());
  // An orthographic look along the host camera's direction: the table's centre stays at the centre
  // of the screen, and points along the viewing direction land on the same pixel.
  const double centre[3] = {0, 0, 0};
  auto c = testgl::project(centre, 1024, 768);
  EXPECT_NEAR(c[0], 512, 0.01);
  EXPECT_NEAR(c[1], 384, 0.01);
  const double alongView[3] = {4, 60, 70};  // a tenth of the Static Cam position
  auto a = testgl::project(alongView, 1024, 768);
  EXPECT_NEAR(a[0], 512, 0.05);
  EXPECT_NEAR(a[1], 384, 0.05);
}

TEST_F(Frame, HeadOnTheGlassPlaneKeepsTheLastUsablePosition) {
  settings::ProfileRecord& pr = settings::liveProfile();
  pr.cameraMode = 2;
  const double t[3] = {0, -500, -650};
  hostArcadeFrame(t);
  pr.camPos[1] = 0;  // the eye on the glass: the projection would divide by zero
  testgl::install();
  hostArcadeFrame(t);
  const double p[3] = {10, 0, 10};
  auto got = testgl::project(p, 1024, 768);
  EXPECT_TRUE(std::isfinite(got[0]) && std::isfinite(got[1]));
  const double eye[3] = {40, 600, 700};
  auto want = expectedPixel(eye, p, 1024, 768, tableDimensions());
  EXPECT_NEAR(got[0], want[0], 0.05);
}

TEST_F(Frame, ForceArcadeToggleKnowsTheHostsArcadeMode) {
  frameCamera().hostViewSign = -1;  // the host's arcade camera was seen
  EXPECT_EQ(ToggleForceArcadeMode(), ForceArcadeToggle::HostInArcadeMode);
  EXPECT_EQ(settings::globalBlock().forceArcadeMode, 0);
  EXPECT_EQ(frameCamera().hostViewSign, -2);

  frameCamera().hostViewSign = 1;  // its own perspective camera
  EXPECT_EQ(ToggleForceArcadeMode(), ForceArcadeToggle::On);
  EXPECT_EQ(settings::globalBlock().forceArcadeMode, 1);
  EXPECT_EQ(ToggleForceArcadeMode(), ForceArcadeToggle::Off);
  EXPECT_EQ(settings::globalBlock().forceArcadeMode, 0);

  // Frames without any view call leave the sign to count; past 10 the own-camera flag decides.
  frameCamera().hostViewSign = 11;
  frameCamera().hostOwnCamera = 0;
  EXPECT_EQ(ToggleForceArcadeMode(), ForceArcadeToggle::HostInArcadeMode);
  EXPECT_EQ(settings::globalBlock().forceArcadeMode, 0);
  EXPECT_EQ(frameCamera().hostViewSign, 11);
}

}  // namespace

// Light 0: the forced arcade camera built at it, the light systems, the first position taken over,
// the host's own camera captured there, and a backbox's lights left alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "camera_frame_fixture.h"

namespace {

using namespace camera;
using camera_test::Frame;
using testgl::twoWindowsWithCurrent;

TEST_F(Frame, ForceArcadeModeDropsTheFrustumAndBuildsAtLightZero) {
  settings::globalBlock().forceArcadeMode = 1;
  settings::liveProfile().cameraMode = 2;
  HookMatrixMode(gl::kProjection);
  HookFrustum(-1, 1, -1, 1, 1, 1000);
  EXPECT_TRUE(testgl::callsNamed("glFrustum").empty());
  HookMatrixMode(gl::kModelview);
  HookLoadIdentity();
  float own[16];
  identity(own);
  HookMultMatrixf(own);
  HookTranslated(0, -300, -200);  // the host's own camera: not recognised
  EXPECT_EQ(frameCamera().hostOwnCamera, 1);
  const float pos[4] = {0, 500, 650, 1};
  HookLightfv(gl::kLight0, gl::kPosition, pos);
  auto orthos = testgl::callsNamed("glOrtho");
  ASSERT_EQ(orthos.size(), 1u);
  EXPECT_EQ(orthos[0].args[1], 1024);
  EXPECT_EQ(orthos[0].args[3], 768);
  EXPECT_EQ(orthos[0].args[4], -10000);  // widened in modes 1 and up
  EXPECT_FALSE(testgl::callsNamed("glLoadMatrixf").empty());
  EXPECT_EQ(frameCamera().hostOwnCamera, 0);
  // Once per frame: a second light placement in the same frame loads no second projection.
  HookLightfv(gl::kLight0, gl::kPosition, pos);
  EXPECT_EQ(testgl::callsNamed("glOrtho").size(), 1u);

  // Mode 0: the forced projection keeps near 1.
  SetUp();
  settings::globalBlock().forceArcadeMode = 1;
  settings::liveProfile().cameraMode = 0;
  HookLightfv(gl::kLight0, gl::kPosition, pos);
  EXPECT_EQ(testgl::callsNamed("glOrtho").at(0).args[4], 1);
  HookFrustum(-1, 1, -1, 1, 1, 1000);
  EXPECT_TRUE(testgl::callsNamed("glFrustum").empty());
  settings::globalBlock().forceArcadeMode = 0;
  HookFrustum(-1, 1, -1, 1, 1, 1000);
  EXPECT_EQ(testgl::callsNamed("glFrustum").size(), 1u);
}

using testgl::twoWindowsWithCurrent;

// A lit backbox drawn first in a frame under "Force Arcade Mode": its light and its view leave the
// main window's frame alone, which still gets its forced projection and camera at its own light.
TEST_F(Frame, ALitBackboxDrawnFirstLeavesTheMainWindowsFrameAlone) {
  static int lightSteps = 0;
  lightSteps = 0;
  rendererEntries().lightChanged = [](uint32_t, uint32_t, const float*) { ++lightSteps; };
  settings::globalBlock().forceArcadeMode = 1;
  settings::liveProfile().cameraMode = 2;
  const float position[4] = {0, 0, 1, 0};

  twoWindowsWithCurrent(1);
  testgl::state().calls.clear();
  HookTranslatef(400, 300, 0);
  HookLightfv(gl::kLight0, gl::kPosition, position);
  EXPECT_EQ(testgl::names(), (std::vector<std::string>{"glTranslatef", "glLightfv"}));
  EXPECT_EQ(lightSteps, 0);
  EXPECT_EQ(frameCamera().cameraFrame, -1);

  twoWindowsWithCurrent(0);
  HookMatrixMode(gl::kProjection);
  HookFrustum(-1, 1, -1, 1, 1, 1000);
  HookMatrixMode(gl::kModelview);
  HookLoadIdentity();
  float own[16];
  identity(own);
  HookMultMatrixf(own);
  HookTranslated(0, -300, -200);  // the host's own camera
  testgl::state().calls.clear();
  HookLightfv(gl::kLight0, gl::kPosition, position);
  ASSERT_EQ(testgl::callsNamed("glOrtho").size(), 1u);
  EXPECT_FALSE(testgl::callsNamed("glLoadMatrixf").empty());
  EXPECT_GT(lightSteps, 0);
}

TEST_F(Frame, LightSystemsPlaceTheMainLight) {
  frameCamera().lightCapturePending = 0;  // the profile's light position stands
  settings::ProfileRecord& pr = settings::liveProfile();
  pr.cameraMode = 2;
  pr.lightPos[0] = 100; pr.lightPos[1] = 200; pr.lightPos[2] = 300;
  pr.lightSize = 1.5;
  pr.lockLightPosition = 0;
  pr.camPos[0] = 10; pr.camPos[1] = 600; pr.camPos[2] = 800;
  pr.mainLightAtten[0] = 1; pr.mainLightAtten[1] = 10; pr.mainLightAtten[2] = 5;
  pr.tableLightsAtten[0] = 0; pr.tableLightsAtten[1] = 20; pr.tableLightsAtten[2] = 3;
  const float hostPos[4] = {1, 2, 3, 1};

  pr.lightSystem = 1;
  const double t[3] = {0, -500, -650};
  hostArcadeFrame(t);
  float V[16];
  platform::real().glGetFloatv(gl::kModelviewMatrix, V);
  HookLightfv(gl::kLight0, gl::kPosition, hostPos);
  auto lights = testgl::callsNamed("glLightfv");
  ASSERT_GE(lights.size(), 4u);
  const auto& p = lights[0].args;  // light, pname, x, y, z, w
  EXPECT_EQ(p[1], gl::kPosition);
  EXPECT_FLOAT_EQ(p[2], 110);
  EXPECT_FLOAT_EQ(p[3], 600);
  EXPECT_FLOAT_EQ(p[4], 1100);
  const double w = (1.8 - (V[3] * 110.0 + V[7] * 600.0 + V[11] * 1100.0)) / V[15];
  EXPECT_NEAR(p[5], w, 1e-3 * (1 + std::fabs(w)));
  EXPECT_EQ(lights[1].args[1], gl::kAmbient);
  EXPECT_EQ(lights[2].args[1], gl::kSpecular);
  EXPECT_EQ(lights[3].args[1], gl::kDiffuse);

  // Attenuation (1, 10, 5) of the main light and (0, 20, 3) of the table lights.
  auto atten = testgl::callsNamed("glLightf");
  ASSERT_EQ(atten.size(), 24u);
  EXPECT_FLOAT_EQ(atten[0].args[2], 1);
  EXPECT_FLOAT_EQ(atten[1].args[2], 0.01f);
  EXPECT_FLOAT_EQ(atten[2].args[2], 0.00005f);
  EXPECT_EQ(atten[21].args[0], gl::kLight0 + 7);
  const float* a = frameCamera().lightAttenuation[0];
  EXPECT_FLOAT_EQ(a[0], 1);
  EXPECT_FLOAT_EQ(a[1], 0.00015f);
  const float* a7 = frameCamera().lightAttenuation[7];
  EXPECT_FLOAT_EQ(a7[0], 10000);
  EXPECT_NEAR(a7[1], (20 * 0.00001 + 3 * 0.00001) * 10000, 1e-5);

  // "FP Original": the setting as it is, with the bulb size as w.
  testgl::install();
  pr.lightSystem = 2;
  hostArcadeFrame(t);
  HookLightfv(gl::kLight0, gl::kPosition, hostPos);
  const std::vector<double> q = testgl::callsNamed("glLightfv").at(0).args;
  EXPECT_FLOAT_EQ(q[2], 100);
  EXPECT_FLOAT_EQ(q[3], 200);
  EXPECT_FLOAT_EQ(q[4], 300);
  EXPECT_FLOAT_EQ(q[5], 1.5);
  // Other lights and parameters pass unchanged.
  const float other[4] = {5, 6, 7, 8};
  HookLightfv(gl::kLight0 + 1, gl::kPosition, other);
  EXPECT_FLOAT_EQ(testgl::callsNamed("glLightfv").back().args[2], 5);
}

TEST_F(Frame, FirstLightPositionIsTakenOverInArcadeMode) {
  settings::HostSettings hs;
  hs.ArcadeMode = 1;
  settings::setHostSettings(hs);
  settings::liveProfile().lightSystem = 2;
  const float hostPos[4] = {40, 5, -20, 1};  // below the table and low: raised to 1500
  HookLightfv(gl::kLight0, gl::kPosition, hostPos);
  EXPECT_EQ(settings::liveProfile().lightPos[0], 40);
  EXPECT_EQ(settings::liveProfile().lightPos[1], 1500);
  EXPECT_EQ(settings::liveProfile().lightPos[2], -20);
  const float later[4] = {1, 1, 1, 1};  // once per run
  HookLightfv(gl::kLight0, gl::kPosition, later);
  EXPECT_EQ(settings::liveProfile().lightPos[0], 40);
}

TEST_F(Frame, HostOwnCameraIsCapturedAtTheLight) {
  settings::liveProfile().lightSystem = 2;
  HookMatrixMode(gl::kModelview);
  HookLoadIdentity();
  float rot[16];
  identity(rot);
  rot[5] = 0;
  rot[6] = 1;
  rot[9] = -1;
  rot[10] = 0;
  HookMultMatrixf(rot);
  HookTranslated(-10, -20, -30);
  const float pos[4] = {0, 0, 1, 0};
  HookLightfv(gl::kLight0, gl::kPosition, pos);
  EXPECT_EQ(frameCamera().hostCameraPosition[0], 10);
  EXPECT_EQ(frameCamera().hostCameraPosition[2], 30);
  EXPECT_EQ(frameCamera().hostCameraFrame, frameNumber());
  // The tracker holds the host's whole view.
  float mv[16];
  platform::real().glGetFloatv(gl::kModelviewMatrix, mv);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(modelviewTracker().full()[i], mv[i]);
}

}  // namespace

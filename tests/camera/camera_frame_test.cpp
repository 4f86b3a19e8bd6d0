#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "camera/camera_frame.h"
#include "camera/camera_renderer_entries.h"
#include "camera/camera_geometry.h"
#include "camera/camera_tracker.h"
#include "filters/filter_pipeline.h"
#include "platform/platform_gl.h"
#include "host/host_lifecycle.h"
#include "settings/settings_host.h"
#include "recording_gl.h"
#include "settings/settings_records.h"
#include "tracking/tracking_manager.h"

namespace {

using namespace camera;

class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    testgl::install();
    host::resetLifecycle();
    camera::rendererEntries() = camera::RendererEntries{};
    settings::HostSettings hs;  // arcade camera (0, 500, 650), 1024 x 768
    settings::setHostSettings(hs);
    settings::globalBlock() = settings::defaultGlobalBlock();
    tracking::resetTrackerManager();
    const double cam[3] = {0, 500, 650};
    settings::liveProfile() = settings::newDefaultProfile(cam, false);
    resetTableDimensions();
    resetFrameCamera();
    // A frame after the first: "once per frame" marks start at -1, the first frame's number.
    frameCamera().frameNumber = 3;
    modelviewTracker().TrackerResetToBase();
    setTrackedMatrixMode(gl::kModelview);
    ComputeExpectedArcadeOrientation();
    // A Static Cam away from the host camera, so the build's own translations differ from the host's.
    settings::liveProfile().camPos[0] = 40;
    settings::liveProfile().camPos[1] = 600;
    settings::liveProfile().camPos[2] = 700;
  }

  // The host's arcade view: orthographic projection, its rotation, then its translation.
  // Each call is a new frame: the head position is computed once per frame.
  void hostArcadeFrame(const double t[3], const float* orientation = nullptr) {
    ++frameCamera().frameNumber;
    HookMatrixMode(gl::kProjection);
    HookLoadIdentity();
    HookOrtho(0, 1024, 0, 768, 1, 10000);
    HookMatrixMode(gl::kModelview);
    HookLoadIdentity();
    HookMultMatrixf(orientation ? orientation : frameCamera().expectedArcadeOrientation);
    HookTranslated(t[0], t[1], t[2]);
  }
  bool hostTranslationPassed() {
    for (const auto& c : testgl::callsNamed("glTranslated"))
      if (std::fabs(c.args[1] + 500) < 0.01) return true;
    return false;
  }
};

TEST_F(Frame, RecognisesTheHostArcadeCameraWithinTolerance) {
  struct Case { double dx, dy, dz; float dm; bool recognised; } cases[] = {
      {0, 0, 0, 0, true},
      {0.001, 0, 0, 0, false},
      {0, 0, 0.000009, 0, true},
      {0, 0, 0, 0.00002f, false},
  };
  for (const Case& c : cases) {
    SetUp();
    float m[16];
    std::memcpy(m, frameCamera().expectedArcadeOrientation, sizeof m);
    m[5] += c.dm;
    const double t[3] = {-0.0 + c.dx, -500 + c.dy, -650 + c.dz};
    hostArcadeFrame(t, m);
    EXPECT_EQ(frameCamera().hostViewSign, c.recognised ? -1 : 1) << c.dx << c.dz << c.dm;
    EXPECT_EQ(frameCamera().hostOwnCamera, c.recognised ? 0 : 1);
    // Recognised: the camera is built (screen mapping loaded) and the host's translation dropped.
    EXPECT_EQ(testgl::callsNamed("glLoadMatrixf").empty(), !c.recognised);
    EXPECT_EQ(hostTranslationPassed(), !c.recognised);
  }
}

// The host stores a camera left of, below or in front of the origin as a negative number in its
// registry DWORD and draws from there: that camera is recognised as the host's arcade camera.
TEST_F(Frame, RecognisesTheHostArcadeCameraOfEverySign) {
  const int32_t cameras[][3] = {{0, 500, 650}, {-100, 500, 650}, {150, -700, 400}, {-250, 500, -650}, {-1, -1, -1}};
  for (const auto& c : cameras) {
    SCOPED_TRACE(testing::Message() << c[0] << ", " << c[1] << ", " << c[2]);
    SetUp();
    settings::HostSettings hs;
    hs.ArcadeCameraX = static_cast<uint32_t>(c[0]);
    hs.ArcadeCameraY = static_cast<uint32_t>(c[1]);
    hs.ArcadeCameraZ = static_cast<uint32_t>(c[2]);
    settings::setHostSettings(hs);
    ComputeExpectedArcadeOrientation();
    // The host's view from its camera: the rotation looking from there at the origin, then the
    // translation by minus the camera.
    const double eye[3] = {double(c[0]), double(c[1]), double(c[2])};
    float hostOrientation[16];
    lookAtRotation(eye, hostOrientation);
    const double t[3] = {-eye[0], -eye[1], -eye[2]};
    hostArcadeFrame(t, hostOrientation);
    EXPECT_EQ(frameCamera().hostViewSign, -1);
    EXPECT_EQ(frameCamera().hostOwnCamera, 0);
  }
}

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

TEST_F(Frame, OrthoDepthRangeIsWidenedOnlyForTheHostsArcadePass) {
  struct Case { double n, f, expectNear; } cases[] = {{1, 10000, -10000}, {1, 100, 1}, {0.5, 10000, 0.5}};
  for (const Case& c : cases) {
    testgl::install();
    HookOrtho(0, 10, 0, 10, c.n, c.f);
    EXPECT_EQ(testgl::callsNamed("glOrtho").at(0).args[4], c.expectNear) << c.f;
  }
  EXPECT_EQ(frameCamera().hostOrtho[1], 10);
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

// One eye's frame confined to the left half: a host that sets its viewport every frame gets the
// eye's viewport back with each projection it loads in its main window, and only then.
TEST_F(Frame, TheEyesViewportComesBackWithEachProjectionOfTheMainWindow) {
  const struct {
    int window;  // 0 main, 1 backbox
    bool confined;
    bool expected;
  } cases[] = {{0, true, true}, {0, false, false}, {1, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "window " << c.window << " confined " << c.confined);
    SetUp();
    twoWindowsWithCurrent(c.window);
    const int32_t eye[4] = {0, 0, 512, 768}, whole[4] = {0, 0, 1024, 768};
    std::memcpy(frameCamera().eyeViewport, c.confined ? eye : whole, sizeof eye);
    frameCamera().eyeConfined = c.confined;
    testgl::state().calls.clear();
    HookOrtho(0, 1024, 0, 768, 1, 10000);
    HookFrustum(-1, 1, -1, 1, 1, 1000);
    const auto viewports = testgl::callsNamed("glViewport");
    ASSERT_EQ(viewports.size(), c.expected ? 2u : 0u);
    for (const auto& v : viewports) EXPECT_EQ(v.args, (std::vector<double>{0, 0, 512, 768}));
    // After the projection, so the host's viewport of the frame is overruled.
    if (c.expected) EXPECT_EQ(testgl::names().back(), "glViewport");
  }
}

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

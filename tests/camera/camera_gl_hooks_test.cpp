// The OpenGL interceptions: the host's arcade camera recognised, its depth range widened, the eye's
// viewport kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "camera_frame_fixture.h"

namespace {

using namespace camera;
using camera_test::Frame;
using testgl::twoWindowsWithCurrent;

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

TEST_F(Frame, OrthoDepthRangeIsWidenedOnlyForTheHostsArcadePass) {
  struct Case { double n, f, expectNear; } cases[] = {{1, 10000, -10000}, {1, 100, 1}, {0.5, 10000, 0.5}};
  for (const Case& c : cases) {
    testgl::install();
    HookOrtho(0, 10, 0, 10, c.n, c.f);
    EXPECT_EQ(testgl::callsNamed("glOrtho").at(0).args[4], c.expectNear) << c.f;
  }
  EXPECT_EQ(frameCamera().hostOrtho[1], 10);
}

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
    if (c.expected) {
      EXPECT_EQ(testgl::names().back(), "glViewport");
    }
  }
}

}  // namespace

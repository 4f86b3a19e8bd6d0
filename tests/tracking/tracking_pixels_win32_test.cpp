// Head positions injected with ZAX_testing_SetCamXYZ move the camera of the WiiMote Cam mode, and
// the Static Cam position returns 1000 ms after they stop. This test process plays the host with
// a real OpenGL context under Wine: the module's interceptions are attached, the host's arcade
// frame is drawn through them and the picture is checked by its pixels.
#include <gtest/gtest.h>
#include <windows.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "host/host_hooks.h"
#include "host/host_lifecycle.h"
#include "settings/settings_host.h"
#include "settings/settings_records.h"
#include "support/gl_window_win32.h"
#include "support/in_process_module.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_clock.h"

extern "C" int ZAX_testing_SetCamXYZ(double x, double y, double z);

namespace {

constexpr int W = 1024, H = 768;
constexpr double kHostCam[3] = {0, 500, 650};

using Window = wintest::GlWindow;

Window makeWindow() { return wintest::makeGlWindow("FuturePinballTracking", host::kPlayerWindowTitle, W, H); }

// One red square lifted above the playfield, so that the head position shows as parallax.
constexpr double kMarkX = 150, kMarkY = 200, kMarkZ = 400;

void hostArcadeFrame() {
  glViewport(0, 0, W, H);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClear(GL_STENCIL_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, W, 0, H, 1, 10000);
  glMatrixMode(GL_MODELVIEW);
  const float fit = static_cast<float>(std::fmin(double(H) / 1000, double(W) / 500));
  const float pre[16] = {fit, 0, 0, 0, 0, fit, 0, 0, 0, 0, fit, 0, W / 2.0f, H / 2.0f, 0, 1};
  glLoadMatrixf(pre);
  float rot[16];
  camera::lookAtRotation(kHostCam, rot);
  glMultMatrixf(rot);
  glTranslated(-kHostCam[0], -kHostCam[1], -kHostCam[2]);
  const float light[4] = {0, 1000, 300, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glColor3ub(255, 0, 0);
  glBegin(GL_QUADS);
  glVertex3d(kMarkX - 12, kMarkY, kMarkZ - 12);
  glVertex3d(kMarkX + 12, kMarkY, kMarkZ - 12);
  glVertex3d(kMarkX + 12, kMarkY, kMarkZ + 12);
  glVertex3d(kMarkX - 12, kMarkY, kMarkZ + 12);
  glEnd();
}

// Where the head-tracked camera shows a table point for an eye at e: the ray from the eye through
// the point meets the glass (height 0); without a table file the length 1000 fits the height.
void eyePixel(const double e[3], double& px, double& py) {
  const double k = e[1] / (e[1] - kMarkY);
  const double hx = e[0] + k * (kMarkX - e[0]), hz = e[2] + k * (kMarkZ - e[2]);
  const double s = std::fmin(double(H) / 1000, double(W) / 1.0);
  px = W / 2.0 + s * hx;
  py = H / 2.0 - s * hz;
}

// Where red stands in the whole picture, for the failure message.
std::string redBox() {
  std::vector<unsigned char> rgb(static_cast<size_t>(W) * H * 3);
  glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  int x0 = W, y0 = H, x1 = -1, y1 = -1;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const unsigned char* c = &rgb[(static_cast<size_t>(y) * W + x) * 3];
      if (c[0] > 240 && c[1] < 16 && c[2] < 16) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    }
  char text[128];
  std::snprintf(text, sizeof text, "red at x %d..%d, y %d..%d", x0, x1, y0, y1);
  return text;
}

bool redNear(double px, double py) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      unsigned char c[3] = {};
      glReadPixels(int(std::lround(px)) + dx, int(std::lround(py)) + dy, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, c);
      if (c[0] > 240 && c[1] < 16 && c[2] < 16) return true;
    }
  return false;
}

TEST(TrackingPixels, InjectedPositionsMoveTheWiiMoteCamThenStaticCamReturns) {
  tracking::ManualClocks clock;
  clock.now = 5000;
  tracking::setClocks(&clock);
  ignoreDesktopKeyboard();
  host::ProcessAttach(GetModuleHandleA(nullptr));
  ASSERT_TRUE(host::interceptionsAttached());
  useFreshSettingsFolder("tracking-pixels");
  Window win = makeWindow();
  ShowWindow(win.hwnd, SW_SHOWNA);
  wglMakeCurrent(win.dc, win.rc);
  // The host's first 3D scene and the swaps of the one-time initialisation.
  glClear(GL_STENCIL_BUFFER_BIT);
  for (int i = 0; i < 5; ++i) SwapBuffers(win.dc);

  settings::setHostSettings(settings::HostSettings{});
  settings::globalBlock() = settings::defaultGlobalBlock();
  settings::globalBlock().filteringManual = 1;
  settings::globalBlock().filterType = 0;
  settings::ProfileRecord profile = settings::newDefaultProfile(kHostCam, false);
  profile.cameraMode = 3;
  useTableProfile(profile);
  camera::resetTableDimensions();
  camera::ComputeExpectedArcadeOrientation();
  tracking::resetTrackerManager();

  struct Step {
    double afterMs;      // since the injection
    bool inject;
    bool expectInjected; // else the Static Cam position
  };
  const double head[3] = {-150, 420, 580};
  const Step steps[] = {{0, true, true}, {500, false, true}, {1000, false, true}, {1001, false, false},
                        {1500, false, false}};
  const double t0 = clock.now;
  for (const Step& s : steps) {
    clock.now = t0 + s.afterMs;
    if (s.inject) ZAX_testing_SetCamXYZ(head[0], head[1], head[2]);
    hostArcadeFrame();
    // Small reads right after drawing have returned stale pixels under Wine; finish first.
    glFinish();
    double px, py, sx, sy;
    eyePixel(head, px, py);
    eyePixel(kHostCam, sx, sy);
    ASSERT_GT(std::hypot(px - sx, py - sy), 10) << "the two views must differ to tell them apart";
    if (s.expectInjected) {
      EXPECT_TRUE(redNear(px, py)) << "injected head not shown at " << s.afterMs << " ms (" << px << ", " << py
                                   << "); " << redBox();
      EXPECT_FALSE(redNear(sx, sy)) << s.afterMs;
    } else {
      EXPECT_TRUE(redNear(sx, sy)) << "Static Cam not shown at " << s.afterMs << " ms (" << sx << ", " << sy
                                   << "); " << redBox();
      EXPECT_FALSE(redNear(px, py)) << s.afterMs;
    }
    SwapBuffers(win.dc);
  }
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(win.rc);
  DestroyWindow(win.hwnd);
  host::ProcessDetach();
  tracking::setClocks(nullptr);
}

}  // namespace

// The module's start-up, file hooks and camera inside a Win32 process under Wine with a real
// OpenGL context: this test process plays the host. It links the module's libraries, attaches
// the interceptions as the module's entry does, then calls the intercepted system functions
// themselves, so every call below goes through the real interception path.
#include <gtest/gtest.h>
#include <windows.h>
#include <GL/gl.h>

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
#include "table/table_reader.h"

namespace {

constexpr int W = 1024, H = 768;
constexpr double kHostCam[3] = {0, 500, 650};

using Window = wintest::GlWindow;

Window makeWindow(const char* cls, const char* title) { return wintest::makeGlWindow(cls, title, W, H); }

class ModuleInProcess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    useFreshSettingsFolder("module_inprocess");
    ignoreDesktopKeyboard();
    host::ProcessAttach(GetModuleHandleA(nullptr));
    ASSERT_TRUE(host::interceptionsAttached());
  }
  static void TearDownTestSuite() { host::ProcessDetach(); }

  // Host settings and profile as a fresh start with the default registry values.
  static void defaults(int cameraMode) {
    settings::setHostSettings(settings::HostSettings{});
    settings::globalBlock() = settings::defaultGlobalBlock();
    settings::liveProfile() = settings::newDefaultProfile(kHostCam, false);
    settings::liveProfile().cameraMode = cameraMode;
    camera::resetTableDimensions();
    camera::ComputeExpectedArcadeOrientation();
  }
};

// --- The host's drawing, as Future Pinball issues it ---

void lookAt(const double e[3], float m[16]) { camera::lookAtRotation(e, m); }

// Unlit coloured squares lying on the playfield at height 1.
struct Marker {
  double x, z;
  unsigned char r, g, b;
};
const Marker kMarkers[] = {{0, 0, 255, 0, 0}, {-200, -400, 0, 255, 0}, {200, 400, 0, 0, 255},
                           {150, -250, 255, 255, 0}};

void drawMarkers() {
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  for (const Marker& m : kMarkers) {
    glColor3ub(m.r, m.g, m.b);
    glBegin(GL_QUADS);
    glVertex3d(m.x - 12, 1, m.z - 12);
    glVertex3d(m.x + 12, 1, m.z - 12);
    glVertex3d(m.x + 12, 1, m.z + 12);
    glVertex3d(m.x - 12, 1, m.z + 12);
    glEnd();
  }
}

// Arcade mode: orthographic window volume, the fit on the modelview, the camera rotation and
// translation, light 0, the table.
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
  lookAt(kHostCam, rot);
  glMultMatrixf(rot);
  glTranslated(-kHostCam[0], -kHostCam[1], -kHostCam[2]);
  const float light[4] = {0, 1000, 300, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  drawMarkers();
}

// Normal mode: a perspective camera of the host's own.
void hostPerspectiveFrame() {
  glViewport(0, 0, W, H);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-5.5, 5.5, -4.1, 4.1, 10, 10000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const double cam[3] = {0, 800, 1000};
  float rot[16];
  lookAt(cam, rot);
  glMultMatrixf(rot);
  glTranslated(-cam[0], -cam[1], -cam[2]);
  const float light[4] = {0, 1000, 300, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  drawMarkers();
}

// Where the system's camera puts a table point for an eye at e: the ray from the eye through the
// point meets the glass (height 0); the table length fits the screen height.
void systemPixel(const double e[3], double x, double y, double z, double& px, double& py) {
  const double k = e[1] / (e[1] - y);
  const double hx = e[0] + k * (x - e[0]), hz = e[2] + k * (z - e[2]);
  const double s = std::fmin(double(H) / 1000, double(W) / 1.0);  // no table read: W0 1, L0 1000
  px = W / 2.0 + s * hx;
  py = H / 2.0 - s * hz;
}

// Where the host's own arcade view puts it: an orthographic look along the camera direction.
void hostArcadePixel(double x, double y, double z, double& px, double& py) {
  float R[16];
  lookAt(kHostCam, R);
  const double p[3] = {x - kHostCam[0], y - kHostCam[1], z - kHostCam[2]};
  const double fit = std::fmin(double(H) / 1000, double(W) / 500);
  px = W / 2.0 + fit * (R[0] * p[0] + R[4] * p[1] + R[8] * p[2]);
  py = H / 2.0 + fit * (R[1] * p[0] + R[5] * p[1] + R[9] * p[2]);
}

// The marker colour is found within two pixels of the expected place.
void expectColourNear(double px, double py, const Marker& m) {
  bool found = false;
  for (int dy = -2; dy <= 2 && !found; ++dy)
    for (int dx = -2; dx <= 2 && !found; ++dx) {
      unsigned char c[3] = {};
      glReadPixels(int(std::lround(px)) + dx, int(std::lround(py)) + dy, 1, 1, GL_RGB,
                   GL_UNSIGNED_BYTE, c);
      found = std::abs(c[0] - m.r) < 8 && std::abs(c[1] - m.g) < 8 && std::abs(c[2] - m.b) < 8;
    }
  EXPECT_TRUE(found) << "marker " << m.x << "," << m.z << " not at " << px << "," << py;
}

TEST_F(ModuleInProcess, InitialisesOnlyAfterTheHostDrawsA3DScene) {
  defaults(1);
  Window win = makeWindow("FuturePinballModule1", "module 1");
  wglMakeCurrent(win.dc, win.rc);
  // A host that never clears the stencil buffer alone nor multiplies a matrix: all swaps pass.
  for (int i = 0; i < 8; ++i) {
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    SwapBuffers(win.dc);
  }
  EXPECT_FALSE(host::startupFlags().systemInitialised);
  // The first 3D frame, then three warm-up swaps; the fourth swap initialises.
  glClear(GL_STENCIL_BUFFER_BIT);
  for (int i = 0; i < 3; ++i) {
    SwapBuffers(win.dc);
    EXPECT_FALSE(host::startupFlags().systemInitialised) << i;
  }
  SwapBuffers(win.dc);
  EXPECT_TRUE(host::startupFlags().systemInitialised);
  const int before = camera::frameNumber();
  SwapBuffers(win.dc);
  EXPECT_EQ(camera::frameNumber(), before + 1);
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(win.rc);
  DestroyWindow(win.hwnd);
}

// The module's table reader reads a file the host opens by its exact extension, before the host's
// own open, from the narrow and the wide file open.
TEST_F(ModuleInProcess, TableFilesAreDetectedByTheirExactExtension) {
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  const std::string stored = std::string(tmp) + "module table.tmp";
  HANDLE f = CreateFileA(stored.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  CloseHandle(f);
  const std::string before = table::tablePath();
  std::vector<std::string> read;  // the reader's table after each open
  for (const char* ext : {".fpt", ".FPT", ".Fpt"}) {
    const std::string path = std::string(tmp) + "module table" + ext;
    ASSERT_TRUE(MoveFileA(stored.c_str(), path.c_str()));
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);  // the host's own open proceeds after the reader
    CloseHandle(h);
    read.push_back(table::tablePath());
    ASSERT_TRUE(MoveFileA(path.c_str(), stored.c_str()));
  }
  EXPECT_EQ(read[0], std::string(tmp) + "module table.fpt");
  EXPECT_EQ(read[1], std::string(tmp) + "module table.FPT");
  EXPECT_EQ(read[2], read[1]) << "not a table name";
  EXPECT_NE(before, read[0]);
  const std::string wide = std::string(tmp) + "wide.fpt";
  ASSERT_TRUE(MoveFileA(stored.c_str(), wide.c_str()));
  std::wstring widePath(wide.begin(), wide.end());
  HANDLE w = CreateFileW(widePath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(w, INVALID_HANDLE_VALUE);
  CloseHandle(w);
  EXPECT_EQ(table::tablePath(), wide);
  DeleteFileA(wide.c_str());
}

TEST_F(ModuleInProcess, PlaySwitchHidesTheFirstShow) {
  // ctest starts this program with "/PLAY" on its command line.
  const bool play = std::string(GetCommandLineA()).find("/PLAY") != std::string::npos;
  if (!play) GTEST_SKIP() << "run without /PLAY";
  Window win = makeWindow("FuturePinballModule2", "module 2");
  ShowWindow(win.hwnd, SW_SHOW);
  EXPECT_FALSE(IsWindowVisible(win.hwnd));
  ShowWindow(win.hwnd, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(win.hwnd));
  wglDeleteContext(win.rc);
  DestroyWindow(win.hwnd);
}

TEST_F(ModuleInProcess, CameraModesByPixels) {
  Window win = makeWindow("FuturePinballModule3", host::kPlayerWindowTitle);
  ShowWindow(win.hwnd, SW_SHOWNA);
  wglMakeCurrent(win.dc, win.rc);
  SwapBuffers(win.dc);

  // Static Cam at its default (the host's arcade camera): the host's arcade view is replaced.
  defaults(2);
  hostArcadeFrame();
  for (const Marker& m : kMarkers) {
    double px, py;
    systemPixel(kHostCam, m.x, 1, m.z, px, py);
    expectColourNear(px, py, m);
  }
  SwapBuffers(win.dc);

  // Mode 0: the host's own view is kept.
  defaults(0);
  hostArcadeFrame();
  for (const Marker& m : kMarkers) {
    double px, py;
    hostArcadePixel(m.x, 1, m.z, px, py);
    expectColourNear(px, py, m);
  }
  SwapBuffers(win.dc);

  // "Force Arcade Mode": the host's perspective camera is shown with the system's camera.
  defaults(2);
  settings::globalBlock().forceArcadeMode = 1;
  ++camera::frameCamera().frameNumber;  // a frame after the first, whose number starts the marks
  hostPerspectiveFrame();
  for (const Marker& m : kMarkers) {
    double px, py;
    systemPixel(kHostCam, m.x, 1, m.z, px, py);
    expectColourNear(px, py, m);
  }
  SwapBuffers(win.dc);
  settings::globalBlock().forceArcadeMode = 0;
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(win.rc);
  DestroyWindow(win.hwnd);
}

TEST_F(ModuleInProcess, BackboxWindowShowsThePlacementOfTheMode) {
  Window main = makeWindow("FuturePinballModule4", "module main");
  Window box = makeWindow("FuturePinballModule5", "module backbox");
  wglMakeCurrent(main.dc, main.rc);
  SwapBuffers(main.dc);  // the table is compacted: the backbox context is the last of two
  struct Case { int mode; } cases[] = {{0}, {4}, {5}};
  for (const Case& c : cases) {
    defaults(2);
    camera::setBackboxPictureSize(800, 600);
    settings::liveProfile().backboxMode = c.mode;
    wglMakeCurrent(box.dc, box.rc);
    ASSERT_EQ(platform::contextRole(), platform::kRoleBackbox);
    glViewport(0, 0, W, H);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, 0, H, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(0, 37, 0);  // y0 of the placement
    glLoadIdentity();
    glTranslatef(100, 50, 0);  // the host's own placement
    glScalef(0.5f, 0.5f, 1);
    glDisable(GL_TEXTURE_2D);
    glColor3ub(0, 255, 255);
    glBegin(GL_QUADS);  // a mark on the picture at (200, 300), picture units
    glVertex2d(190, 290);
    glVertex2d(210, 290);
    glVertex2d(210, 310);
    glVertex2d(190, 310);
    glEnd();
    double t[2] = {100, 50}, s[2] = {0.5, 0.5};
    camera::BackboxInput in;
    in.right = W;
    in.top = H;
    in.BW = 800;
    in.BH = 600;
    in.y0 = 37;
    if (c.mode >= 2) {
      ASSERT_TRUE(camera::backboxPreset(c.mode, in, t, s));
    }
    const Marker mark{0, 0, 0, 255, 255};
    expectColourNear(t[0] + s[0] * 200, t[1] + s[1] * 300, mark);
    SwapBuffers(box.dc);
  }
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(box.rc);
  wglDeleteContext(main.rc);
  DestroyWindow(box.hwnd);
  DestroyWindow(main.hwnd);
}

}  // namespace

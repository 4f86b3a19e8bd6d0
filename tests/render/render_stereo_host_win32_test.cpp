// The stereo output of the assembled module, by pixels under Wine: this process plays the host with
// a real OpenGL context and the module's interceptions attached; each host frame clears the window
// (within the module's confinement) to the colour of the eye it is for, and the presented picture
// is read back from the front buffer. Also the stereo key, and the stereo pixel-format request on a
// driver without quad-buffered formats.
#include <gtest/gtest.h>
#include <windows.h>
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "camera/camera_frame.h"
#include "host/host_hooks.h"
#include "host/host_pixel_format.h"
#include "host/host_lifecycle.h"
#include "hud/hud_keys.h"
#include "hud/hud_overlay.h"
#include "platform/platform_screen_messages.h"
#include "render/render_snapshot_writer.h"
#include "render/render_stereo.h"
#include "render/render_stereo_format.h"
#include "render/render_stereo_gl.h"
#include "platform/platform_gl.h"
#include "settings/settings_records.h"
#include "support/gl_window_win32.h"
#include "support/in_process_module.h"

namespace {

constexpr int W = 128, H = 64;
struct Rgb {
  int r, g, b;
};
constexpr Rgb kLeft{200, 100, 50}, kRight{30, 160, 220};

// The picture each real SwapBuffers presents: the back buffer just before it.
using SwapFn = int(__stdcall*)(void*);
SwapFn g_realSwap = nullptr;
std::vector<unsigned char> g_presented;
int g_presentCount = 0;
int __stdcall recordingSwap(void* dc) {
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  RECT r{};
  GetClientRect(WindowFromDC(static_cast<HDC>(dc)), &r);
  g_presented.assign(static_cast<size_t>(r.right) * r.bottom * 3, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, r.right, r.bottom, GL_RGB, GL_UNSIGNED_BYTE, g_presented.data());
  ++g_presentCount;
  return g_realSwap(dc);
}

class StereoHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ignoreDesktopKeyboard();
    host::ProcessAttach(GetModuleHandleA(nullptr));
    useFreshSettingsFolder("stereo-host");
    win_ = wintest::makeGlWindow("FuturePinballStereo", host::kPlayerWindowTitle, W, H);
    ShowWindow(win_.hwnd, SW_SHOWNA);
    wglMakeCurrent(win_.dc, win_.rc);
    // The first swap of the context, the host's first 3D scene and the swaps of the one-time
    // initialisation.
    SwapBuffers(win_.dc);
    glClear(GL_STENCIL_BUFFER_BIT);
    for (int i = 0; i < 5; ++i) SwapBuffers(win_.dc);
    g_realSwap = reinterpret_cast<SwapFn>(platform::real().SwapBuffers);
    platform::real().SwapBuffers = recordingSwap;
  }
  static void TearDownTestSuite() {
    platform::real().SwapBuffers = reinterpret_cast<decltype(platform::real().SwapBuffers)>(g_realSwap);
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(win_.rc);
    DestroyWindow(win_.hwnd);
    host::ProcessDetach();
  }
  void SetUp() override {
    ASSERT_TRUE(host::interceptionsAttached());
    ASSERT_NE(render::stereoPrograms().anaglyph[0], 0u) << "the one-time initialisation started the output";
    settings::globalBlock() = settings::defaultGlobalBlock();
    camera::frameCamera().stereo3DActive = 1;
  }

  // One host frame: the whole window cleared to the colour of this frame's eye, then the swap.
  static void hostFrame() {
    const Rgb c = render::currentEye() ? kRight : kLeft;
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SwapBuffers(win_.dc);
  }
  // Host frames until a picture has been presented (the frame number is even after the swap).
  static void presentPair() {
    hostFrame();
    if (camera::frameCamera().frameNumber & 1) hostFrame();
  }
  static std::vector<unsigned char> front() { return g_presented; }
  static bool matches(const std::vector<unsigned char>& px, int x, int y, Rgb c, int tol = 2) {
    const unsigned char* p = &px[(y * W + x) * 3];
    return std::abs(p[0] - c.r) <= tol && std::abs(p[1] - c.g) <= tol && std::abs(p[2] - c.b) <= tol;
  }
  static int mismatches(const std::vector<unsigned char>& px, Rgb (*want)(int x, int y)) {
    int n = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) n += matches(px, x, y, want(x, y)) ? 0 : 1;
    return n;
  }

  static wintest::GlWindow win_;
};
wintest::GlWindow StereoHost::win_;

TEST_F(StereoHost, SplitScreenShowsTheLeftEyeInTheLeftOrTopHalf) {
  settings::globalBlock().stereoMode = 1;
  settings::globalBlock().split = 0;
  for (int i = 0; i < 2; ++i) presentPair();
  EXPECT_EQ(mismatches(front(), [](int x, int) { return x < W / 2 ? kLeft : kRight; }), 0);
  settings::globalBlock().split = 1;
  for (int i = 0; i < 2; ++i) presentPair();
  EXPECT_EQ(mismatches(front(), [](int, int y) { return y >= H / 2 ? kLeft : kRight; }), 0);
}

// Where the client area lies on its monitor: columns from the left edge, rows from the bottom.
void monitorOffset(HWND window, int* fromLeft, int* fromBottom) {
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &mi);
  *fromLeft = origin.x - mi.rcMonitor.left;
  *fromBottom = mi.rcMonitor.bottom - (origin.y + H);
}

// The left eye is on the monitor's even rows (counted from its bottom) and even columns, wherever
// the window is: moved by one pixel, each screen line keeps its eye.
TEST_F(StereoHost, InterlacedShowsTheLeftEyeOnTheMonitorsEvenLines) {
  settings::globalBlock().stereoMode = 2;
  RECT start{};
  GetWindowRect(win_.hwnd, &start);
  int startLeft = 0, startBottom = 0;
  monitorOffset(win_.hwnd, &startLeft, &startBottom);
  for (int split = 0; split < 2; ++split)
    for (int step = 0; step < 2; ++step) {
      SCOPED_TRACE(testing::Message() << "split " << split << " moved " << step);
      settings::globalBlock().split = split;
      SetWindowPos(win_.hwnd, nullptr, start.left + step, start.top + step, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      int fromLeft = 0, fromBottom = 0;
      monitorOffset(win_.hwnd, &fromLeft, &fromBottom);
      ASSERT_EQ(fromLeft, startLeft + step) << "the window moved";
      ASSERT_EQ(fromBottom, startBottom - step);
      for (int i = 0; i < 2; ++i) presentPair();
      const std::vector<unsigned char> px = front();
      int wrong = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const int line = split ? y + fromBottom : x + fromLeft;
          wrong += matches(px, x, y, (line % 2 + 2) % 2 == 0 ? kLeft : kRight) ? 0 : 1;
        }
      EXPECT_EQ(wrong, 0);
    }
  SetWindowPos(win_.hwnd, nullptr, start.left, start.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Also when the device context offers a quad-buffered format: the window's format, as it was set,
// has none, so there is no shutter output to switch to.
TEST_F(StereoHost, HalfColourAnaglyphTakesRedFromTheLeftEyeAndCyanFromTheRight) {
  render::stereoFormatAvailable = 1;
  settings::globalBlock().stereoMode = 3;
  settings::globalBlock().anaglyphMode = 0;
  settings::globalBlock().anaglyphGamma = 1.0;
  for (int i = 0; i < 2; ++i) presentPair();
  EXPECT_EQ(mismatches(front(), [](int, int) {
              const double luma = 0.299 * kLeft.r + 0.587 * kLeft.g + 0.114 * kLeft.b;
              return Rgb{static_cast<int>(std::lround(luma)), kRight.g, kRight.b};
            }),
            0);
  render::stereoFormatAvailable = 0;
}

// The stereo key switches 3D off, says so, and every frame is shown again as it is drawn.
TEST_F(StereoHost, StereoKeySwitchesToMonoWithItsMessage) {
  settings::globalBlock().stereoMode = 1;
  presentPair();
  static bool down = false;
  hud::keyCodes[hud::kBind3DSwitch] = 'S';
  hud::setKeyDownQuery([](int vk) { return down && vk == 'S'; });
  down = true;
  hostFrame();
  down = false;
  platform::QueuedMessage m{};
  ASSERT_TRUE(platform::queuedMessage(0, m));
  EXPECT_STREQ(m.text, "#caaa#Stereo 3D is OFF#m0#");
  EXPECT_EQ(camera::frameCamera().stereo3DActive, 0);
  hostFrame();
  hostFrame();
  // A frame is presented unconfined, in one colour, whichever its eye would have been.
  const std::vector<unsigned char> px = front();
  const Rgb c = matches(px, 0, 0, kLeft) ? kLeft : kRight;
  EXPECT_EQ(mismatches(px, c.r == kLeft.r ? +[](int, int) { return kLeft; } : +[](int, int) { return kRight; }), 0);
  ignoreDesktopKeyboard();
}

// A snapshot reads each window with its own context and leaves the pair the host had current:
// here the host swaps the playfield window while the backbox's context is current.
TEST_F(StereoHost, ASnapshotLeavesTheCallersContextCurrent) {
  wintest::GlWindow box = wintest::makeGlWindow("FuturePinballBox", "Backbox", 64, 32);
  ASSERT_NE(box.rc, nullptr);
  // A new context starts the host's start-up sequence again.
  wglMakeCurrent(win_.dc, win_.rc);
  SwapBuffers(win_.dc);
  glClear(GL_STENCIL_BUFFER_BIT);
  for (int i = 0; i < 5; ++i) SwapBuffers(win_.dc);
  ASSERT_EQ(platform::contextTable().active, 2);
  settings::globalBlock() = settings::defaultGlobalBlock();  // the pixel format reloaded the files
  ASSERT_TRUE(wglMakeCurrent(box.dc, box.rc));
  render::snapshotRequested = true;
  SwapBuffers(win_.dc);
  EXPECT_EQ(wglGetCurrentContext(), box.rc);
  SwapBuffers(box.dc);  // the backbox gives its picture at its own swap
  EXPECT_FALSE(render::snapshotRequested);
  render::finishSnapshotWrites();
  // Deleted as the backbox's context: the main window's state stays.
  wglMakeCurrent(box.dc, box.rc);
  wglDeleteContext(box.rc);
  DestroyWindow(box.hwnd);
  wglMakeCurrent(win_.dc, win_.rc);
  SwapBuffers(win_.dc);
}

// Without quad-buffered formats the stereo request of wglChoosePixelFormatARB finds nothing, and the
// host's own request is answered instead.
TEST_F(StereoHost, StereoPixelFormatRequestFallsBackToTheHostsOwn) {
  using ChooseArb = BOOL(WINAPI*)(HDC, const int*, const FLOAT*, UINT, int*, UINT*);
  auto choose = reinterpret_cast<ChooseArb>(reinterpret_cast<void*>(wglGetProcAddress("wglChoosePixelFormatARB")));
  ASSERT_NE(choose, nullptr);
  const int attributes[] = {0x2001, 1, 0x2010, 1, 0x2011, 1, 0x2014, 24, 0, 0};  // window, GL, double, 24 bits
  render::stereoFormatAvailable = 1;
  int format = 0;
  UINT count = 0;
  EXPECT_TRUE(choose(win_.dc, attributes, nullptr, 1, &format, &count));
  EXPECT_GE(count, 1u);
  EXPECT_GT(format, 0);
  render::stereoFormatAvailable = 0;
  // The driver has no stereo format, so the shutter mode finds none to offer.
  EXPECT_FALSE(host::CheckStereoFormat(win_.dc, 4));
  EXPECT_EQ(render::stereoFormatUnchecked, 0);
}

}  // namespace

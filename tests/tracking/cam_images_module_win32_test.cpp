// The camera images inside the assembled module under Wine, this test process playing the host:
// created at the one-time initialisation (with Wine's buffer objects), uploaded by the module's
// frame, and given back at the main context's deletion and by an outside program's kill.
#include <gtest/gtest.h>
#include <windows.h>
#include <GL/gl.h>

#include <vector>

#include "host/host_hooks.h"
#include "host/host_lifecycle.h"
#include "support/gl_window_win32.h"
#include "support/in_process_module.h"
#include "tracking/tracking_cam_images.h"
#include "tracking/tracking_bt.h"
#include "tracking/tracking_manager.h"
#include "zax_plugin.h"

namespace {

void reportColour(uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* p = ZAX_get_cam_buffer(0);
  for (size_t i = 0; i < tracking::camImageBytes(0); i += 4) {
    p[i] = r;
    p[i + 1] = g;
    p[i + 2] = b;
    p[i + 3] = 255;
  }
  ZAX_get_cam_update_completed(0);
}

std::vector<uint8_t> texture0() {
  std::vector<uint8_t> px(tracking::camImageBytes(0));
  glBindTexture(GL_TEXTURE_2D, tracking::camImageTexture(0));
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return px;
}

TEST(CamImagesInModule, MadeAtInitialisationUploadedByTheFrameGivenBackAtDeletionAndKill) {
  host::ProcessAttach(GetModuleHandleA(nullptr));
  useFreshSettingsFolder("camimages");
  ignoreDesktopKeyboard();
  const wintest::GlWindow win = wintest::makeGlWindow("zax-camimages", "camimages", 320, 240);
  wglMakeCurrent(win.dc, win.rc);
  for (int i = 0; i < 8 && !host::startupFlags().systemInitialised; ++i) {
    glClear(GL_STENCIL_BUFFER_BIT);
    SwapBuffers(win.dc);
  }
  ASSERT_TRUE(host::startupFlags().systemInitialised);
  for (int n = 0; n < tracking::kCamImageCount; ++n) {
    EXPECT_NE(tracking::camImageTexture(n), 0u) << n;
    EXPECT_TRUE(tracking::camImageAllocated(n)) << n;
  }
  EXPECT_TRUE(tracking::camImagesUseBufferObjects()) << "the extension loader hands the module Wine's";

  // Buffer objects: a frame uploads the image of the update before.
  reportColour(10, 20, 30);
  SwapBuffers(win.dc);
  reportColour(40, 50, 60);
  SwapBuffers(win.dc);
  const std::vector<uint8_t> px = texture0();
  EXPECT_EQ(px[0], 10);
  EXPECT_EQ(px[1], 20);
  EXPECT_EQ(px[2], 30);
  EXPECT_EQ(px[px.size() - 2], 30);

  // Deleting the main window's context (still current, as a host may leave it) gives everything back.
  wglDeleteContext(win.rc);
  for (int n = 0; n < tracking::kCamImageCount; ++n) {
    EXPECT_EQ(tracking::camImageTexture(n), 0u) << n;
    EXPECT_FALSE(tracking::camImageAllocated(n)) << n;
  }
  wglMakeCurrent(nullptr, nullptr);

  // An outside program: the tracking system's start allocates the images, its kill frees them.
  tracking::btGetTrackersList();
  for (int n = 0; n < tracking::kCamImageCount; ++n) EXPECT_TRUE(tracking::camImageAllocated(n)) << n;
  tracking::btKill();
  for (int n = 0; n < tracking::kCamImageCount; ++n) EXPECT_FALSE(tracking::camImageAllocated(n)) << n;

  DestroyWindow(win.hwnd);
  host::ProcessDetach();
}

}  // namespace

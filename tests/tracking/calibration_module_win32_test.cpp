// The calibration files and the three-point transform inside the module, under Wine: this test
// process plays the host. The files load when the host chooses its pixel format (W not valid
// then), W is solved from the stored captures at the first swap, and the files are written when
// the host deletes its rendering context.
#include <gtest/gtest.h>
#include <windows.h>
#include <GL/gl.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "camera/camera_three_point.h"
#include "host/host_hooks.h"
#include "settings/settings_host.h"
#include "settings/settings_store.h"
#include "support/gl_window_win32.h"
#include "support/in_process_module.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_manager.h"

namespace {

std::string file(const char* name) { return std::string(settings::moduleFolder()) + "\\" + name; }

std::vector<char> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

TEST(CalibrationInModule, LoadedAtPixelFormatSolvedAtFirstSwapSavedAtContextDeletion) {
  host::ProcessAttach(GetModuleHandleA(nullptr));
  useFreshSettingsFolder("calibration");  // after the attach, which points the store at the module's folder
  ignoreDesktopKeyboard();

  // A board with three raw captures (kind 2), and a stereo file whose W is marked valid.
  tracking::CalibrationBoard board = tracking::defaultCalibrationBoard();
  const double raw[3][3] = {{-100, 0, 500}, {100, 0, 520}, {0, 80, 510}};
  std::memcpy(board.rawPoints, raw, sizeof raw);
  board.threePointKind = tracking::kThreePointRaw;
  std::ofstream(file("CalibrationBoardData.cfg"), std::ios::binary)
      .write(reinterpret_cast<const char*>(&board), sizeof board);
  tracking::StereoCalibration stereo{};
  for (double& x : stereo.W) x = 5;
  stereo.wValid = 1;
  stereo.quality = 0.25;
  std::ofstream(file("stereoCalibrationData.cfg"), std::ios::binary)
      .write(reinterpret_cast<const char*>(&stereo), sizeof stereo);

  // Its ChoosePixelFormat is intercepted: the settings files load there.
  const wintest::GlWindow win = wintest::makeGlWindow("zax-calibration", "calibration", 320, 240, false);
  HDC dc = win.dc;

  EXPECT_EQ(tracking::calibrationBoard().threePointKind, tracking::kThreePointRaw);
  EXPECT_EQ(tracking::stereoCalibration().quality, 0.25);
  EXPECT_FALSE(tracking::cameraToWorld().valid) << "W is solved again, never taken from the file";

  HGLRC rc = wglCreateContext(dc);
  wglMakeCurrent(dc, rc);
  SwapBuffers(dc);  // the first swap solves the display transform
  const tracking::CameraToWorld w = tracking::cameraToWorld();
  ASSERT_TRUE(w.valid);
  double T[3][3];
  camera::threePointTargets(camera::currentThreePointGeometry(), T);
  const tracking::Vec3 first = tracking::applyCameraToWorld(w, {raw[0][0], raw[0][1], raw[0][2]});
  EXPECT_NEAR(first.x, T[0][0], 1e-6);
  EXPECT_NEAR(first.y, T[0][1], 1e-6);
  EXPECT_NEAR(first.z, T[0][2], 1e-6);

  // The host draws its scene; the module initialises after a few swaps.
  for (int i = 0; i < 6; ++i) {
    glClear(GL_STENCIL_BUFFER_BIT);
    SwapBuffers(dc);
  }
  std::remove(file("stereoCalibrationData.cfg").c_str());
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(rc);  // saves the changed files

  const std::vector<char> saved = readAll(file("stereoCalibrationData.cfg"));
  ASSERT_EQ(saved.size(), 1160u);
  EXPECT_EQ(saved[865], 1) << "the solved W is saved as valid";
  double w0;
  std::memcpy(&w0, saved.data() + 736, 8);
  EXPECT_EQ(w0, w.m[0]);

  ReleaseDC(win.hwnd, dc);
  DestroyWindow(win.hwnd);
  host::ProcessDetach();
}

}  // namespace

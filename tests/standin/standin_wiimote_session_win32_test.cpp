// A player's session with two simulated Wiimotes in the stand-in host under Wine, played with the
// menu keys: the menu opens, Right twice chooses "WiiMote Cam" (both Wiimotes connect and their
// battery figures show), Down to "Start calibration of WiiMotes" and Enter opens the guided
// calibration page while the simulator shows the calibration board at its poses. The module
// captures the frames, calibrates the pair and moves on to the three-point page; the calibration
// files are written beside the module. A second run in the same folder reads them back: the page
// shows the stored calibration quality, and files left unchanged are not written again.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings_records.h"
#include "standin_trace.h"
#include "support/host_run_win32.h"
#include "tracking/tracking_calibration_records.h"

namespace {

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kModuleDir;
using hostrun::kOut;
using wintest::quote;
using wintest::runWait;

constexpr int kMenu = 0xC0, kRight = 39, kDown = 40, kEnter = 13;
// From the "WiiMote Cam" page's mode row down to "Start calibration of WiiMotes".
constexpr int kDownsToCalibration = 4;
constexpr int kFrameMs = 40;

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// "playing device D key value ..." -> values by key.
std::map<std::string, long> playing(const standin::Trace& t, int d) {
  std::map<std::string, long> out;
  auto range = t.records.equal_range("wiimote-sim");
  for (auto it = range.first; it != range.second; ++it) {
    std::istringstream in(it->second);
    std::string phase, word, key;
    int device = -1;
    long value;
    in >> phase >> word >> device;
    if (phase != "playing" || word != "device" || device != d) continue;
    while (in >> key >> value) out[key] = value;
  }
  return out;
}

// Runs the host with the module in dir and the board shown by the simulator; keys open the menu on
// the camera-mode page, Right rights times (a shot there), then, when calibrate, the calibration page.
struct Session {
  std::string dir, trace, page, calibrationPage;
  std::string calibrationShot(int i) const { return calibrationPage + "." + std::to_string(i) + ".png"; }
  int run(int rights, bool calibrate, int frames) {
    std::string keys;
    int frame = 20;
    auto press = [&](int key) {
      keys += " --key " + std::to_string(frame) + ":" + std::to_string(key);
      frame += 3;
    };
    press(kMenu);
    for (int i = 0; i < rights; ++i) press(kRight);
    const int pageShot = frame + 25;  // the Wiimotes have connected and reported their batteries
    frame = pageShot + 2;
    if (calibrate) {
      for (int i = 0; i < kDownsToCalibration; ++i) press(kDown);
      press(kEnter);
      // Some seconds into the page, during the capture: five shots 3 frames (120 ms or more)
      // apart, so that one at least falls outside the board's moves (100 ms of each 400).
      for (int i = 0; i < 5; ++i)
        keys += " --shot " + std::to_string(frame + 120 + 3 * i) + ":" + quote(calibrationShot(i));
    }
    DeleteFileA(page.c_str());
    if (calibrate) DeleteFileA(calibrationPage.c_str());
    const std::string cmd = quote(kLauncher) + " --dll " + quote(dir + "\\ZAX.dll") + " " + quote(kHost) +
                            " --expect-module ZAX.dll --registry-scope wiimote-session --reg-reset --reg ArcadeMode=1"
                            " --reg Width=1024 --reg Height=768 --no-backbox --shot-after-swap --frame-ms " +
                            std::to_string(kFrameMs) + " --frames " + std::to_string(frames) + keys + " --shot " +
                            std::to_string(pageShot) + ":" + quote(page) + " --wiimote-sim boards=400 --trace " +
                            quote(trace);
    return runWait(cmd);
  }
};

TEST(StandinWiimoteSession, GuidedCalibrationWritesTheFilesAndASecondRunReadsThem) {
  CreateDirectoryA(kOut.c_str(), nullptr);
  Session s;
  // A folder of its own for the module: its settings and data files start from the defaults.
  s.dir = kOut + "\\wiimote-session-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
  ASSERT_TRUE(CreateDirectoryA(s.dir.c_str(), nullptr));
  ASSERT_TRUE(CopyFileA((kModuleDir + "\\ZAX.dll").c_str(), (s.dir + "\\ZAX.dll").c_str(), FALSE));
  settings::GlobalBlock global = settings::defaultGlobalBlock();
  global.basicMenu = 0;  // the advanced menu opens on the camera-mode page
  {
    std::ofstream out(s.dir + "\\Reality.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&global), sizeof global);
    ASSERT_TRUE(out.good());
  }
  s.trace = kOut + "\\wiimote-session.trace";

  // First run: 560 frames of 40 ms or more (22 s or more); the calibration takes 3 s of
  // countdown, 20 frames 400 ms apart, 3 s more and the calculation.
  s.page = kOut + "\\wiimote_session_page.png";
  s.calibrationPage = kOut + "\\wiimote_session_calibration.png";
  ASSERT_EQ(s.run(2, true, 560), 0);
  standin::Trace t;
  std::string error;
  ASSERT_TRUE(standin::readTrace(s.trace, &t, &error)) << error;
  for (int d = 0; d < 2; ++d) {
    auto f = playing(t, d);
    EXPECT_EQ(f["report-type"], 0x33) << "device " << d;
    EXPECT_EQ(f["reporting"], 1) << "device " << d;
    EXPECT_GT(f["status-requests"], 0) << "device " << d << " was asked for its battery";
  }
  const pngtest::Image first = hostrun::loadShot(s.page);

  // The calibration page shows the board's four LEDs in both cameras' views (window x 406-693 and
  // 700-988, y 178-390 from the top); the first shot that does is kept as the page's picture.
  bool boardShown = false;
  std::string counts;
  for (int i = 0; i < 5 && !boardShown; ++i) {
    const pngtest::Image img = hostrun::loadShot(s.calibrationShot(i));
    if (img.width != 1024) continue;
    int dots[2] = {0, 0};
    for (int v = 0; v < 2; ++v)
      for (int y = 768 - 390; y < 768 - 178; ++y)
        for (int x = 406 + 294 * v; x < 693 + 295 * v; ++x) {
          const std::uint8_t* c = img.atWindow(x, y);
          dots[v] += c[0] > 60 && c[1] > 60 && 2 * c[2] < c[0];  // the dots' yellow, dim or bright
        }
    counts += " " + std::to_string(dots[0]) + "/" + std::to_string(dots[1]);
    if (dots[0] >= 4 * 20 && dots[1] >= 4 * 20) {
      boardShown = true;
      CopyFileA(s.calibrationShot(i).c_str(), s.calibrationPage.c_str(), FALSE);
    }
  }
  EXPECT_TRUE(boardShown) << "no calibration page shot shows the board in both views:" << counts;

  const std::vector<std::uint8_t> stereo = readFile(s.dir + "\\stereoCalibrationData.cfg");
  ASSERT_EQ(stereo.size(), tracking::kStereoFileBytes) << "the calibration was not saved";
  tracking::StereoCalibration rec;
  std::memcpy(&rec, stereo.data(), sizeof rec);
  EXPECT_GT(rec.quality, 0);
  // Mean epipolar distance in pixels: about 1 px for the board alone at noise 0 (whole pixels).
  EXPECT_LT(rec.quality, 2);
  // The scene's pair stands 300 mm apart; the board alone gives the baseline within a few percent.
  ASSERT_NE(rec.Q[14], 0);
  EXPECT_NEAR(std::abs(1 / rec.Q[14]), 300, 9);
  const std::vector<std::uint8_t> board = readFile(s.dir + "\\CalibrationBoardData.cfg");
  EXPECT_FALSE(board.empty());
  const std::vector<std::uint8_t> cams = readFile(s.dir + "\\WiiMoteCams.dat");
  EXPECT_EQ(cams.size(), 16u);

  // Second run: the menu opens on the "WiiMote Cam" page, the mode the first run left. The stored
  // calibration is read back: where the first run's page (before its calibration) showed the
  // calibration quality 0.000, the figure read from the file shows; the files keep their bytes.
  s.page = kOut + "\\wiimote_session_page2.png";
  ASSERT_EQ(s.run(0, false, 60), 0);
  const pngtest::Image second = hostrun::loadShot(s.page);
  EXPECT_EQ(readFile(s.dir + "\\stereoCalibrationData.cfg"), stereo);
  EXPECT_EQ(readFile(s.dir + "\\WiiMoteCams.dat"), cams);
  ASSERT_EQ(first.width, 1024);
  ASSERT_EQ(second.width, 1024);
  // "Calibration Quality: 0.000" stands at window x 711-905, y 420-436 (from the top); its figure
  // from x 850. The label is the same in both pictures, the figure is not.
  EXPECT_LT(hostrun::differingPixels(first, second, 711, 768 - 436, 845, 768 - 420, 60), 20) << "label";
  EXPECT_GT(hostrun::differingPixels(first, second, 850, 768 - 436, 910, 768 - 420, 60), 20)
      << "the quality read back";
  DeleteFileA((s.dir + "\\ZAX.dll").c_str());
}

}  // namespace

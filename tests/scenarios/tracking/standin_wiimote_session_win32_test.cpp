// A player's session with two simulated Wiimotes in the stand-in host under Wine, played with the
// menu keys: the menu opens, Right twice chooses "WiiMote Cam" (both Wiimotes connect and their
// battery figures show), Down to "Start calibration of WiiMotes" and Enter opens the guided
// calibration page while the simulator shows the calibration board at its poses, held turned a
// quarter in the picture (the cameras' lenses handed to the module beforehand, as a lens
// calibration tool would). The module
// captures the frames, calibrates the pair and moves on to the three-point page; the calibration
// files are written beside the module. A second run in the same folder reads them back: the page
// shows the stored calibration quality, and files left unchanged are not written again. A third
// run, with a table whose glass stands high above the playfield, walks the three-point page while
// the simulator holds the LED at each display mark in turn, closes the menu, and the simulated
// head follows a scripted path: every shot taken while the head holds still must show the
// playfield's markers where the off-axis view from that head position puts them. A fourth run
// shows the same path at once: the display transform is solved again from the stored captures.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ir_scene.h"
#include "make_table_writer.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "standin_scene.h"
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
  // Third run: the table, the three-point page's picture, the head path file, the view shots.
  std::string table, threePointsPage, headPath;
  std::vector<std::pair<int, std::string>> viewShots;
  int headRun(bool threePoints);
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
    // A calibration ends when its result is written, however long the machine takes: the host goes
    // on past its frames until the file is there.
    const std::string until =
        calibrate ? " --until-file " + std::to_string(5 * frames) + ":" + quote(dir + "\\stereoCalibrationData.cfg") : "";
    const std::string cmd = quote(kLauncher) + " --dll " + quote(dir + "\\ZAX.dll") + " " + quote(kHost) +
                            " --expect-module ZAX.dll --registry-scope wiimote-session --reg-reset --reg ArcadeMode=1"
                            " --reg Width=1024 --reg Height=768 --no-backbox --shot-after-swap --frame-ms " +
                            std::to_string(kFrameMs) + " --frames " + std::to_string(frames) + until + keys + " --shot " +
                            std::to_string(pageShot) + ":" + quote(page) + " --wiimote-sim \"boards=400 intrinsics turn=90\" --trace " +
                            quote(trace);
    return runWait(cmd);
  }
};

// The third run's geometry. The host's screen is 1024 x 768 (a 4:3 screen, its short side across
// the cabinet); the simulated screen has the same shape, so its marks are the module's targets at
// the scene's scale. The table is 500 x 1000 with its glass 200 units above the playfield.
constexpr int W = 1024, H = 768;
constexpr int kGlass = 200;
constexpr double kAspect = 4.0 / 3;
constexpr int kTableLength = 1000, kTableWidth = 500;

irscene::Scene sessionScene() {
  irscene::SceneLayout layout;
  layout.screenAspect = kAspect;
  return irscene::makeScene(layout);
}

// World (table units) of a scene point, as the three-point setup defines it: the centre mark at
// the centre target, the bottom edge's length at the targets' scale, axes as the scene's (the glass
// is not tilted: its front and rear distances are equal).
irscene::Vec3 worldOf(const irscene::Scene& s, irscene::Vec3 p) {
  const double shortSide = std::min(W, H), k = std::min(double(H) / kTableLength, double(W) / kTableWidth);
  const double X = (shortSide / 2 - 15 * shortSide / 1080) / k;  // the targets' half width
  const double mmPerUnit = (s.marks[1].x - s.marks[0].x) / (2 * X);
  // The centre target is (0, D, 0) with D = 0: no "Shift-Y" and no front glass distance.
  return {(p.x - s.marks[2].x) / mmPerUnit, (p.y - s.marks[2].y) / mmPerUnit, (p.z - s.marks[2].z) / mmPerUnit};
}

// Where the head-tracked camera shows a table point for an eye e (table units, y from the glass):
// the ray from the eye through the point meets the glass; the glass fills the screen at the scale
// that fits the table's length or width.
void offAxisPixel(const irscene::Vec3& e, double x, double y, double z, double& px, double& py) {
  const double k = e.y / (e.y - y);
  const double hx = e.x + k * (x - e.x), hz = e.z + k * (z - e.z);
  const double s = std::fmin(double(H) / kTableLength, double(W) / kTableWidth);
  px = W / 2.0 + s * hx;
  py = H / 2.0 - s * hz;
}

// The head path: three positions in the tracking volume, held 1.8 s each, 0.2 s moves between.
struct Hold {
  char name;
  double fromMs, toMs;
  irscene::Vec3 head;  // scene mm
};
const Hold kHolds[] = {{'A', 0, 1800, {-140, 480, 1000}}, {'B', 2000, 3800, {140, 420, 880}},
                       {'C', 4000, 5800, {0, 360, 1040}}};
// A shot is checked when the head has held still this long: the module accepts the head again
// only after the speed limit's wait (the jump from the last mark), and the picture follows a
// report a frame or two late.
constexpr double kSettledMs = 600;
// The head is placed to a few millimetres: the markers stand 0.9-4 px RMS from where the view
// puts them, single shots up to about 5 px (the measured depth jitters with the dots' noise). The
// views to tell apart lie 40 px or more from each other.
constexpr double kTolerancePx = 10;
// Pixel noise of the simulated cameras: a real camera's dots never hold still, and the module
// takes IR reports only when the dots change (a still head would go stale after a second).
constexpr double kPixelNoise = 0.3;

// Root mean square distance (pixels) of the markers' centres in the shot from where the off-axis
// view for eye e puts them; a large value when a marker is missing. Markers near the window's edge
// are skipped.
double markerError(const pngtest::Image& img, const irscene::Vec3& e, std::string* detail) {
  double sumSq = 0;
  int markers = 0;
  for (const standin::Marker& m : standin::kMarkers) {
    double px, py;
    offAxisPixel(e, m.x, standin::kMarkerHeight - kGlass, m.z, px, py);
    if (px < 30 || py < 30 || px > W - 31 || py > H - 31) continue;
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = int(py) - 30; y <= int(py) + 30; ++y)
      for (int x = int(px) - 30; x <= int(px) + 30; ++x) {
        const std::uint8_t* c = img.atWindow(x, y);
        if (std::abs(c[0] - m.r) < 8 && std::abs(c[1] - m.g) < 8 && std::abs(c[2] - m.b) < 8) sx += x, sy += y, ++n;
      }
    const double err = n < 20 ? 1e9 : std::hypot(sx / n - px, sy / n - py);
    sumSq += err * err;
    ++markers;
    char line[160];
    if (n < 20) std::snprintf(line, sizeof line, " %s: expected (%.0f, %.0f), missing", m.name, px, py);
    else std::snprintf(line, sizeof line, " %s: expected (%.0f, %.0f), found (%.0f, %.0f)", m.name, px, py, sx / n, sy / n);
    *detail += line;
  }
  return markers ? std::sqrt(sumSq / markers) : 1e9;
}

// The markers' expected pixels for two eyes: root mean square distance.
double viewDistance(const irscene::Vec3& a, const irscene::Vec3& b) {
  double sumSq = 0;
  int n = 0;
  for (const standin::Marker& m : standin::kMarkers) {
    double ax, ay, bx, by;
    offAxisPixel(a, m.x, standin::kMarkerHeight - kGlass, m.z, ax, ay);
    offAxisPixel(b, m.x, standin::kMarkerHeight - kGlass, m.z, bx, by);
    if (ax < 30 || ay < 30 || ax > W - 31 || ay > H - 31) continue;
    sumSq += (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
    ++n;
  }
  return n ? std::sqrt(sumSq / n) : 0;
}

// The third run: the table in WiiMote Cam, the menu opened on that page, Down to "3 Points",
// Enter; the LED held at each mark in turn and "Set Point" (Enter) each time; the menu closed
// once "Setup complete." has passed, then the head path from its start, with a shot every fourth
// frame.
int Session::headRun(bool threePoints) {
  std::string args;
  int frame = 20;
  auto press = [&](int key) {
    args += " --key " + std::to_string(frame) + ":" + std::to_string(key);
    frame += 3;
  };
  auto cue = [&](int at, const std::string& c) { args += " --wiimote-cue " + std::to_string(at) + ":" + c; };
  if (threePoints) {
    cue(frame, "mark=0");
    press(kMenu);
    for (int i = 0; i < kDownsToCalibration + 1; ++i) press(kDown);
    press(kEnter);
    args += " --shot " + std::to_string(frame + 6) + ":" + quote(threePointsPage);
    DeleteFileA(threePointsPage.c_str());
    frame += 10;
    for (int k = 0; k < 3; ++k) {
      press(kEnter);  // "Set Point" with the LED at mark k
      if (k < 2) cue(frame + 2, "mark=" + std::to_string(k + 1));
      frame += 8;
    }
    frame += 40;  // "Setup complete." for a second, then the page it came from
    press(kMenu);
  }
  cue(frame, "path");
  viewShots.clear();
  const int last = frame + 200;
  for (int f = frame + 4; f < last; f += 4) {
    viewShots.push_back({f, dir + "\\view-" + std::to_string(f) + ".png"});
    DeleteFileA(viewShots.back().second.c_str());
    args += " --shot " + std::to_string(f) + ":" + quote(viewShots.back().second);
  }
  const std::string cmd = quote(kLauncher) + " --dll " + quote(dir + "\\ZAX.dll") + " " + quote(kHost) +
                          " --expect-module ZAX.dll --registry-scope wiimote-session --reg-reset --reg ArcadeMode=1"
                          " --reg Width=1024 --reg Height=768 --no-backbox --shot-after-swap --frame-ms " +
                          std::to_string(kFrameMs) + " --frames " + std::to_string(last + 2) + args +
                          " --table " + quote(table) + " --wiimote-sim " +
                          quote("cued aspect=" + std::to_string(kAspect) + " noise=" + std::to_string(kPixelNoise) + " path=" + headPath) + " --trace " +
                          quote(trace);
  return runWait(cmd);
}

// The folder's table, its profiles in WiiMote Cam; the filters off, so that the view shows each
// head position as it is measured; the head path file.
void prepareHeadRun(Session& s) {
  const std::string name = "WiimoteTable";
  settings::setModuleFolder(s.dir.c_str());
  settings::setTableName(name.c_str());
  settings::SettingsBlock block;
  block.clear();
  const double staticCam[3] = {0, 500, 650};
  for (int i = 0; i < 3; ++i) {
    block.profile(i) = settings::newDefaultProfile(staticCam, true);
    block.profile(i).cameraMode = 3;
  }
  EXPECT_TRUE(settings::saveSettingsBlock(block, nullptr));
  settings::GlobalBlock global = settings::defaultGlobalBlock();
  global.basicMenu = 0;
  global.filteringManual = 1;
  global.filterType = 0;
  {
    std::ofstream out(s.dir + "\\Reality.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&global), sizeof global);
    ASSERT_TRUE(out.good());
  }
  maketable::TableSpec layout;
  layout.width = kTableWidth;
  layout.length = kTableLength;
  layout.glassB = layout.glassA = kGlass;
  layout.script = "' generated table\r\nOption Explicit\r\nSub Table1_Init()\r\nEnd Sub\r\n";
  s.table = s.dir + "\\" + name + ".fpt";
  ASSERT_EQ(maketable::writeTable(layout, s.table), "");
  s.headPath = s.dir + "\\head-path.txt";
  std::ofstream path(s.headPath);
  for (const Hold& h : kHolds)
    path << h.fromMs << " " << h.head.x << " " << h.head.y << " " << h.head.z << "\n"
         << h.toMs << " " << h.head.x << " " << h.head.y << " " << h.head.z << "\n";
  ASSERT_TRUE(path.good());
}

// The view shots of a head run: those taken while the head held still show the off-axis view
// from it.
void checkViews(const Session& s, const irscene::Scene& scene, bool keepForDemo) {
  standin::Trace trace;
  std::string error;
  ASSERT_TRUE(standin::readTrace(s.trace, &trace, &error)) << error;
  std::map<int, double> pathMs;
  auto range = trace.records.equal_range("wiimote-sim");
  for (auto it = range.first; it != range.second; ++it) {
    int f;
    double ms;
    if (std::sscanf(it->second.c_str(), "shot %d path-ms %lf", &f, &ms) == 2) pathMs[f] = ms;
  }
  // The views must be told apart from each other and from the Static Cam's (the profile's camera)
  // by far more than the tolerance.
  const irscene::Vec3 staticEye{0, 500, 650};
  for (const Hold& a : kHolds) {
    ASSERT_GT(viewDistance(worldOf(scene, a.head), staticEye), 3 * kTolerancePx) << a.name;
    for (const Hold& b : kHolds) {
      if (&a == &b) continue;
      ASSERT_GT(viewDistance(worldOf(scene, a.head), worldOf(scene, b.head)), 3 * kTolerancePx) << a.name << b.name;
    }
  }
  std::string checked, failures, kept;
  double sumSq = 0, worst = 0;
  int measured = 0;
  for (const auto& [frame, file] : s.viewShots) {
    auto ms = pathMs.find(frame);
    ASSERT_NE(ms, pathMs.end()) << "no path time traced for frame " << frame;
    const Hold* hold = nullptr;
    for (const Hold& h : kHolds)
      if (ms->second - kSettledMs >= h.fromMs && ms->second <= h.toMs) hold = &h;
    if (!hold) continue;
    const pngtest::Image img = hostrun::loadShot(file);
    ASSERT_EQ(img.width, W) << file;
    std::string detail;
    const double err = markerError(img, worldOf(scene, hold->head), &detail);
    checked += hold->name;
    if (err < 1e8) sumSq += err * err, ++measured, worst = std::max(worst, err);
    if (err > kTolerancePx) {
      failures += "\n  frame " + std::to_string(frame) + " (" + hold->name + ", path " +
                  std::to_string(int(ms->second)) + " ms):" + detail;
      continue;
    }
    // The first good shot of each position stays beside the test's output, for the demo.
    if (!keepForDemo || kept.find(hold->name) != std::string::npos) continue;
    kept += hold->name;
    CopyFileA(file.c_str(), (kOut + "\\wiimote_session_view_" + hold->name + ".png").c_str(), FALSE);
  }
  std::printf("settled view shots: %s; the markers' distance from the off-axis view, RMS %.2f px, worst shot %.2f px\n",
              checked.c_str(), measured ? std::sqrt(sumSq / measured) : 0.0, worst);
  for (const Hold& h : kHolds) EXPECT_NE(checked.find(h.name), std::string::npos) << "no settled shot of " << h.name;
  EXPECT_TRUE(failures.empty()) << "shots whose markers are not where the head puts them:" << failures;
  for (const auto& v : s.viewShots) DeleteFileA(v.second.c_str());
}

TEST(StandinWiimoteSession, GuidedCalibrationThreePointsAndTheHeadTrackedView) {
  CreateDirectoryA(kOut.c_str(), nullptr);
  Session s;
  // A folder of its own for the module: its settings and data files start from the defaults.
  s.dir = kOut + "\\wiimote-session-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
  ASSERT_TRUE(CreateDirectoryA(s.dir.c_str(), nullptr));
  ASSERT_TRUE(hostrun::installModule(s.dir + "\\ZAX.dll"));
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
  // Mean epipolar distance in pixels: about 0.6 px with the lenses known, at noise 0 (whole pixels).
  EXPECT_LT(rec.quality, 2);
  // The scene's pair stands 300 mm apart.
  ASSERT_NE(rec.Q[14], 0);
  EXPECT_NEAR(std::abs(1 / rec.Q[14]), 300, 3);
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

  // Third run: the three points from the LED at the marks, then the head path.
  prepareHeadRun(s);
  ASSERT_FALSE(HasFailure());
  s.threePointsPage = kOut + "\\wiimote_session_three_points.png";
  ASSERT_EQ(s.headRun(true), 0);
  const irscene::Scene scene = sessionScene();

  // The captures are the marks' dots as each camera sees them (to the pixel noise), and W is
  // solved from them.
  const std::vector<std::uint8_t> boardBytes = readFile(s.dir + "\\CalibrationBoardData.cfg");
  ASSERT_EQ(boardBytes.size(), sizeof(tracking::CalibrationBoard));
  tracking::CalibrationBoard boardRec;
  std::memcpy(&boardRec, boardBytes.data(), sizeof boardRec);
  EXPECT_EQ(boardRec.threePointKind, tracking::kThreePointCameraDots);
  irscene::Observer still({});
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 2; ++c) {
      double px[8];
      ASSERT_EQ(irscene::modulePixels(still.observe(scene.cam[c], &scene.marks[k], 1), px), 1);
      EXPECT_NEAR(boardRec.cameraDots[k][c * 2], px[0], 2) << "mark " << k << " camera " << c;
      EXPECT_NEAR(boardRec.cameraDots[k][c * 2 + 1], px[1], 2) << "mark " << k << " camera " << c;
    }
  const std::vector<std::uint8_t> stereo3 = readFile(s.dir + "\\stereoCalibrationData.cfg");
  ASSERT_EQ(stereo3.size(), tracking::kStereoFileBytes);
  std::memcpy(&rec, stereo3.data(), sizeof rec);
  EXPECT_EQ(rec.wValid, 1);

  checkViews(s, scene, true);

  // Fourth run: W is solved again at the start from the stored captures; the head path is shown
  // at once, and the files are left as they were.
  ASSERT_EQ(s.headRun(false), 0);
  EXPECT_EQ(readFile(s.dir + "\\CalibrationBoardData.cfg"), boardBytes);
  EXPECT_EQ(readFile(s.dir + "\\stereoCalibrationData.cfg"), stereo3);
  checkViews(s, scene, false);
  hostrun::removeModule(s.dir);
}

}  // namespace

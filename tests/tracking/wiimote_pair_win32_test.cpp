// Two simulated Wiimotes reach the module's device layer through the Windows calls real ones do:
// SetupAPI lists them (the simulator's stand-ins), CreateFileA opens their named pipes, and the
// module's own overlapped reads and writes speak the protocol. Prepared as at every
// ChoosePixelFormat, both connect, their battery figures are published, their IR dots reach the
// tracker manager and follow the stored camera identity; a Wiimote lost mid-session gives the
// Static Cam position back after a second, and a new start of the connection brings it back.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/host_assembly.h"
#include "host/host_lifecycle.h"
#include "hud/hud_menu_tree.h"
#include "settings/settings_store.h"
#include "support/in_process_module.h"
#include "support/pause_point.h"
#include "tracking/tracking_cam_figures.h"
#include "tracking/tracking_head.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_wiimote_pair.h"
#include "tracking/tracking_wiimote_win32.h"
#include "wiisim_server_win32.h"

namespace {

using tracking::Vec3;

// Two Wiimotes with different accelerometer calibrations (their identities) and batteries.
const wiisim::DeviceSpec kSpecs[2] = {
    {{0x80, 0x81, 0x82, 0x40, 0x9A, 0x9B, 0x9C, 0x40, 0, 0}, 0xC8},
    {{0x7E, 0x7F, 0x83, 0x41, 0x99, 0x98, 0x9D, 0x41, 0, 0}, 0x64},
};
const uint8_t kIdentityA[8] = {0x80, 0x81, 0x82, 0x9A, 0x9B, 0x9C, 0, 0};
const uint8_t kIdentityB[8] = {0x7E, 0x7F, 0x83, 0x99, 0x98, 0x9D, 0, 0};

constexpr Vec3 kStatic{10, 400, 600};
constexpr Vec3 kHead{120, 250, 480};

bool waitFor(const std::function<bool()>& done, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    Sleep(10);
  }
  return true;
}

bool closeTo(Vec3 a, Vec3 b) { return std::abs(a.x - b.x) < 1 && std::abs(a.y - b.y) < 1 && std::abs(a.z - b.z) < 1; }

// The IR head computation: the head is seen while both cameras see a dot.
void headWhileBothSee(const tracking::IrInput& ir, tracking::TrackingInput& in, double now) {
  if (ir.count1 == 0 || ir.count2 == 0) return;
  in.worldPoint = kHead;
  in.lastUpdateMs = now;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class WiimotePair : public ::testing::Test {
 protected:
  wiisim::ScriptedDots dots;
  std::unique_ptr<wiisim::Server> server;
  virtual bool outputReportsOnly() const { return false; }
  // The simulated devices: the two of kSpecs unless a test lists others.
  virtual std::vector<wiisim::DeviceSpec> deviceSpecs() const {
    std::vector<wiisim::DeviceSpec> specs(kSpecs, kSpecs + 2);
    specs[0].outputReportsOnly = specs[1].outputReportsOnly = outputReportsOnly();
    return specs;
  }
  virtual void showDots() {
    wiisim::Dot a[4], b[4];
    a[0] = {true, 100, 200, 3};
    a[1] = {true, 400, 300, 2};
    b[0] = {true, 600, 100, 4};
    dots.set(0, a);
    dots.set(1, b);
  }
  int frame = 0;
  DWORD slowestFrameMs = 0;

  void SetUp() override {
    host::AssembleModule();
    useFreshSettingsFolder("wiipair");  // after the assembly, which sets the module's own folder
    showDots();
    const std::vector<wiisim::DeviceSpec> specs = deviceSpecs();
    server = std::make_unique<wiisim::Server>(&dots, specs.data(), static_cast<int>(specs.size()));
    ASSERT_TRUE(server->start());
    wiisim::useServerForStandIns(server.get());
    ASSERT_GE(wiisim::redirectImports(GetModuleHandleA(nullptr)), 1);
  }
  void TearDown() override {
    tracking::stopWiimotes();
    if (server) server->stop();
    wiisim::useServerForStandIns(nullptr);
    tracking::setIrHeadComputation(nullptr);
    settings::flushPendingSaves();
  }

  Vec3 nextFrame() {
    const DWORD start = GetTickCount();
    tracking::setFrameNumber(frame++);
    Vec3 p;
    tracking::ComputeHeadPosition(p.x, p.y, p.z);
    slowestFrameMs = std::max(slowestFrameMs, GetTickCount() - start);
    return p;
  }
  // Frames every 10 ms until done or ms passed.
  bool framesUntil(const std::function<bool(Vec3)>& done, DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
      if (done(nextFrame())) return true;
      if (GetTickCount() - start > ms) return false;
      Sleep(10);
    }
  }
  static bool bothConnected() {
    const tracking::CamFigures f = tracking::camFigures();
    return f.connected[0] && f.connected[1];
  }
  static std::string irText() {
    const tracking::IrInput ir = tracking::irInput();
    std::string t = "counts " + std::to_string(ir.count1) + ", " + std::to_string(ir.count2) + ":";
    for (double v : ir.points1) t += " " + std::to_string(static_cast<int>(v));
    t += " |";
    for (double v : ir.points2) t += " " + std::to_string(static_cast<int>(v));
    return t;
  }
  std::string devicesText() {
    std::string t;
    const tracking::CamFigures f = tracking::camFigures();
    for (int i = 0; i < 2; ++i) {
      wiisim::Device d = server->deviceState(i);
      t += " device " + std::to_string(i) + ": connected " + std::to_string(tracking::wiimoteConnected(i)) +
           ", figure " + std::to_string(f.connected[i]) + ", status requests " +
           std::to_string(d.statusRequests()) + ", report type " + std::to_string(d.reportType()) +
           ", reporting opens " + std::to_string(server->reportingSessions(i)) + ", data reports " +
           std::to_string(server->dataReportsWritten(i)) + ";";
    }
    return t + " " + irText();
  }
  // Both live Wiimotes (the last two devices) hold the registers of a preset.
  bool registersOfPreset(uint8_t six, uint8_t eight, uint8_t block2) {
    for (int i = server->count() - 2; i < server->count(); ++i) {
      const wiisim::Device d = server->deviceState(i);
      if (d.irRegisters()[6] != six || d.irRegisters()[8] != eight || d.irRegisters()[0x1A] != block2) return false;
    }
    return true;
  }
  static bool irCounts(int c1, int c2) {
    const tracking::IrInput ir = tracking::irInput();
    return ir.count1 == c1 && ir.count2 == c2;
  }
};

TEST_F(WiimotePair, ConnectReportLoseAndResume) {
  // As the host's ChoosePixelFormat does: the Wiimote layer first, then the files.
  host::LoadSettingsForPixelFormat();
  ASSERT_TRUE(waitFor(bothConnected, 15000)) << "both Wiimotes connect:" << devicesText();
  // The first Wiimote object to connect is camera 0 (no camera file yet); which simulated device
  // it found first is the enumeration's business. Device 0 shows two dots, device 1 one dot.
  ASSERT_TRUE(waitFor([] { return irCounts(2, 1) || irCounts(1, 2); }, 5000)) << devicesText();
  const bool device0IsCamera0 = std::memcmp(tracking::wiimoteCams().identity, kIdentityA, 8) == 0;
  ASSERT_TRUE(device0IsCamera0 || std::memcmp(tracking::wiimoteCams().identity, kIdentityB, 8) == 0);
  const int cam0 = device0IsCamera0 ? 0 : 1;  // camera index of simulated device 0
  const int cam1 = 1 - cam0;
  ASSERT_TRUE(waitFor([&] { return device0IsCamera0 ? irCounts(2, 1) : irCounts(1, 2); }, 3000)) << devicesText();

  // The dots in the module's pixels (the simulator moves them one raw pixel every other report).
  const tracking::IrInput ir = tracking::irInput();
  const double* p0 = cam0 == 0 ? ir.points1 : ir.points2;
  const double* p1 = cam0 == 0 ? ir.points2 : ir.points1;
  EXPECT_NEAR(p0[0], 1016 - 100, 1);
  EXPECT_EQ(p0[1], 759 - 200);
  EXPECT_NEAR(p0[2], 1016 - 400, 1);
  EXPECT_EQ(p0[3], 759 - 300);
  EXPECT_EQ(p0[4], -1);
  EXPECT_NEAR(p1[0], 1016 - 600, 1);
  EXPECT_EQ(p1[1], 759 - 100);
  EXPECT_EQ(p1[2], -1);
  ASSERT_TRUE(waitFor([&] {
    const tracking::CamFigures f = tracking::camFigures();
    return f.batteryPercent[cam0] == 100 && f.batteryPercent[cam1] == 50;
  }, 3000)) << "battery figures " << tracking::camFigures().batteryPercent[0] << ", "
            << tracking::camFigures().batteryPercent[1];
  tracking::CamFigures f = tracking::camFigures();
  EXPECT_EQ(std::memcmp(f.identity[cam0], kIdentityA, 8), 0);
  EXPECT_EQ(std::memcmp(f.identity[cam1], kIdentityB, 8), 0);
  EXPECT_EQ(f.dotSize[cam0][0], 3);
  EXPECT_EQ(f.dotSize[cam0][1], 2);
  EXPECT_EQ(f.dotSize[cam1][0], 4);
  EXPECT_NEAR(tracking::pictureQuality(f), 0, 1e-9) << "2 dots against 1";

  // The device was set up for extended IR with the default preset ...
  wiisim::Device a = server->deviceState(0);
  EXPECT_EQ(a.reportType(), 0x33);
  EXPECT_TRUE(a.irCameraOn());
  EXPECT_EQ(a.irMode(), 3);
  EXPECT_EQ(a.irRegisters()[8], 0xC0);
  // ... and the one-time initialisation sends the stored sensitivity ("< Max" without a file).
  tracking::ApplySensitivity(true);
  EXPECT_TRUE(waitFor([&] { return registersOfPreset(0xFF, 0x0C, 0x00); }, 3000)) << "\"< Max\" sent";

  // The WiiMote Cam follows the head while both cameras see it.
  tracking::setIrHeadComputation(headWhileBothSee);
  settings::globalBlock().filteringManual = 1;
  settings::globalBlock().filterType = 0;
  settings::liveProfile().camPos[0] = kStatic.x;
  settings::liveProfile().camPos[1] = kStatic.y;
  settings::liveProfile().camPos[2] = kStatic.z;
  settings::liveProfile().cameraMode = tracking::kModeWiiMoteCam;
  ASSERT_TRUE(framesUntil([](Vec3 p) { return closeTo(p, kHead); }, 3000)) << "the head is followed";

  // Simulated device 1 is lost: its pipe closes. The head holds while fresh, the Static Cam comes
  // back after a second, and the frames never wait for the devices.
  server->lose(1);
  const DWORD lostAt = GetTickCount();
  ASSERT_TRUE(waitFor([&] { return !tracking::camFigures().connected[cam1]; }, 3000)) << "device 1 is seen lost";
  EXPECT_TRUE(tracking::camFigures().connected[cam0]) << "device 0 stays connected";
  EXPECT_TRUE(waitFor([&] { return (cam1 == 0 ? tracking::irInput().count1 : tracking::irInput().count2) == 0; }, 3000))
      << "device 1's dots are gone";
  const bool heldWhileFresh = GetTickCount() - lostAt > 600 || closeTo(nextFrame(), kHead);
  EXPECT_TRUE(heldWhileFresh);
  ASSERT_TRUE(framesUntil([](Vec3 p) { return closeTo(p, kStatic); }, 4000)) << "Static Cam after the loss";
  EXPECT_GE(GetTickCount() - lostAt, 900u) << "not before the source went stale";
  EXPECT_LT(slowestFrameMs, 200u) << "a frame waited for the devices";

  // The connection is started again (as at the next ChoosePixelFormat): B is found, tracking resumes.
  server->serve(1);
  host::LoadSettingsForPixelFormat();
  ASSERT_TRUE(waitFor(bothConnected, 15000)) << "B connects again";
  ASSERT_TRUE(waitFor([&] { return device0IsCamera0 ? irCounts(2, 1) : irCounts(1, 2); }, 5000))
      << "IR input resumes: " << devicesText();
  EXPECT_TRUE(framesUntil([](Vec3 p) { return closeTo(p, kHead); }, 3000)) << "the head is followed again";

  // The camera file keeps camera 0's identity and the sensitivity; "Swap Cams" makes the other
  // Wiimote camera 0.
  settings::settingsSaved = false;
  settings::saveChangedFiles();
  settings::flushPendingSaves();
  const std::string path = std::string(settings::moduleFolder()) + "\\WiiMoteCams.dat";
  std::vector<uint8_t> file = fileBytes(path);
  ASSERT_EQ(file.size(), 16u);
  const uint8_t* first = device0IsCamera0 ? kIdentityA : kIdentityB;
  const uint8_t* second = device0IsCamera0 ? kIdentityB : kIdentityA;
  EXPECT_EQ(std::memcmp(file.data(), first, 8), 0);
  EXPECT_EQ(file[8], 7);
  tracking::SwapCams();
  settings::settingsSaved = false;
  settings::saveChangedFiles();
  settings::flushPendingSaves();
  file = fileBytes(path);
  ASSERT_EQ(file.size(), 16u);
  EXPECT_EQ(std::memcmp(file.data(), second, 8), 0);
  EXPECT_TRUE(waitFor([&] { return device0IsCamera0 ? irCounts(1, 2) : irCounts(2, 1); }, 3000))
      << "the cameras changed places: " << devicesText();
  EXPECT_EQ(tracking::camFigures().batteryPercent[0], device0IsCamera0 ? 50 : 100);

  // The "Sesitivity" row: a new index goes to both Wiimotes and into the camera file, and the
  // menu shows the file's index after the next load.
  hud::menuTreeState().wiiSensitivity = 1;
  tracking::setWiimoteSensitivity(1);
  EXPECT_TRUE(waitFor([&] { return registersOfPreset(0x96, 0xBE, 0xB3); }, 3000)) << "\"< Wii 2 >\" sent";
  hud::menuTreeEntries().writeCameraFile();
  settings::flushPendingSaves();
  file = fileBytes(path);
  ASSERT_EQ(file.size(), 16u);
  EXPECT_EQ(file[8], 1);
  hud::menuTreeState().wiiSensitivity = 5;
  settings::loadGlobalSettings();
  EXPECT_EQ(hud::menuTreeState().wiiSensitivity, 1);

  // Stopped as at context deletion: both devices closed, nothing reported any more.
  tracking::stopWiimotes();
  EXPECT_FALSE(tracking::wiimoteConnected(0));
  EXPECT_FALSE(tracking::wiimoteConnected(1));
  EXPECT_FALSE(tracking::camFigures().connected[0]);
  EXPECT_TRUE(waitFor([&] { return server->reportingSessions(0) == 0 && server->reportingSessions(1) == 0; }, 5000))
      << "opens still reporting: " << server->reportingSessions(0) << ", " << server->reportingSessions(1);
}

// Wiimotes that take output reports only (plain writes are ignored): the module falls back to
// HidD_SetOutputReport through its write queue, and every report of the set-up arrives, in order,
// although the device answers "busy" now and then.
class WiimotePairOutputReports : public WiimotePair {
  bool outputReportsOnly() const override { return true; }
};

TEST_F(WiimotePairOutputReports, ConnectAndSetUpThroughTheWriteQueue) {
  host::LoadSettingsForPixelFormat();
  ASSERT_TRUE(waitFor(bothConnected, 20000)) << "both Wiimotes connect:" << devicesText();
  ASSERT_TRUE(waitFor([] { return irCounts(2, 1) || irCounts(1, 2); }, 5000)) << devicesText();
  for (int i = 0; i < 2; ++i) {
    const wiisim::Device d = server->deviceState(i);
    EXPECT_EQ(d.reportType(), 0x33) << i;
    EXPECT_TRUE(d.irCameraOn()) << i;
    EXPECT_EQ(d.irMode(), 3) << i;
    EXPECT_EQ(d.irRegisters()[6], 0x90) << i;
    EXPECT_EQ(d.irRegisters()[8], 0xC0) << i;
    EXPECT_EQ(d.irRegisters()[0x1A], 0x40) << i;
    EXPECT_GE(server->plainWrites(i), 1) << "the first status request was a plain write";
    EXPECT_GE(server->outputReports(i), 10) << i;
  }
}

// Players' Wiimotes as they are: a switched-off one still paired (listed, opens, answers nothing)
// comes first in the list; camera B is a current Wiimote (product 0x0330) whose reports come 5 ms
// after A's and which never acknowledges a register write, A acknowledges them 300 ms late; A sees
// a steady IR light on its picture's last columns (raw x 1017, the pixel x -1 of an absent dot)
// before the head's LED; the head holds perfectly still. Both connect, the head's dot counts, and
// the head is followed for longer than a still LED's single report would keep it fresh.
class WiimotePairAsPlayersHaveThem : public WiimotePair {
  std::vector<wiisim::DeviceSpec> deviceSpecs() const override {
    std::vector<wiisim::DeviceSpec> specs(3);
    specs[0] = {{1, 2, 3, 4, 5, 6, 7, 8, 0, 0}, 0x80};
    specs[0].silent = true;
    specs[1] = kSpecs[1];
    specs[1].product = 0x0330;
    specs[1].reportOffsetMs = 5;
    specs[1].writeAckDelayMs = -1;
    specs[2] = kSpecs[0];
    specs[2].writeAckDelayMs = 300;
    return specs;
  }
  // The dot source is asked by device index, camera index & 1: device 2 shows the first set.
  void showDots() override {
    wiisim::Dot a[4], b[4];
    a[0] = {true, 1017, 200, 3};
    a[1] = {true, 400, 300, 2};
    b[0] = {true, 600, 100, 4};
    dots.set(0, a);
    dots.set(1, b);
    dots.setWobble(false);
  }
};

TEST_F(WiimotePairAsPlayersHaveThem, BothConnectTheLightOnTheEdgeHidesNothingAndAStillHeadStays) {
  host::LoadSettingsForPixelFormat();
  ASSERT_TRUE(waitFor(bothConnected, 20000)) << "both Wiimotes connect:" << devicesText();
  EXPECT_TRUE(waitFor([] { return irCounts(2, 1) || irCounts(1, 2); }, 5000))
      << "the head's dot behind the light on the edge counts: " << irText();
  EXPECT_EQ(server->reportingSessions(0), 0) << "the switched-off Wiimote was let go";
  tracking::setIrHeadComputation(headWhileBothSee);
  settings::globalBlock().filteringManual = 1;
  settings::globalBlock().filterType = 0;
  settings::liveProfile().camPos[0] = kStatic.x;
  settings::liveProfile().camPos[1] = kStatic.y;
  settings::liveProfile().camPos[2] = kStatic.z;
  settings::liveProfile().cameraMode = tracking::kModeWiiMoteCam;
  ASSERT_TRUE(framesUntil([](Vec3 p) { return closeTo(p, kHead); }, 5000)) << "the head is followed";
  // 2.5 s of a perfectly still head: every frame keeps it (a source counts as gone after 1 s
  // without a measurement).
  EXPECT_FALSE(framesUntil([](Vec3 p) { return !closeTo(p, kHead); }, 2500)) << "a still head went stale";
}

// The "Sesitivity" row stepped while the search still opens the switched-off Wiimote: the menu
// step returns at once, and the preset reaches both Wiimotes once they are connected (the search
// takes seconds here: the switched-off one is waited for twice).
TEST_F(WiimotePairAsPlayersHaveThem, ASensitivityChosenDuringTheSearchIsSentWhenBothAreConnected) {
  host::LoadSettingsForPixelFormat();
  hud::menuTreeState().wiiSensitivity = 2;
  tracking::setWiimoteSensitivity(2);
  EXPECT_FALSE(bothConnected()) << "the search was still running";
  ASSERT_TRUE(waitFor(bothConnected, 20000)) << "both Wiimotes connect:" << devicesText();
  EXPECT_TRUE(waitFor([&] { return registersOfPreset(0xAA, 0x65, 0x63); }, 5000)) << "\"< Wii 3 >\" sent";
}

testsupport::PausePoint* identityPause = nullptr;
void pauseIdentity() { identityPause->arrive(); }

// The pair's handler reads both Wiimotes' identities on one Wiimote's read thread while the
// connection thread writes the other's: a read that comes while the identity is written waits for
// it and gets it whole (read unguarded, it got the bytes as they stood, and a camera could be
// decided from them).
TEST_F(WiimotePair, AnIdentityReadWhileTheConnectionWritesItWaitsForIt) {
  testsupport::PausePoint pause;
  identityPause = &pause;
  tracking::wiimoteIdentitySeam = pauseIdentity;
  tracking::wiimote device;
  bool connected = false;
  std::thread connecting([&] { connected = device.Connect(); });
  const bool arrived = pause.waitArrived(std::chrono::seconds(20));
  if (!arrived) pause.release();
  uint8_t seen[8] = {};
  std::future<void> read;
  const std::chrono::milliseconds grace{300};
  const bool readDuringWrite =
      arrived && testsupport::finishesWhilePaused(pause, [&] { device.copyIdentity(seen); }, grace, read);
  connecting.join();
  if (read.valid()) read.get();
  tracking::wiimoteIdentitySeam = nullptr;
  ASSERT_TRUE(arrived && connected) << devicesText();
  EXPECT_FALSE(readDuringWrite);
  EXPECT_TRUE(std::memcmp(seen, kIdentityA, 8) == 0 || std::memcmp(seen, kIdentityB, 8) == 0)
      << "the identity as read: " << std::hex << int(seen[0]) << " " << int(seen[1]) << " " << int(seen[5]);
}

// What another thread's refresh may leave in a Wiimote's public state while the handler works: four
// dots at raw (5, 5), pixel (1011, 754).
void overwritePublicState(tracking::wiimote& device) {
  for (auto& d : device.state.dots) d = {true, 5, 5, 1 - 5 / 1016.0f, 5 / 760.0f, 1};
}

// The handler builds the camera's points from the state as its own refresh copied it: the public
// state, which the connection thread refreshes too, may hold anything meanwhile.
TEST_F(WiimotePair, TheHandlerBuildsThePointsFromItsOwnRefresh) {
  host::LoadSettingsForPixelFormat();
  ASSERT_TRUE(waitFor(bothConnected, 15000)) << devicesText();
  ASSERT_TRUE(waitFor([] { return irCounts(2, 1) || irCounts(1, 2); }, 5000)) << devicesText();
  tracking::wiimoteRefreshedSeam = overwritePublicState;
  bool overwrittenShown = false, realShown = false;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 500) {
    const tracking::IrInput ir = tracking::irInput();
    overwrittenShown |= ir.count1 == 4 || ir.count2 == 4 || ir.points1[0] == 1011 || ir.points2[0] == 1011;
    realShown |= irCounts(2, 1) || irCounts(1, 2);
    Sleep(10);
  }
  tracking::wiimoteRefreshedSeam = nullptr;
  Sleep(50);  // a report in the handler finishes with the seam it read
  EXPECT_FALSE(overwrittenShown) << irText();
  EXPECT_TRUE(realShown) << irText();
}

}  // namespace

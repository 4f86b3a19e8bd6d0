#pragma once
// The tracking tests' fixtures: a clean tracker manager, filters and settings on a manual clock
// for each test; a rectified camera pair whose dots each case can write down; the calibration
// files in a fresh module folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "filters/filter_pipeline.h"
#include "filters/filter_history_predictor.h"
#include "plugins/plugin_registry.h"
#include "settings/settings_records.h"
#include "tracking/tracking_filter_tester.h"
#include "tracking/tracking_sample_history.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_clock.h"
#include "tracking/tracking_head.h"
#include "host/host_assembly.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"
#include "tracking/tracking_calibration_files.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_types.h"
#include "tracking/tracking_wiimote_pair.h"
#include "ir_rectified_pair.h"

namespace zaxtest {

inline const double kHostCam[3] = {0, 500, 650};

class TrackingTest : public ::testing::Test {
 protected:
  tracking::ManualClocks clock;
  int frame = 0;

  void SetUp() override {
    tracking::setClocks(&clock);
    clock.now = 10000;
    settings::globalBlock() = settings::defaultGlobalBlock();
    settings::liveProfile() = settings::newDefaultProfile(kHostCam, true);
    plugins::pluginRegistry().clear();
    plugins::pluginBridge() = {};
    tracking::testerSettings() = {};
    tracking::fakeCameraState() = {};
    tracking::dotQueue().clear();
    filters::filterStates() = {};
    tracking::resetTrackerManager();
    host::AssembleTrackerPlugins();
    // The filtered-sample counter lives on across history resets (and so across tests); the
    // per-frame stage starts out having seen its current value, as it would in a running module.
    filters::predictV3FrameState() = {};
    filters::predictV3FrameState().lastCounter = tracking::sampleHistory().withLock(
        [](const tracking::SampleRing&, filters::HistoryPredictorState& s) { return s.filteredCount; });
  }
  void TearDown() override {
    tracking::setClocks(nullptr);
    plugins::pluginRegistry().clear();
  }

  // Manual filtering with the given filter type.
  static void useFilter(int type) {
    settings::globalBlock().filteringManual = 1;
    settings::globalBlock().filterType = type;
  }
  static void setStaticCam(double x, double y, double z) {
    settings::liveProfile().camPos[0] = x;
    settings::liveProfile().camPos[1] = y;
    settings::liveProfile().camPos[2] = z;
  }
  // W = identity rotation with a translation.
  static void setTranslationW(double tx, double ty, double tz) {
    const double w[16] = {1, 0, 0, tx, 0, 1, 0, ty, 0, 0, 1, tz, 0, 0, 0, 1};
    tracking::setCameraToWorld(w, true);
  }
  // The head position of a new frame.
  tracking::Vec3 nextFrame() {
    tracking::setFrameNumber(frame++);
    tracking::Vec3 p;
    tracking::ComputeHeadPosition(p.x, p.y, p.z);
    return p;
  }
  static int addPlugin(uint32_t id, const char* name, plugins::EntryPoint start = nullptr,
                       plugins::EntryPoint stop = nullptr) {
    plugins::PluginRecord r;
    r.identifier = id;
    r.title = std::string("#c777#Plugin:#r160# #cfff#") + name;
    r.start = start;
    r.stop = stop;
    return plugins::pluginRegistry().add(r);
  }
};

}  // namespace zaxtest

namespace irtest {

// The dots of camera-space points in both cameras, in the given order.
inline tracking::IrInput seen(std::initializer_list<tracking::Vec3> pts) {
  tracking::IrInput ir{{-1, -1, -1, -1, -1, -1, -1, -1}, 0, {-1, -1, -1, -1, -1, -1, -1, -1}, 0};
  for (const tracking::Vec3& p : pts) {
    ir.points1[ir.count1 * 2] = kCx + kF * p.x / p.z;
    ir.points1[ir.count1 * 2 + 1] = kCy + kF * p.y / p.z;
    ir.points2[ir.count2 * 2] = kCx + kF * (p.x - kBaseline) / p.z;
    ir.points2[ir.count2 * 2 + 1] = kCy + kF * p.y / p.z;
    ++ir.count1;
    ++ir.count2;
  }
  return ir;
}

inline void expectNear(tracking::Vec3 a, tracking::Vec3 b, double tol = 1e-6) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace irtest

namespace zaxtest {

// The calibration files in a fresh module folder, read and written through the settings store as
// the module's assembly connects them.
class CalibrationFiles : public ::testing::Test {
 protected:
  std::filesystem::path dir;

  void SetUp() override {
    dir = testsupport::makeTempDir("zax-calib-");
    ASSERT_FALSE(dir.empty());
    settings::resetStore();
    tracking::resetTrackerManager();
    tracking::resetCalibrationFiles();
    tracking::resetWiimoteCams();
    tracking::calibrationBoard() = tracking::defaultCalibrationBoard();
    tracking::stereoCalibration() = tracking::StereoCalibration{};
    // The store reads and writes the files through the entries the module's assembly fills.
    host::AssembleModule();
    settings::setModuleFolder(dir.string().c_str());
    tracking::calibrationFileEntries() = {};
  }
  void TearDown() override {
    settings::flushPendingSaves();  // Reality.dat may still be written into the folder
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  std::filesystem::path board() const { return dir / "CalibrationBoardData.cfg"; }
  std::filesystem::path stereo() const { return dir / "stereoCalibrationData.cfg"; }
  static void write(const std::filesystem::path& p, const void* data, size_t n) {
    std::ofstream(p, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
  }
  static std::vector<uint8_t> read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  template <typename T>
  static void put(std::vector<uint8_t>& bytes, size_t at, T v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
  }
};

// A stereo file image with recognisable values, in the current layout.
inline tracking::StereoCalibration sampleStereo() {
  tracking::StereoCalibration r{};
  for (int i = 0; i < 9; ++i) r.M0[i] = 1 + i, r.R0[i] = 100 + i;
  for (int i = 0; i < 8; ++i) r.D0[i] = 0.1 * (i + 1), r.D1[i] = -0.1 * (i + 1);
  for (int i = 0; i < 16; ++i) r.W[i] = 200 + i, r.Q[i] = 300 + i;
  r.stackedVertically = 1;
  r.wValid = 1;
  r.quality = 0.75;
  return r;
}

}  // namespace zaxtest

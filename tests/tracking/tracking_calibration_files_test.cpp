// The calibration board and stereo calibration files: loading every size the stereo file can have,
// the board over its defaults, and saving only what changed, through the settings store.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "host/host_assembly.h"
#include "settings/settings_store.h"
#include "settings/settings_writer.h"
#include "tracking/tracking_calibration_files.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_manager.h"
#include "support/temp_folder.h"
#include "tracking/tracking_wiimote_pair.h"

namespace fs = std::filesystem;
using tracking::CalibrationBoard;
using tracking::StereoCalibration;

namespace {

class CalibrationFiles : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    dir = testsupport::makeTempDir("zax-calib-");
    ASSERT_FALSE(dir.empty());
    settings::resetStore();
    tracking::resetTrackerManager();
    tracking::resetCalibrationFiles();
    tracking::resetWiimoteCams();
    tracking::calibrationBoard() = tracking::defaultCalibrationBoard();
    tracking::stereoCalibration() = StereoCalibration{};
    // The store reads and writes the files through the entries the module's assembly fills.
    host::AssembleModule();
    settings::setModuleFolder(dir.string().c_str());
    tracking::calibrationFileEntries() = {};
  }
  void TearDown() override {
    settings::flushPendingSaves();  // Reality.dat may still be written into the folder
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  fs::path board() const { return dir / "CalibrationBoardData.cfg"; }
  fs::path stereo() const { return dir / "stereoCalibrationData.cfg"; }
  static void write(const fs::path& p, const void* data, size_t n) {
    std::ofstream(p, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
  }
  static std::vector<uint8_t> read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  template <typename T>
  static void put(std::vector<uint8_t>& bytes, size_t at, T v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
  }
};

// A stereo file image with recognisable values, in the current layout.
StereoCalibration sampleStereo() {
  StereoCalibration r{};
  for (int i = 0; i < 9; ++i) r.M0[i] = 1 + i, r.R0[i] = 100 + i;
  for (int i = 0; i < 8; ++i) r.D0[i] = 0.1 * (i + 1), r.D1[i] = -0.1 * (i + 1);
  for (int i = 0; i < 16; ++i) r.W[i] = 200 + i, r.Q[i] = 300 + i;
  r.stackedVertically = 1;
  r.wValid = 1;
  r.quality = 0.75;
  return r;
}

TEST_F(CalibrationFiles, StereoFileOfEverySize) {
  const StereoCalibration sample = sampleStereo();
  std::vector<uint8_t> image(reinterpret_cast<const uint8_t*>(&sample),
                             reinterpret_cast<const uint8_t*>(&sample) + sizeof sample);

  // 1160 bytes or more: the first 1160 are the record.
  std::vector<uint8_t> longer = image;
  longer.resize(1500, 0xEE);
  write(stereo(), longer.data(), longer.size());
  EXPECT_TRUE(tracking::loadStereoCalibrationFile());
  const StereoCalibration& r = tracking::stereoCalibration();
  EXPECT_EQ(r.M0[8], 9);
  EXPECT_EQ(r.D1[7], -0.8);
  EXPECT_EQ(r.W[15], 215);
  EXPECT_EQ(r.quality, 0.75);
  EXPECT_EQ(r.stackedVertically, 1);
  EXPECT_EQ(r.wValid, 0) << "W is solved again after every load";
  EXPECT_FALSE(tracking::cameraToWorld().valid);

  // Any other size: copied over the start of the record, the rest stays.
  std::vector<uint8_t> head(16);
  put(head, 0, 42.0);
  put(head, 8, 43.0);
  write(stereo(), head.data(), head.size());
  EXPECT_TRUE(tracking::loadStereoCalibrationFile());
  EXPECT_EQ(r.M0[0], 42);
  EXPECT_EQ(r.M0[1], 43);
  EXPECT_EQ(r.M0[2], 3);
  EXPECT_EQ(r.quality, 0.75);

  // No file: the zero record, quality 0.
  fs::remove(stereo());
  EXPECT_FALSE(tracking::loadStereoCalibrationFile());
  const StereoCalibration zero{};
  EXPECT_EQ(std::memcmp(&r, &zero, sizeof zero), 0);
}

TEST_F(CalibrationFiles, OlderStereoFormIsConverted) {
  std::vector<uint8_t> old(tracking::kOldStereoFileBytes, 0);
  put(old, 0, 5.0);                                       // M0[0]
  for (int i = 0; i < 5; ++i) put(old, 144 + 8 * i, 1.0 + i);  // D0: five coefficients
  for (int i = 0; i < 5; ++i) put(old, 184 + 8 * i, -1.0 - i);  // D1
  put(old, 224, 7.0);                                     // R0[0]
  put(old, 560, 8.0);                                     // Q[0]
  put(old, 688 + 8 * 3, 9.0);                             // W[3]
  old[817] = 1;                                           // W valid
  old[818] = 1;                                           // triangulation used
  put(old, 824, 1.5);                                     // quality
  old[832] = 0xAB;                                        // first descriptor byte
  write(stereo(), old.data(), old.size());
  EXPECT_TRUE(tracking::loadStereoCalibrationFile());
  const StereoCalibration& r = tracking::stereoCalibration();
  EXPECT_EQ(r.M0[0], 5);
  const double d0[8] = {1, 2, 3, 4, 5, 0, 0, 0}, d1[8] = {-1, -2, -3, -4, -5, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(r.D0[i], d0[i]) << i;
    EXPECT_EQ(r.D1[i], d1[i]) << i;
  }
  EXPECT_EQ(r.R0[0], 7);
  EXPECT_EQ(r.Q[0], 8);
  EXPECT_EQ(tracking::cameraToWorld().m[3], 9);
  EXPECT_EQ(r.quality, 1.5);
  EXPECT_EQ(r.triangulationUsed, 1);
  EXPECT_EQ(r.descriptors[0], 0xAB);
  EXPECT_EQ(r.wValid, 0);
}

TEST_F(CalibrationFiles, NumbersThatCannotBeUsedAreReplaced) {
  StereoCalibration s = sampleStereo();
  s.quality = std::numeric_limits<double>::quiet_NaN();
  s.W[0] = std::numeric_limits<double>::infinity();
  s.P1[3] = -std::numeric_limits<double>::infinity();
  write(stereo(), &s, sizeof s);
  tracking::loadStereoCalibrationFile();
  EXPECT_EQ(tracking::stereoCalibration().quality, 0);
  EXPECT_EQ(tracking::stereoCalibration().W[0], 0);
  EXPECT_EQ(tracking::stereoCalibration().P1[3], 0);

  CalibrationBoard b = tracking::defaultCalibrationBoard();
  b.led[1][0] = std::numeric_limits<double>::quiet_NaN();
  b.rawPoints[2][2] = std::numeric_limits<double>::infinity();
  b.threePointKind = 7;
  write(board(), &b, sizeof b);
  tracking::loadCalibrationBoardFile();
  EXPECT_EQ(tracking::calibrationBoard().led[1][0], 178.5);
  EXPECT_EQ(tracking::calibrationBoard().rawPoints[2][2], 0);
  EXPECT_EQ(tracking::calibrationBoard().threePointKind, 0);
}

TEST_F(CalibrationFiles, BoardLoadsOverItsDefaults) {
  // No file: the defaults.
  tracking::calibrationBoard().led[1][0] = 5;
  EXPECT_FALSE(tracking::loadCalibrationBoardFile());
  const CalibrationBoard d = tracking::defaultCalibrationBoard();
  EXPECT_EQ(std::memcmp(&tracking::calibrationBoard(), &d, sizeof d), 0);
  EXPECT_EQ(d.led[1][0], 178.5);
  EXPECT_EQ(d.led[3][0], 177);
  EXPECT_EQ(d.led[3][1], 122);

  // A short file: its bytes, then the defaults.
  std::vector<uint8_t> shortFile(32, 0);
  put(shortFile, 24, 150.0);  // p2 x
  write(board(), shortFile.data(), shortFile.size());
  EXPECT_TRUE(tracking::loadCalibrationBoardFile());
  EXPECT_EQ(tracking::calibrationBoard().led[1][0], 150);
  EXPECT_EQ(tracking::calibrationBoard().led[2][1], 122);

  // The whole record.
  CalibrationBoard full = d;
  full.rawPoints[1][1] = 12.5;
  full.threePointKind = 2;
  write(board(), &full, sizeof full);
  EXPECT_TRUE(tracking::loadCalibrationBoardFile());
  EXPECT_EQ(std::memcmp(&tracking::calibrationBoard(), &full, sizeof full), 0);
}

settings::DataFileEntries assembled;
std::vector<std::string> order;
bool seen(const char* name) {
  order.push_back(name + std::to_string(settings::globalBlock().fileRead));
  return true;
}

// The data files as the module's assembly hands them to the settings store: each reads and writes
// its own file, the board before Reality.dat, the stereo calibration and then the Wiimote pair's
// file after it, and the saves in the same order.
TEST_F(CalibrationFiles, AssembledStoreReadsAndWritesTheDataFilesInTheirOrder) {
  CalibrationBoard b = tracking::defaultCalibrationBoard();
  b.threePointKind = 2;
  write(board(), &b, sizeof b);
  StereoCalibration s = sampleStereo();
  write(stereo(), &s, sizeof s);
  const uint8_t cams[16] = {1, 2, 3, 4, 5, 6, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0};  // sensitivity 5
  write(dir / "WiiMoteCams.dat", cams, sizeof cams);
  settings::GlobalBlock g = settings::defaultGlobalBlock();
  write(dir / "Reality.dat", &g, sizeof g);

  // Each assembled entry, called through a recorder of the order (and whether Reality.dat was read).
  assembled = settings::dataFileEntries();
  order.clear();
  settings::DataFileEntries& d = settings::dataFileEntries();
  d.loadCalibrationBoard = [] { return seen("board") && assembled.loadCalibrationBoard && assembled.loadCalibrationBoard(); };
  d.loadStereoCalibration = [] { return seen("stereo") && assembled.loadStereoCalibration && assembled.loadStereoCalibration(); };
  d.loadWiimoteCams = [] { return seen("wiimote") && assembled.loadWiimoteCams && assembled.loadWiimoteCams(); };
  d.saveCalibrationBoard = [] { return seen("board") && assembled.saveCalibrationBoard && assembled.saveCalibrationBoard(); };
  d.saveStereoCalibration = [] { return seen("stereo") && assembled.saveStereoCalibration && assembled.saveStereoCalibration(); };
  d.saveWiimoteCams = [] { return seen("wiimote") && assembled.saveWiimoteCams && assembled.saveWiimoteCams(); };

  settings::globalBlock().fileRead = 0;
  ASSERT_TRUE(settings::loadGlobalSettings());
  EXPECT_EQ(order, (std::vector<std::string>{"board0", "stereo1", "wiimote1"}));
  EXPECT_EQ(tracking::calibrationBoard().threePointKind, 2);
  EXPECT_EQ(tracking::stereoCalibration().quality, 0.75);
  EXPECT_FALSE(tracking::cameraToWorld().valid);
  EXPECT_EQ(tracking::wiimoteCams().identity[5], 6);
  EXPECT_EQ(tracking::sensitivityPreset(), 5);

  order.clear();
  fs::remove(board());
  fs::remove(stereo());
  fs::remove(dir / "WiiMoteCams.dat");
  EXPECT_TRUE(settings::saveChangedFiles());
  settings::flushPendingSaves();
  EXPECT_EQ(order, (std::vector<std::string>{"board1", "stereo1", "wiimote1"}));
  EXPECT_EQ(read(board()).size(), 272u);
  EXPECT_EQ(read(stereo()).size(), 1160u);
  EXPECT_EQ(read(dir / "WiiMoteCams.dat").size(), 16u);
  tracking::resetWiimoteCams();
}

TEST_F(CalibrationFiles, SavesOnlyWhatChanged) {
  tracking::loadCalibrationBoardFile();
  tracking::loadStereoCalibrationFile();
  // The first save writes the board (not all zero) and the stereo record (first save after a load).
  EXPECT_TRUE(settings::saveChangedFiles());
  settings::flushPendingSaves();
  ASSERT_EQ(read(board()).size(), 272u);
  ASSERT_EQ(read(stereo()).size(), 1160u);

  // Nothing changed: nothing written.
  fs::remove(board());
  fs::remove(stereo());
  EXPECT_TRUE(settings::saveChangedFiles());
  settings::flushPendingSaves();
  EXPECT_FALSE(fs::exists(board()));
  EXPECT_FALSE(fs::exists(stereo()));

  // W set by the three-point setup: the stereo file carries it at byte 736, valid at 865.
  const double w[16] = {2, 0, 0, 10, 0, 2, 0, 20, 0, 0, 2, 30, 0, 0, 0, 1};
  tracking::setCameraToWorld(w, true);
  EXPECT_EQ(tracking::stereoCalibration().W[3], 10) << "the stereo record owns W";
  tracking::calibrationBoard().rawPoints[0][0] = 3;
  EXPECT_TRUE(settings::saveChangedFiles());
  settings::flushPendingSaves();
  const std::vector<uint8_t> s = read(stereo());
  ASSERT_EQ(s.size(), 1160u);
  double w3;
  std::memcpy(&w3, s.data() + 736 + 3 * 8, 8);
  EXPECT_EQ(w3, 10);
  EXPECT_EQ(s[865], 1);
  const std::vector<uint8_t> b = read(board());
  ASSERT_EQ(b.size(), 272u);
  double raw;
  std::memcpy(&raw, b.data() + 192, 8);
  EXPECT_EQ(raw, 3);

  // After a reload the stereo record is written at the next save even when unchanged.
  tracking::loadStereoCalibrationFile();
  fs::remove(stereo());
  EXPECT_TRUE(settings::saveChangedFiles());
  settings::flushPendingSaves();
  EXPECT_TRUE(fs::exists(stereo()));
}

// The calibration files are written by the settings writer's thread, never by the thread that
// saves (the rendering thread: a calibration or a menu step must not wait for the disk).
std::vector<std::string> g_written;
std::thread::id g_writerThread;
bool recordWrite(const char* path, const void*, size_t) {
  g_written.push_back(fs::path(path).filename().string());
  g_writerThread = std::this_thread::get_id();
  return true;
}

TEST_F(CalibrationFiles, AllZeroBoardIsNotWrittenAndTheFilesGoThroughTheSettingsWriter) {
  tracking::calibrationBoard() = CalibrationBoard{};
  EXPECT_TRUE(tracking::saveCalibrationBoardIfChanged());
  settings::flushPendingSaves();
  EXPECT_FALSE(fs::exists(board()));

  g_written.clear();
  settings::saveWriterEntries().writeFile = recordWrite;
  tracking::calibrationBoard().led[0][0] = 1;
  EXPECT_TRUE(tracking::saveCalibrationBoardIfChanged());
  EXPECT_TRUE(tracking::saveStereoCalibrationIfChanged());
  settings::flushPendingSaves();
  settings::resetSaveWriter();
  EXPECT_EQ(g_written, (std::vector<std::string>{"CalibrationBoardData.cfg", "stereoCalibrationData.cfg"}));
  EXPECT_NE(g_writerThread, std::this_thread::get_id());
  EXPECT_FALSE(fs::exists(board()));
}

TEST_F(CalibrationFiles, MenuCopyOfTheLedsFollowsTheBoardBothWays) {
  double menu[6] = {};
  tracking::calibrationBoard().led[2][1] = 120;
  tracking::syncBoardLeds(menu, true);
  const double loaded[6] = {178.5, 0, 0, 120, 177, 122};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(menu[i], loaded[i]) << i;

  menu[0] = 180;  // p2 X edited in the menu
  tracking::syncBoardLeds(menu, false);
  EXPECT_EQ(tracking::calibrationBoard().led[1][0], 180);

  tracking::calibrationBoard().led[3][1] = 125;  // p4 Y written by a plug-in
  tracking::syncBoardLeds(menu, false);
  EXPECT_EQ(menu[5], 125);
  EXPECT_EQ(menu[0], 180);
  EXPECT_EQ(tracking::calibrationBoard().led[1][0], 180);

  // The board is saved with the menu's edit.
  tracking::calibrationFileEntries().syncBoard = [] {
    static double m[6];
    tracking::syncBoardLeds(m, true);
    m[2] = 3;
    tracking::syncBoardLeds(m, false);
  };
  EXPECT_TRUE(tracking::saveCalibrationBoardIfChanged());
  settings::flushPendingSaves();
  const std::vector<uint8_t> b = read(board());
  ASSERT_EQ(b.size(), 272u);
  double p3x;
  std::memcpy(&p3x, b.data() + 48, 8);
  EXPECT_EQ(p3x, 3);
}

}  // namespace

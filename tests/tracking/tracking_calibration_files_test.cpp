// The calibration board and stereo calibration files: read and written through the settings store
// in their order, saving only what changed, through the settings writer, and the menu's copy of the
// board's LEDs (the records the files hold: tracking_calibration_records_test.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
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
#include "tracking_fixture.h"

namespace fs = std::filesystem;
using tracking::CalibrationBoard;
using tracking::StereoCalibration;
using zaxtest::CalibrationFiles;
using zaxtest::sampleStereo;

namespace {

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

// The calibration records as their files give them: every size the stereo file can have and its
// older form, the board over its defaults, and numbers that cannot be used replaced.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "tracking/tracking_calibration_files.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_manager.h"
#include "tracking_fixture.h"

namespace fs = std::filesystem;
using tracking::CalibrationBoard;
using tracking::StereoCalibration;
using zaxtest::CalibrationFiles;
using zaxtest::sampleStereo;

namespace {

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

}  // namespace

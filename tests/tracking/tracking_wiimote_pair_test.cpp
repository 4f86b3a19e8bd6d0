// The Wiimote pair: the pixel points of a camera, the pair's identity rule and WiiMoteCams.dat.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "tracking/tracking_wiimote_pair.h"
#include "tracking/tracking_wiimote_reports.h"
#include "ir_scene.h"
#include "support/temp_folder.h"
#include "wiimote_report_bytes.h"
#include "wiisim_device.h"
#include "wiisim_scene.h"

namespace fs = std::filesystem;
using namespace tracking;

namespace {

using zaxtest::report;

// The five bytes after the report id are zeros, then four three-byte extended dots follow. 0x25
// puts 2 in the high x bits and 5 in the size, so the fourth dot is raw x 767, y 255, size 5. The
// absent second dot is skipped, the visible ones move up in order, and the last slot gets -1, -1
// and size 0.
TEST(WiimotePoints, ThreeVisibleDotsComeFirstAndTheFourthIsAbsent) {
  wiimote_state s{};
  const auto r = report({0x33, 0, 0, 0, 0, 0, 10, 20, 1, 0xFF, 0xFF, 0xFF, 30, 40, 2, 0xFF, 0xFF, 0x25});
  decodeInputReport(s, r.data(), r.size());
  double points[8];
  int32_t sizes[4];
  EXPECT_EQ(cameraPoints(s, points, sizes), 3);
  EXPECT_EQ(std::vector<double>(points, points + 8),
            (std::vector<double>{1016 - 10, 759 - 20, 1016 - 30, 759 - 40, 1016 - 767, 759 - 255, -1, -1}));
  EXPECT_EQ(std::vector<int32_t>(sizes, sizes + 4), (std::vector<int32_t>{1, 2, 5, 0}));
}

// Raw x beyond 1016 gives a negative pixel x (and 1017 the -1 of an absent point), as the scale
// of 1016 says: the camera delivers up to 1023, and every one of them is a dot.
TEST(WiimotePoints, EveryRawPixelMapsExactlyThroughTheNormalisedFloats) {
  wiimote_state s{};
  double points[8];
  int32_t sizes[4];
  // Every raw x from 0 to 1023 is tried. When x is divisible by 7 every row is tried, otherwise
  // rows 97 apart. The pixel must come back as exactly 1016 - x and 759 - y.
  for (int x = 0; x <= 1023; ++x) {
    for (int y = 0; y < 768; y += (x % 7 == 0 ? 1 : 97)) {
      s.dots[0] = {true, x, y, 1.0f - x / 1016.0f, y / 760.0f, 0};
      // The count follows the visible flag, not the value: at raw x 1017 the pixel x is -1 and it
      // still counts as one point.
      ASSERT_EQ(cameraPoints(s, points, sizes), 1);
      ASSERT_EQ(points[0], 1016 - x) << x;
      ASSERT_EQ(points[1], 759 - y) << y;
    }
  }
}

// A steady IR light on the column that maps to pixel x -1 hides no dot after it.
TEST(WiimotePoints, ADotOnTheLastColumnsHidesNoDotAfterIt) {
  wiimote_state s{};
  // 0x31 puts 3 in the high x bits and 1 in the size, so the first dot is at raw x 249 + 768 =
  // 1017 with pixel x -1. The second dot must still follow it.
  const auto r = report({0x33, 0, 0, 0, 0, 0, 0xF9, 20, 0x31, 30, 40, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  decodeInputReport(s, r.data(), r.size());
  ASSERT_EQ(s.dots[0].rawX, 1017);
  double points[8];
  int32_t sizes[4];
  EXPECT_EQ(cameraPoints(s, points, sizes), 2);
  EXPECT_EQ(std::vector<double>(points, points + 4), (std::vector<double>{-1, 759 - 20, 1016 - 30, 759 - 40}));
}

// The lambda builds each eight-byte identity from its first byte: a nonzero byte is followed by
// 0x80 and zeros. For stored and expectedStored, 0xFF means all eight bytes 0xFF.
struct IdentityCase {
  const char* name;
  uint8_t stored, a, b, device;  // first byte of each identity; 0 = no identity
  int expectedIndex;
  uint8_t expectedStored;
};

class PairIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(PairIdentity, FollowsTheStoredIdentity) {
  const IdentityCase& c = GetParam();
  auto id = [](uint8_t first, uint8_t out[8]) {
    std::memset(out, 0, 8);
    out[0] = first;
    if (first) out[1] = 0x80;
  };
  uint8_t stored[8], a[8], b[8], device[8];
  id(c.stored, stored);
  if (c.stored == 0xFF) std::memset(stored, 0xFF, 8);
  id(c.a, a);
  id(c.b, b);
  id(c.device, device);
  // cameraIndexOf may rewrite the stored identity in place, so the bytes left in stored are
  // checked as well as the index.
  EXPECT_EQ(cameraIndexOf(stored, a, b, device), c.expectedIndex);
  uint8_t expected[8];
  id(c.expectedStored, expected);
  if (c.expectedStored == 0xFF) std::memset(expected, 0xFF, 8);
  EXPECT_EQ(std::memcmp(stored, expected, 8), 0);
}

// A stored identity equal to b's makes b camera 0 and a camera 1. One matching neither is replaced
// by a's, and b then gets index 1. While b has no identity, the stored bytes stay all 0xFF and a
// gets index 1.
INSTANTIATE_TEST_SUITE_P(
    Rules, PairIdentity,
    ::testing::Values(IdentityCase{"StoredMatchingNeitherBecomesAs", 0xFF, 1, 2, 2, 1, 1},
                      IdentityCase{"StoredBMakesBCameraZero", 2, 1, 2, 2, 0, 2},
                      IdentityCase{"StoredBMakesACameraOne", 2, 1, 2, 1, 1, 2},
                      IdentityCase{"EqualCalibrationBytesAreBothCameraZero", 0xFF, 3, 3, 3, 0, 3},
                      IdentityCase{"EqualCalibrationBytesOtherDeviceToo", 3, 3, 3, 3, 0, 3},
                      IdentityCase{"NotReplacedWhileBHasNoIdentity", 0xFF, 1, 0, 1, 1, 0xFF}),
    [](const auto& info) { return std::string(info.param.name); });

// With no file the defaults hold: identity all 0xFF and sensitivity 7. A four-byte file replaces
// only those four bytes. Twenty bytes set all eight identity bytes, and bytes 8 to 11 give the
// little-endian sensitivity 0x0B0A0908. The 16 bytes written back repeat the first 12 and end in
// four zeros.
TEST(WiimoteCamsFile, ReplacesAsManyBytesAsTheFileHas) {
  WiimoteCams c = camsFromFile(nullptr, -1);
  EXPECT_EQ(c.sensitivity, 7);
  for (uint8_t b : c.identity) EXPECT_EQ(b, 0xFF);
  const uint8_t four[4] = {1, 2, 3, 4};
  c = camsFromFile(four, 4);
  EXPECT_EQ(c.identity[3], 4);
  EXPECT_EQ(c.identity[4], 0xFF);
  EXPECT_EQ(c.sensitivity, 7);
  uint8_t twenty[20];
  for (int i = 0; i < 20; ++i) twenty[i] = static_cast<uint8_t>(i);
  c = camsFromFile(twenty, 20);
  EXPECT_EQ(c.identity[7], 7);
  EXPECT_EQ(c.sensitivity, 0x0B0A0908);
  uint8_t out[16];
  camsToFile(c, out);
  EXPECT_EQ(std::memcmp(out, twenty, 12), 0);
  EXPECT_EQ(out[12] | out[13] | out[14] | out[15], 0);
}

// Writes reach the disk only at flushPendingSaves. The first save after a failed load writes 16
// bytes. An unchanged second save writes nothing, even though the file was removed. After a
// successful load the next save writes even without a change.
TEST(WiimoteCamsFile, SavedOnlyWhenChangedAndAlwaysAfterALoad) {
  const fs::path dir = testsupport::makeTempDir("zax-wiicams-");
  ASSERT_FALSE(dir.empty());
  settings::setModuleFolder(dir.string().c_str());
  resetWiimoteCams();
  const fs::path file = dir / "WiiMoteCams.dat";
  EXPECT_FALSE(loadWiimoteCamsFile());
  ASSERT_TRUE(saveWiimoteCamsIfChanged());
  settings::flushPendingSaves();
  ASSERT_EQ(fs::file_size(file), 16u);
  fs::remove(file);
  ASSERT_TRUE(saveWiimoteCamsIfChanged());
  settings::flushPendingSaves();
  EXPECT_FALSE(fs::exists(file)) << "unchanged: not written again";
  WiimoteCams c = wiimoteCams();
  c.identity[0] = 0x42;
  c.sensitivity = 9;
  setWiimoteCams(c);
  ASSERT_TRUE(saveWiimoteCamsIfChanged());
  settings::flushPendingSaves();
  resetWiimoteCams();
  EXPECT_TRUE(loadWiimoteCamsFile());
  EXPECT_EQ(wiimoteCams().identity[0], 0x42);
  EXPECT_EQ(wiimoteCams().sensitivity, 9);
  fs::remove(file);
  ASSERT_TRUE(saveWiimoteCamsIfChanged());  // first save after a load
  settings::flushPendingSaves();
  EXPECT_TRUE(fs::exists(file));
  resetWiimoteCams();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The stored sensitivity is clamped into the menu's presets 0 to 7, so the raw file value
// 0x0B0A0908 still gives 7.
TEST(WiimoteCamsFile, MenuPresetStaysWithinTheEightPresets) {
  const struct {
    int32_t stored, preset;
  } kCases[] = {{-5, 0}, {0, 0}, {3, 3}, {7, 7}, {0x0B0A0908, 7}};
  for (const auto& c : kCases) {
    WiimoteCams cams = wiimoteCams();
    cams.sensitivity = c.stored;
    setWiimoteCams(cams);
    EXPECT_EQ(sensitivityPreset(), c.preset) << c.stored;
  }
  resetWiimoteCams();
}
}  // namespace

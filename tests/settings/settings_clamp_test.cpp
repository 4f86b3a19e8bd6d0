// Values read from settings files brought into their ranges: numbers that are not finite take
// their defaults, absurd magnitudes and integers out of range are pulled to the nearest bound,
// and values already in range are left exactly as they are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "settings/settings_clamp.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"

using namespace settings;

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// SetUp gives the host view the arcade camera (10, 600, 700), so fresh profiles and the defaults
// that replace non-finite camera values start there; TearDown puts back an empty HostView so later
// tests do not inherit it.
class Clamp : public ::testing::Test {
 protected:
  void SetUp() override {
    HostView host;
    host.arcadeCamera[0] = 10;
    host.arcadeCamera[1] = 600;
    host.arcadeCamera[2] = 700;
    setHostView(host);
  }
  void TearDown() override { setHostView(HostView{}); }
  // Builds a profile the way clampProfile's defaults are built, from the host's arcade camera and
  // arcade mode, so a field clamped back to its default matches what fresh() holds.
  ProfileRecord fresh() const { return newDefaultProfile(hostView().arcadeCamera, hostView().arcadeMode); }
};

TEST_F(Clamp, ValuesInRangeAreKeptByteForByte) {
  // Every integer pair of the profile set off its default (a pair read as a double would turn
  // trackerId -1 into a number that is not finite and be replaced).
  ProfileRecord p = fresh();
  // 4 + 0x3FFF is the top of cameraMode's range: the cases below pull 5 + 0x3FFF down to it and -1
  // up to 0.
  p.cameraMode = 4 + 0x3FFF;
  // Plus or minus 1e7 is the magnitude bound for doubles: finite values beyond it, like 1e300, are
  // pulled to 1e7; values exactly at it stay.
  p.camPos[0] = -1e7;
  p.tableRotation = 1e7;
  p.lightSystem = 3;
  // -1 is trackerId's lowest value; -2 and 0x8000 both become -1, while 0x7FFF is kept.
  p.trackerId = -1;
  p.backboxMode = 6;
  p.localNrState = 2;
  p.lockLightPosition = 0;
  p.kickState = 2;
  p.trailsState = 0;
  p.activeMarker = kActiveMarker;
  p.version = kCurrentVersion;
  p.upgradeMarker = 7;
  p.specularUpgradeFlag = -3;
  const ProfileRecord before = p;
  clampProfile(p);
  // memcmp checks every byte, pad fields included, so any in-range value that changes, or a pad
  // that gets touched, makes the test fail.
  EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);

  // The global block's values are also set at their range edges: stereoMode 4, trailsColors 15,
  // predict3JitterDepth 200, tvSize -1e7.
  GlobalBlock g = defaultGlobalBlock();
  g.stereoMode = 4;
  g.trailsColors = 15;
  g.predict3JitterDepth = 200;
  g.tvSize = -1e7;
  g.anaMatContrast[2][2] = -1e6f;
  const GlobalBlock gBefore = g;
  clampGlobal(g);
  EXPECT_EQ(std::memcmp(&g, &gBefore, sizeof g), 0);
}

TEST_F(Clamp, ProfileNumbersOutOfRange) {
  ProfileRecord p = fresh();
  p.camPos[0] = kNan;
  p.camPos[1] = kInf;
  p.camPos[2] = 1e300;
  p.lightPos[0] = -1e300;
  p.ppSaturation = -kInf;
  // Pad fields filled with 0x55 must come out as zero.
  p.pad4 = p.pad148 = p.pad460 = 0x55;
  clampProfile(p);
  // Not finite: the default of a new profile, whose camera is the host's arcade camera.
  EXPECT_EQ(p.camPos[0], 10);
  EXPECT_EQ(p.camPos[1], 600);
  // 1e300 is finite, so it is pulled to the bound 1e7 and does not take the default.
  EXPECT_EQ(p.camPos[2], 1e7);
  EXPECT_EQ(p.lightPos[0], -1e7);
  // Negative infinity is not finite, so ppSaturation takes the new profile's default of 1.
  EXPECT_EQ(p.ppSaturation, 1);
  EXPECT_EQ(p.pad4 | p.pad148 | p.pad460, 0);

  // The pointer to a member lets one loop store each bad value into its own fresh profile, so one
  // field's clamp cannot hide another field's.
  struct Case {
    const char* field;
    int32_t ProfileRecord::*member;
    int32_t stored, expected;
  } cases[] = {
      {"cameraMode", &ProfileRecord::cameraMode, -1, 0},
      {"cameraMode", &ProfileRecord::cameraMode, 5 + 0x3FFF, 4 + 0x3FFF},
      {"trackerId", &ProfileRecord::trackerId, -2, -1},
      {"trackerId", &ProfileRecord::trackerId, 0x8000, -1},
      {"trackerId", &ProfileRecord::trackerId, 0x7FFF, 0x7FFF},
      {"lightSystem", &ProfileRecord::lightSystem, 9, 3},
      {"backboxMode", &ProfileRecord::backboxMode, -5, 0},
      {"localNrState", &ProfileRecord::localNrState, 3, 2},
      {"lockLightPosition", &ProfileRecord::lockLightPosition, 2, 1},
      {"kickState", &ProfileRecord::kickState, INT32_MIN, 0},
      {"trailsState", &ProfileRecord::trailsState, INT32_MAX, 2},
  };
  for (const Case& c : cases) {
    ProfileRecord q = fresh();
    q.*c.member = c.stored;
    clampProfile(q);
    EXPECT_EQ(q.*c.member, c.expected) << c.field << " " << c.stored;
  }
}

TEST_F(Clamp, GlobalNumbersOutOfRange) {
  const GlobalBlock d = defaultGlobalBlock();
  GlobalBlock g = d;
  g.eyeSeparationCm = kNan;
  g.framesInAdvance = kInf;
  // 1e9 is finite but too large, so it is pulled to 1e7.
  g.maxHeadSpeed = 1e9;
  g.anaMatSaturation[1][2] = std::numeric_limits<float>::quiet_NaN();
  // This float matrix entry at 2e6f goes back to its default and not to a bound, while -1e6f in
  // anaMatContrast above is kept.
  g.anaMatBrightness[0][0] = 2e6f;
  g.anaMatGamma = -std::numeric_limits<float>::infinity();
  // As with the profile, clampGlobal must zero the pad fields.
  g.pad12 = g.pad708 = 0x55;
  clampGlobal(g);
  EXPECT_EQ(g.eyeSeparationCm, d.eyeSeparationCm);
  EXPECT_EQ(g.framesInAdvance, d.framesInAdvance);
  EXPECT_EQ(g.maxHeadSpeed, 1e7);
  EXPECT_EQ(g.anaMatSaturation[1][2], d.anaMatSaturation[1][2]);
  EXPECT_EQ(g.anaMatBrightness[0][0], d.anaMatBrightness[0][0]);
  EXPECT_EQ(g.anaMatGamma, d.anaMatGamma);
  EXPECT_EQ(g.pad12 | g.pad708, 0);

  struct Case {
    const char* field;
    int32_t GlobalBlock::*member;
    int32_t stored, expected;
  } cases[] = {
      {"units", &GlobalBlock::units, 2, 1},
      {"stereoMode", &GlobalBlock::stereoMode, 5, 4},
      {"stereoMode", &GlobalBlock::stereoMode, -1, 0},
      {"anaglyphMode", &GlobalBlock::anaglyphMode, 6, 5},
      {"eye", &GlobalBlock::eye, 3, 2},
      {"trailsColors", &GlobalBlock::trailsColors, 16, 15},
      {"filterType", &GlobalBlock::filterType, 6, 5},
      {"predict3JitterDepth", &GlobalBlock::predict3JitterDepth, 0, 1},
      {"predict3JitterDepth", &GlobalBlock::predict3JitterDepth, 201, 200},
      {"avgSpeedSteps", &GlobalBlock::avgSpeedSteps, 3, 2},
      {"setFramerateManual", &GlobalBlock::setFramerateManual, -1, 0},
  };
  // Each case starts again from the defaults, so only the one stored field is out of range.
  for (const Case& c : cases) {
    GlobalBlock h = d;
    h.*c.member = c.stored;
    clampGlobal(h);
    EXPECT_EQ(h.*c.member, c.expected) << c.field << " " << c.stored;
  }
}

}  // namespace

// The upgrade of settings files written by earlier versions, seen through the settings store's
// loading: each step of the chain, the profiles a file does not hold, and the New Renderer
// defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "settings/settings_store.h"
#include "settings_files_fixture.h"

using namespace settings;
using namespace settingstest;
namespace fs = std::filesystem;

namespace {

TEST_F(SettingsFiles, VersionSixTableDividesTranslationsByScalesAndIsWrittenBackCurrent) {
  Bytes b = block();
  putProfile(b, 0, 0, 0);
  putI(b, 144, 6);
  putD(b, 88, 2.0);
  putD(b, 96, 4.0);
  putD(b, 112, 10.0);
  putD(b, 120, 20.0);
  putD(b, 128, 7.0);
  write("cfg/Table.cfg", b);

  ASSERT_TRUE(loadTableSettings());
  const ProfileRecord& p = tableBlock().profile(0);
  EXPECT_DOUBLE_EQ(p.tableTranslate[0], 5.0);
  EXPECT_DOUBLE_EQ(p.tableTranslate[1], 5.0);
  EXPECT_DOUBLE_EQ(p.tableTranslate[2], 7.0);

  Bytes saved = read("cfg/Table.cfg");
  ASSERT_EQ(saved.size(), kBlockBytes);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(getI(saved, s * 1024 + 144), 20) << "slot " << s;
  EXPECT_DOUBLE_EQ(getD(saved, 112), 5.0);
  EXPECT_DOUBLE_EQ(getD(saved, 120), 5.0);
}

double twoScreens() { return 2.0; }

TEST_F(SettingsFiles, VersionZeroProfileRunsTheWholeUpgradeChain) {
  Bytes b = block();
  putI(b, 0, 3);
  putD(b, 8, 12.0);
  putI(b, 72, 1);  // makes the upgraded specular 0.75
  putD(b, 88, 1.5);
  putD(b, 96, 1.5);
  putD(b, 104, 1.5);
  putD(b, 112, 6.0);
  putD(b, 136, 3.1415927410125732 * 90);
  putI(b, 264, 0);
  putI(b, 268, 7);
  putI(b, 272, 4);
  putD(b, 312, 9.0);   // ambient, reset by the upgrade
  putD(b, 328, 3.0);   // main linear attenuation
  putI(b, 144, 0);
  write("cfg/Table.cfg", b);
  Bytes d = block();
  for (int s = 0; s < 3; ++s) putProfile(d, s, 0, s);
  write("default.cfg", d);  // a file was read: the old-scale step applies
  storeEntries().screenScaleRatio = twoScreens;
  globalBlock().newRendererState = 2;

  ASSERT_TRUE(loadTableSettings());
  const ProfileRecord& p = tableBlock().profile(0);
  EXPECT_EQ(p.version, 20);
  EXPECT_DOUBLE_EQ(p.lightSize, 1.0);
  EXPECT_DOUBLE_EQ(p.lightSpecular, 0.75);
  EXPECT_DOUBLE_EQ(p.lightDiffuse, 1.0);
  EXPECT_DOUBLE_EQ(p.swayY[1], 2.0);
  EXPECT_EQ(p.upgradeMarker, 1);
  EXPECT_NEAR(p.tableRotation, 90.0, 1e-9);
  EXPECT_DOUBLE_EQ(p.tableScale[0], 3.0);  // 1.5 x s1/s2
  EXPECT_DOUBLE_EQ(p.tableTranslate[0], 2.0);  // 6 / 3
  EXPECT_EQ(p.trackerId, -1);
  EXPECT_EQ(p.backboxMode, 0);
  EXPECT_DOUBLE_EQ(p.lightAmbient, 0.125);
  EXPECT_DOUBLE_EQ(p.mainLightAtten[1], 0.0);
  EXPECT_EQ(p.lockLightPosition, 1);  // the host is not in arcade mode
  EXPECT_EQ(p.lightSystem, 3);        // New Renderer state 2 with the local state on
  EXPECT_EQ(globalBlock().newRendererState, 1);
  // The single old profile becomes all three, the first one active.
  EXPECT_EQ(p.activeMarker, kActiveMarker);
  for (int s = 1; s < 3; ++s) {
    ProfileRecord q = tableBlock().profile(s);
    q.activeMarker = kActiveMarker;
    EXPECT_EQ(std::memcmp(&q, &p, sizeof q), 0) << "slot " << s;
  }
}

// A file holding one profile: the empty slots take slot 0, so no profile opens with a zero scale
// or a zero camera.
TEST_F(SettingsFiles, FileWithOnlySlotZeroFillsTheOtherProfiles) {
  struct Case {
    const char* file;
    size_t length;
    int32_t version;
  } cases[] = {
      {"cfg/Table.cfg", kBlockBytes, 15}, {"cfg/Table.cfg", kBlockBytes, 20},
      {"default.cfg", kBlockBytes, 20},   {"default.cfg", 1024, 20},
      {"default.cfg", 464, 12},
  };
  for (const Case& c : cases) {
    flushPendingSaves();  // the previous case's upgrade saves
    fs::remove_all(path("cfg"));
    fs::remove(path("default.cfg"));
    Bytes b(c.length, 0);
    putProfile(b, 0, 33.0, 0);
    putI(b, 0, 2);
    for (int i = 0; i < 3; ++i) putD(b, 88 + 8 * i, 1.5);
    putI(b, 144, c.version);
    write(c.file, b);
    forgetLoadedTable();
    ASSERT_TRUE(loadTableSettings());
    for (int s = 1; s < 3; ++s) {
      const ProfileRecord& q = tableBlock().profile(s);
      EXPECT_EQ(q.cameraMode, 2) << c.file << " " << c.length << " v" << c.version << " slot " << s;
      EXPECT_DOUBLE_EQ(q.camPos[0], 33.0) << c.file << " v" << c.version << " slot " << s;
      EXPECT_DOUBLE_EQ(q.tableScale[1], 1.5) << c.file << " v" << c.version << " slot " << s;
    }
  }
}

TEST_F(SettingsFiles, UpgradedSpecularFollowsTheOldFlag) {
  Bytes b = block();
  putI(b, 72, 0);
  write("cfg/Table.cfg", b);
  ASSERT_TRUE(loadTableSettings());
  EXPECT_DOUBLE_EQ(tableBlock().profile(0).lightSpecular, 0.0);
}

TEST_F(SettingsFiles, ZeroNewRendererValuesGetTheirDefaults) {
  Bytes b = block();
  putProfile(b, 0, 0, 0xFFFF);
  for (size_t off = 384; off <= 448; off += 8) putD(b, off, 0.0);
  putProfile(b, 1, 0, 1);
  putD(b, 1024 + 440, 0.5);  // one value set: left alone
  write("cfg/Table.cfg", b);
  ASSERT_TRUE(loadTableSettings());
  const ProfileRecord& p = tableBlock().profile(0);
  const double want[9] = {2.2, 1.0, 1.0, 1.0, 0.2, 0, 1, 1, 1};
  const double* got = &p.srcGamma;
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(got[i], want[i]) << i;
  EXPECT_DOUBLE_EQ(tableBlock().profile(1).srcGamma, 2.2);
  EXPECT_DOUBLE_EQ(tableBlock().profile(1).ppGamma, 0.5);
  EXPECT_DOUBLE_EQ(tableBlock().profile(1).ppContrast, 0.0);
}

}  // namespace

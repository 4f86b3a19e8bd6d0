// Settings files: loading with the upgrade of old files, the profile switch of every frame, the
// automatic saves and the copy/reset actions. Fixture files are written byte by byte at the
// documented offsets, so the record layout is checked independently of the structs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform_file_system.h"
#include "platform/platform_data_files.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace settings;

namespace {

using testsupport::makeTempDir;

using Bytes = std::vector<uint8_t>;

void putD(Bytes& b, size_t off, double v) { std::memcpy(&b[off], &v, 8); }
void putI(Bytes& b, size_t off, int32_t v) { std::memcpy(&b[off], &v, 4); }
double getD(const Bytes& b, size_t off) {
  double v;
  std::memcpy(&v, &b[off], 8);
  return v;
}
int32_t getI(const Bytes& b, size_t off) {
  int32_t v;
  std::memcpy(&v, &b[off], 4);
  return v;
}

// A current-version profile with the usual values, at slot s of a 3072-byte block.
void putProfile(Bytes& b, int s, double camX, int32_t marker) {
  size_t o = s * 1024;
  putI(b, o + 0, 1);
  putD(b, o + 8, camX);
  putD(b, o + 16, 500);
  putD(b, o + 24, 650);
  for (int i = 0; i < 3; ++i) putD(b, o + 88 + 8 * i, 1.0);
  putI(b, o + 144, 20);
  putD(b, o + 152, 1.0);
  putI(b, o + 264, 2);
  putI(b, o + 268, -1);
  putD(b, o + 384, 2.2);
  putD(b, o + 392, 1.0);
  putI(b, o + 456, marker);
}

class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeTempDir("zax-settings-");
    ASSERT_FALSE(dir_.empty());
    resetStore();
    setModuleFolder(dir_.c_str());
    setTableName("Table");
    globalBlock().basicMenu = 0;
  }
  void TearDown() override {
    resetStore();  // writes what waits: nothing may write into the folder while it is removed
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& rel) const { return dir_ + "/" + rel; }
  // A fixture file; saves that still wait are written first, so none lands on it afterwards.
  void write(const std::string& rel, const Bytes& b) {
    flushPendingSaves();
    fs::create_directories(fs::path(path(rel)).parent_path());
    std::ofstream(path(rel), std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                     static_cast<std::streamsize>(b.size()));
  }
  // What is on disk once the saves handed to the writer are written.
  Bytes read(const std::string& rel) const {
    flushPendingSaves();
    std::ifstream in(path(rel), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& rel) const {
    flushPendingSaves();
    return fs::exists(path(rel));
  }

  std::string dir_;
};

Bytes block() { return Bytes(kBlockBytes, 0); }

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

TEST_F(SettingsFiles, ActiveProfileFollowsTheMarkerOrTheBasicMenu) {
  struct Case {
    int markedSlot;
    int basic;
    int expected;
  } cases[] = {{1, 0, 1}, {2, 0, 2}, {-1, 0, 0}, {1, 1, 2}};
  for (const Case& c : cases) {
    Bytes b = block();
    for (int s = 0; s < 3; ++s) putProfile(b, s, 100.0 + s, s == c.markedSlot ? 0xFFFF : s);
    write("cfg/Table.cfg", b);
    forgetLoadedTable();
    globalBlock().basicMenu = c.basic;
    ASSERT_TRUE(loadTableSettings());
    EXPECT_DOUBLE_EQ(liveProfile().camPos[0], 100.0 + c.expected) << "marked " << c.markedSlot;
    EXPECT_EQ(liveProfile().activeMarker, c.expected);
  }
}

TEST_F(SettingsFiles, WithoutFilesTheFirstFrameCreatesBothFilesFromTheHostCamera) {
  HostView host;
  host.arcadeCamera[0] = 10;
  host.arcadeCamera[1] = 600;
  host.arcadeCamera[2] = 700;
  setHostView(host);
  fs::create_directories(path("cfg"));
  ASSERT_TRUE(loadTableSettings());
  syncProfile();

  for (const char* name : {"default.cfg", "cfg/Table.cfg"}) {
    Bytes f = read(name);
    ASSERT_EQ(f.size(), kBlockBytes) << name;
    for (int s = 0; s < 3; ++s) {
      size_t o = s * 1024;
      EXPECT_DOUBLE_EQ(getD(f, o + 8), 10) << name << " slot " << s;
      EXPECT_DOUBLE_EQ(getD(f, o + 16), 600);
      EXPECT_DOUBLE_EQ(getD(f, o + 24), 700);
      EXPECT_EQ(getI(f, o + 144), 20);
      // Identical profiles apart from the active marker and the local New Renderer state,
      // which every frame derives from the light system.
      EXPECT_EQ(std::memcmp(&f[o], &f[0], 368), 0) << name << " slot " << s;
      EXPECT_EQ(std::memcmp(&f[o + 372], &f[372], 456 - 372), 0) << name << " slot " << s;
      for (size_t i = 464; i < 1024; ++i) ASSERT_EQ(f[o + i], 0);
    }
  }
}

TEST_F(SettingsFiles, TableFileFallsBackToTheModuleFolder) {
  Bytes b = block();
  putProfile(b, 0, 321, 0xFFFF);
  write("Table.cfg", b);  // no cfg sub-folder
  globalBlock().forceArcadeMode = 1;
  ASSERT_TRUE(loadTableSettings());
  EXPECT_DOUBLE_EQ(liveProfile().camPos[0], 321);
  liveProfile().camPos[0] = 322;
  syncProfile();
  EXPECT_DOUBLE_EQ(getD(read("Table.cfg"), 8), 322);
  EXPECT_FALSE(exists("cfg"));
}

TEST_F(SettingsFiles, ForceArcadeModeSwitchesProfilesAndBringsTheOtherBackUnchanged) {
  Bytes b = block();
  for (int s = 0; s < 3; ++s) putProfile(b, s, 100.0 + s, s == 1 ? 0xFFFF : s);
  write("cfg/Table.cfg", b);
  ASSERT_TRUE(loadTableSettings());
  syncProfile();
  ASSERT_DOUBLE_EQ(liveProfile().camPos[0], 101);
  liveProfile().camPos[1] = 555;  // an edit in profile 1
  syncProfile();
  ProfileRecord edited = liveProfile();

  globalBlock().forceArcadeMode = 1;
  syncProfile();
  EXPECT_DOUBLE_EQ(liveProfile().camPos[0], 100);
  Bytes onDisk = read("cfg/Table.cfg");
  EXPECT_DOUBLE_EQ(getD(onDisk, 1024 + 16), 555);  // profile 1 stored
  EXPECT_EQ(getI(onDisk, 0 + 456), 0xFFFF);        // profile 0 active

  globalBlock().forceArcadeMode = 0;
  syncProfile();
  edited.activeMarker = liveProfile().activeMarker;
  EXPECT_EQ(std::memcmp(&edited, &liveProfile(), sizeof edited), 0);
}

TEST_F(SettingsFiles, CopyToBasicMenuSharesTheArcadeProfileUntilTheNextLoad) {
  HostView host;
  host.arcadeMode = true;
  setHostView(host);
  Bytes b = block();
  for (int s = 0; s < 3; ++s) putProfile(b, s, 100.0 + s, s == 0 ? 0xFFFF : s);
  write("cfg/Table.cfg", b);
  ASSERT_TRUE(loadTableSettings());
  syncProfile();

  ASSERT_TRUE(actionCopySettings());
  EXPECT_EQ(globalBlock().basicMenu, 1);
  EXPECT_DOUBLE_EQ(liveProfile().camPos[0], 100);
  liveProfile().camPos[0] = 42;  // a change in the basic menu
  syncProfile();
  syncProfile();  // stays on the shared profile: no switch back and forth
  EXPECT_DOUBLE_EQ(tableBlock().profile(0).camPos[0], 42);
  Bytes onDisk = read("cfg/Table.cfg");
  EXPECT_DOUBLE_EQ(getD(onDisk, 8), 42);
  EXPECT_DOUBLE_EQ(getD(onDisk, 2048 + 8), 42);

  forgetLoadedTable();
  ASSERT_TRUE(loadTableSettings());
  liveProfile().camPos[0] = 43;
  syncProfile();
  EXPECT_DOUBLE_EQ(tableBlock().profile(2).camPos[0], 43);
  EXPECT_DOUBLE_EQ(tableBlock().profile(0).camPos[0], 42);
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

TEST_F(SettingsFiles, ShortLongAndDamagedFilesLoadSafely) {
  // Short: the first profile only up to the camera; the rest stays the default.
  Bytes shortFile(32, 0);
  putI(shortFile, 0, 2);
  putD(shortFile, 8, 77);
  putD(shortFile, 16, NAN);
  putD(shortFile, 24, 1e300);
  write("cfg/Table.cfg", shortFile);
  ASSERT_TRUE(loadTableSettings());
  const ProfileRecord& p = tableBlock().profile(0);
  EXPECT_EQ(p.cameraMode, 2);
  EXPECT_DOUBLE_EQ(p.camPos[0], 77);
  EXPECT_DOUBLE_EQ(p.camPos[1], 500);  // not a number: the default
  EXPECT_LE(p.camPos[2], 1e7);
  EXPECT_DOUBLE_EQ(p.lightDiffuse, 1.0);
  EXPECT_DOUBLE_EQ(p.tableScale[2], 1.0);

  // Long, with values out of range: read up to the block size, clamped.
  Bytes longFile(5000, 0xFF);
  for (int s = 0; s < 3; ++s) putProfile(longFile, s, 5, s);
  for (int s = 0; s < 3; ++s) std::memset(&longFile[s * 1024 + 464], 0xAB, 560);
  putI(longFile, 264, 9);
  putI(longFile, 0, -4);
  putD(longFile, 88, 0.0);  // zero scale with an old version: no division by zero
  putI(longFile, 144, 6);
  setTableName("Long");
  write("cfg/Long.cfg", longFile);
  ASSERT_TRUE(loadTableSettings());
  const ProfileRecord& q = tableBlock().profile(0);
  EXPECT_EQ(q.lightSystem, 3);
  EXPECT_EQ(q.cameraMode, 0);
  EXPECT_TRUE(std::isfinite(q.tableTranslate[0]));
  Bytes saved = read("cfg/Long.cfg");
  ASSERT_EQ(saved.size(), kBlockBytes);
  for (int s = 0; s < 3; ++s)
    for (size_t i = 464; i < 1024; ++i) ASSERT_EQ(saved[s * 1024 + i], 0) << s << ":" << i;
}

TEST_F(SettingsFiles, GlobalBlockLoadsMarksAndSavesOnlyWhenChanged) {
  Bytes g(728, 0);
  std::memcpy(g.data(), &globalBlock(), 728);
  putD(g, 0, 55.0);   // TV size
  putI(g, 224, 0);    // New Renderer state 0 becomes 1
  putI(g, 512, 0);
  write("Reality.dat", g);
  ASSERT_TRUE(loadGlobalSettings());
  EXPECT_DOUBLE_EQ(globalBlock().tvSize, 55.0);
  EXPECT_EQ(globalBlock().fileRead, 1);
  EXPECT_EQ(globalBlock().newRendererState, 1);

  ASSERT_TRUE(saveChangedFiles());
  Bytes first = read("Reality.dat");
  ASSERT_EQ(first.size(), 728u);
  EXPECT_EQ(std::memcmp(first.data(), &globalBlock(), 728), 0);
  fs::remove(path("Reality.dat"));
  ASSERT_TRUE(saveChangedFiles());  // unchanged: not written again
  EXPECT_FALSE(exists("Reality.dat"));
  globalBlock().tvSize = 60;
  settingsSaved = true;  // a table save in the same frame does not hold the global file back
  ASSERT_TRUE(saveChangedFiles());
  EXPECT_DOUBLE_EQ(getD(read("Reality.dat"), 0), 60);
}

// The predictor writes its frame rate into the global block every frame; keys while the menu is
// hidden run the save check. The figure alone must not rewrite Reality.dat at every key, and it
// goes into the file whenever something else is saved.
TEST_F(SettingsFiles, FrameRateFigureAloneDoesNotRewriteTheGlobalFile) {
  ASSERT_TRUE(saveChangedFiles());
  ASSERT_TRUE(exists("Reality.dat"));
  fs::remove(path("Reality.dat"));
  for (int frame = 0; frame < 5; ++frame) {
    globalBlock().predict3CurrentFrameRate = 60 + frame;
    ASSERT_TRUE(saveChangedFiles());
  }
  EXPECT_FALSE(exists("Reality.dat"));

  globalBlock().tvSize = 50;
  ASSERT_TRUE(saveChangedFiles());
  const Bytes g = read("Reality.dat");
  ASSERT_EQ(g.size(), 728u);
  EXPECT_DOUBLE_EQ(getD(g, 0), 50);
  EXPECT_DOUBLE_EQ(getD(g, 712), 64);
}

TEST_F(SettingsFiles, ResetsBringBackDefaultAndSessionProfilesAndSaveThem) {
  Bytes d = block();
  for (int s = 0; s < 3; ++s) putProfile(d, s, 1.0, s == 0 ? 0xFFFF : s);
  write("default.cfg", d);
  Bytes t = block();
  for (int s = 0; s < 3; ++s) putProfile(t, s, 2.0, s == 0 ? 0xFFFF : s);
  write("cfg/Table.cfg", t);
  globalBlock().forceArcadeMode = 1;
  ASSERT_TRUE(loadTableSettings());
  syncProfile();
  liveProfile().camPos[0] = 3.0;
  syncProfile();

  actionResetSession();
  EXPECT_DOUBLE_EQ(liveProfile().camPos[0], 2.0);
  syncProfile();
  EXPECT_DOUBLE_EQ(getD(read("cfg/Table.cfg"), 8), 2.0);

  actionResetToDefault();
  EXPECT_DOUBLE_EQ(liveProfile().camPos[0], 1.0);
  syncProfile();
  EXPECT_DOUBLE_EQ(getD(read("cfg/Table.cfg"), 8), 1.0);

  liveProfile().camPos[0] = 9.0;
  syncProfile();
  ASSERT_TRUE(actionSaveAsDefault());
  EXPECT_DOUBLE_EQ(getD(read("default.cfg"), 8), 9.0);
}

const char* g_xmlPath = nullptr;
const char* xmlPath() { return g_xmlPath; }
std::string g_resource;
bool resource(const void** data, size_t* size) {
  *data = g_resource.data();
  *size = g_resource.size();
  return true;
}
std::vector<std::string> g_messages;
void recordMessage(int, int, float, bool, unsigned, const char* text) { g_messages.push_back(text); }

TEST_F(SettingsFiles, TableXmlSaveWritesTheResourceAndNeverOverwrites) {
  std::string xml = path("Table.xml");
  g_xmlPath = xml.c_str();
  g_resource = std::string(200, 'x');
  g_messages.clear();
  storeEntries().tableXmlPath = xmlPath;
  storeEntries().physicsXmlResource = resource;
  storeEntries().message = recordMessage;

  ASSERT_TRUE(actionSaveTableXml());
  EXPECT_EQ(read("Table.xml").size(), 200u);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "#c0f0#Table.XML saved#m0#");

  // Neither the menu row nor the key overwrites the file now beside the table.
  g_resource = std::string(300, 'y');
  EXPECT_FALSE(actionSaveTableXml());
  requestTableXmlSave();
  saveTableXmlIfRequested();
  EXPECT_EQ(read("Table.xml").size(), 200u);
  EXPECT_EQ(g_messages, (std::vector<std::string>{"#c0f0#Table.XML saved#m0#", "#cf00#Table.XML exist!#m0#",
                                                  "#cf00#Table.XML exist!#m0#"}));

  std::remove(xml.c_str());
  g_resource = std::string(100, 'z');  // too small to be the host's physics data
  EXPECT_FALSE(actionSaveTableXml());
  EXPECT_FALSE(platform::isRegularFile(xml.c_str()));
}

TEST(DataFiles, ReplacingWriteLeavesNoTemporaryAndFailsCleanly) {
  std::string dir = makeTempDir("zax-files-");
  ASSERT_FALSE(dir.empty());
  std::string file = dir + "/a.dat";
  ASSERT_TRUE(platform::writeFileReplacing(file.c_str(), "old", 3));
  ASSERT_TRUE(platform::writeFileReplacing(file.c_str(), "newer", 5));
  char buf[16] = {};
  EXPECT_EQ(platform::readFileStart(file.c_str(), buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "newer");
  EXPECT_EQ(platform::readFileStart(file.c_str(), buf, 2), 2);
  int entries = 0;
  for (auto& e : fs::directory_iterator(dir)) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
  std::string missing = dir + "/no/such/folder.dat";
  EXPECT_FALSE(platform::writeFileReplacing(missing.c_str(), "x", 1));
  EXPECT_EQ(platform::readFileStart(missing.c_str(), buf, 1), -1);
  fs::remove_all(dir);
}

#ifdef _WIN32
constexpr size_t kPathLimit = 260;
#else
constexpr size_t kPathLimit = 4096;
#endif

// The temporary file of a save sits beside the target and is never the reason a save fails: a
// target whose path or name is near the limits (260 bytes for a path on Windows, 255 for a name)
// is still written.
TEST(DataFiles, TargetsNearThePathLimitsAreSaved) {
  std::string dir = makeTempDir("zax-long-");
  ASSERT_FALSE(dir.empty());
  const std::string folder = dir + platform::kPathSeparator;
  struct Case {
    size_t pathLength;  // 0: the name length alone
    size_t nameLength;
  } cases[] = {{0, 240}, {0, 250}, {0, 255}, {252, 0}, {253, 0}, {256, 0}, {259, 0}};
  for (const Case& c : cases) {
    size_t n = c.pathLength ? c.pathLength - folder.size() : c.nameLength;
    ASSERT_LE(n, 255u);
    std::string name(n - 4, 'n');
    name += ".cfg";
    const std::string target = folder + name;
    if (target.size() >= kPathLimit) continue;  // the target itself cannot be named here
    ASSERT_TRUE(platform::writeFileReplacing(target.c_str(), "one", 3)) << target.size();
    ASSERT_TRUE(platform::writeFileReplacing(target.c_str(), "two", 3)) << target.size();
    char buf[8] = {};
    EXPECT_EQ(platform::readFileStart(target.c_str(), buf, sizeof buf), 3) << target.size();
    EXPECT_STREQ(buf, "two");
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir)) entries += e.path().filename() != name;
    EXPECT_EQ(entries, 0) << "a temporary file was left beside " << target.size();
    fs::remove(target);
  }
  fs::remove_all(dir);
}

}  // namespace

// Settings files: loading, the profile switch of every frame, the automatic saves and the
// copy/reset actions (the upgrade of old files: settings_upgrade_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform_file_system.h"
#include "platform/platform_data_files.h"
#include "settings/settings_store.h"
#include "settings_files_fixture.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace settings;
using namespace settingstest;

namespace {

using testsupport::makeTempDir;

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

// Key bindings: the key file's read and rewrite rules, press and repeat timing, the typing keys,
// key capture, and the global key functions with their messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "camera/camera_frame.h"
#include "hud/hud_keys.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "hud/hud_overlay.h"
#include "hud/hud_overlay_clock.h"
#include "platform/platform_screen_messages.h"
#include "settings/settings_store.h"
#include "tracking/tracking_manager.h"
#include "support/temp_folder.h"

using namespace hud;

namespace {

using testsupport::makeTempDir;

std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
void writeAll(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

std::set<int> g_held;
bool heldQuery(int vk) { return g_held.count(vk) != 0; }
unsigned g_now = 1000;
unsigned fakeClock() { return g_now; }

std::vector<int> g_dispatched;
void recordKey(int key) { g_dispatched.push_back(key); }

struct Msg {
  std::string text;
  int x, y;
  double size;
  bool shadow;
  int lifeMs;
};
double g_overlayNow = 5000;
// The overlay's message queue as the keys left it.
std::vector<Msg> queuedMessages() {
  std::vector<Msg> out;
  platform::QueuedMessage m;
  for (int i = 0; platform::queuedMessage(i, m); ++i)
    out.push_back({m.text, m.x, m.y, m.size, m.shadow, static_cast<int>(m.expiry - g_overlayNow)});
  return out;
}

std::vector<std::string> g_prompts;
double recordPrompt(double, double, float, bool, const char* text) {
  g_prompts.push_back(text);
  return 0;
}
int g_fronts = 0;
void countFront() { ++g_fronts; }
std::vector<int> g_sequences;
void recordSequence(int index, double) { g_sequences.push_back(index); }

class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeTempDir("zax-keys-");
    ASSERT_FALSE(dir_.empty());
    menuReset();
    settings::resetStore();
    settings::setModuleFolder(dir_.c_str());
    setKeyFileFolder(dir_.c_str());
    keysReset();
    setKeyDownQuery(heldQuery);
    keyClockMs = fakeClock;
    drawKeyPrompt = recordPrompt;
    hud::menuTreeHooks().bringPlayerWindowToFront = countFront;
    hud::menuTreeHooks().startAnimationSequence = recordSequence;
    hud::setOverlayClocks([] { return g_overlayNow; }, nullptr);
    platform::clearMessages();
    g_held.clear();
    g_now = 1000;
    g_dispatched.clear();
    g_prompts.clear();
    g_sequences.clear();
    g_fronts = 0;
  }
  void TearDown() override {
    hud::menuTreeHooks() = hud::MenuTreeHooks{};
    hud::setOverlayClocks(nullptr, nullptr);
    platform::clearMessages();
    setKeyFileFolder(nullptr);
    keysReset();
    menuReset();
    settings::resetStore();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string keyFile() const { return dir_ + "/zax.cfg"; }
  // Record the codes that reach the menu instead of running the global functions.
  void recordDispatch() { setKeyDispatchSink(recordKey); }
  void frame(unsigned stepMs = 16) {
    pollKeys();
    g_now += stepMs;
  }
  void tap(int vk) {
    g_held.insert(vk);
    frame();
    g_held.erase(vk);
    frame();
  }

  std::string dir_;
};

const char kDefaultFile[] =
    "Menu = 192\nMenu2 = \"Q\"\nLeft = 37\nRight = 39\nUp = 38\nDown = 40\nEnter = 13\n"
    "Snapshot = 44\n3DSwitch = 9999\nSaveXML = 9999\nHeadTracking = 0\nForceArcadeMode = 0\n"
    "SnapShotPath = \nSnapShotBackboxPath = \n";

TEST_F(Keys, MissingFileIsWrittenWithTheDefaults) {
  frame();
  EXPECT_EQ(readAll(keyFile()), kDefaultFile);
}

TEST_F(Keys, FileReadRules) {
  const std::string full =
      "Menu = 192\nMenu2 = \"Q\"\nLeft = 37\nRight = 39\nUp = 38\nDown = 40\nEnter = 13\n"
      "Snapshot = 44\n3DSwitch = 9999\nSaveXML = 9999\nHeadTracking = 72\nForceArcadeMode = 0\n"
      "SnapShotPath = \t C:\\shots  \r\nSnapShotBackboxPath = D:\\bb\n";
  struct Case {
    const char* name;
    std::string content;
    int binding;
    int expected;
    bool rewritten;
  } cases[] = {
      {"only Menu in quotes", "Menu = \"A\"\n", kBindMenu, 65, true},
      {"last line without newline", "Left = 37", kBindLeft, 37, true},
      {"no equals sign keeps the default", "Left 37\n", kBindLeft, 37, true},
      {"digits around junk", "Up =\t4x2\n", kBindUp, 42, true},
      {"runaway number saturates", "Down = 99999999999999999999\n", kBindDown, 2147483647, true},
      {"complete file", full, kBindHeadTracking, 72, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keysReset();
    writeAll(keyFile(), c.content);
    frame();
    EXPECT_EQ(keyCodes[c.binding], c.expected);
    const std::string after = readAll(keyFile());
    if (!c.rewritten) {
      EXPECT_EQ(after, c.content);
      EXPECT_STREQ(render::snapShotPath, "C:\\shots");
      EXPECT_STREQ(render::snapShotBackboxPath, "D:\\bb");
      continue;
    }
    // All 14 entries, one per line, with the value just read.
    int lines = 0;
    for (char ch : after) lines += ch == '\n';
    EXPECT_EQ(lines, kKeyFileEntries);
    char expectedLine[64];
    const int v = c.expected;
    if ((v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9'))
      std::snprintf(expectedLine, sizeof expectedLine, "%s = \"%c\"\n", keyFileName(c.binding), v);
    else
      std::snprintf(expectedLine, sizeof expectedLine, "%s = %d\n", keyFileName(c.binding), v);
    EXPECT_NE(after.find(expectedLine), std::string::npos) << after;
  }
}

TEST_F(Keys, LastLineWithoutNewlineIsReadAsWritten) {
  struct Case {
    const char* name;
    std::string text;
    int binding;
    int expected;
    int read;
  } cases[] = {
      {"number", "Left = 37", kBindLeft, 37, 1},
      {"quoted letter", "Enter = \"W\"", kBindEnter, 'W', 1},
      {"quote at the very end", "Up = \"", kBindUp, 38, 0},
      {"nothing after the sign", "Down =  ", kBindDown, 40, 0},
      {"whole file, binding last",
       "SnapShotPath = a\nSnapShotBackboxPath = b\nMenu = 192\nMenu2 = \"Q\"\nLeft = 37\nRight = 39\n"
       "Up = 38\nDown = 40\nEnter = 13\nSnapshot = 44\n3DSwitch = 9999\nSaveXML = 9999\n"
       "HeadTracking = 0\nForceArcadeMode = 72",
       kBindForceArcadeMode, 72, kKeyFileEntries},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyFileValues v{};
    for (int b = 0; b < kBindingCount; ++b) v.codes[b] = keyDefault(b);
    const std::vector<char> exact(c.text.begin(), c.text.end());  // no terminator to read into
    EXPECT_EQ(parseKeyFile(exact.data(), exact.size(), v), c.read);
    EXPECT_EQ(v.codes[c.binding], c.expected);
  }
}

TEST_F(Keys, FileIsReadOncePerProcess) {
  writeAll(keyFile(), "Menu = \"A\"\n");
  frame();
  writeAll(keyFile(), "Menu = \"B\"\n");
  frame();
  EXPECT_EQ(keyCodes[kBindMenu], 65);
  EXPECT_EQ(navKeys().menu, 65);
}

TEST_F(Keys, OldKeyFileIsRenamedUnlessTheNewOneExists) {
  writeAll(dir_ + "/Keyboard.cfg", "Menu2 = \"W\"\n");
  frame();
  EXPECT_EQ(keyCodes[kBindMenu2], 'W');
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/Keyboard.cfg"));

  keysReset();
  writeAll(dir_ + "/Keyboard.cfg", "Menu2 = \"E\"\n");
  frame();
  EXPECT_EQ(keyCodes[kBindMenu2], 'W');  // zax.cfg wins; both stay
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/Keyboard.cfg"));
}

TEST_F(Keys, PathsAreTrimmedAndCut) {
  KeyFileValues v{};
  const std::string longPath(300, 'p');
  const std::string text = "SnapShotPath =   " + longPath + "\nSnapShotBackboxPath=x\n";
  EXPECT_EQ(parseKeyFile(text.data(), text.size(), v), 2);
  EXPECT_EQ(std::string(v.snapShotPath), longPath.substr(0, kKeyPathMax));
  EXPECT_STREQ(v.snapShotBackboxPath, "x");
  // Only the first 4000 bytes count.
  const std::string late = std::string(4000, ' ') + "Menu = 5\n";
  v.codes[kBindMenu] = 192;
  EXPECT_EQ(parseKeyFile(late.data(), late.size(), v), 0);
  EXPECT_EQ(v.codes[kBindMenu], 192);
}

TEST_F(Keys, TypingKeysAreMapped) {
  recordDispatch();
  const int cases[][2] = {{101, 53}, {53, 53}, {110, 110}, {190, 110}, {188, 110},
                          {189, 109}, {109, 109}, {8, 8},  {46, 46},   {112, 112}};
  frame();  // reads the file
  for (const auto& c : cases) {
    g_dispatched.clear();
    g_held.insert(c[0]);
    for (int i = 0; i < 40; ++i) frame();  // held: typing keys do not repeat
    g_held.erase(c[0]);
    frame();
    EXPECT_EQ(g_dispatched, std::vector<int>{c[1]}) << "key " << c[0];
  }
}

TEST_F(Keys, HeldKeyRepeatsAfter300ThenEvery20AtMostOncePerFrame) {
  recordDispatch();
  for (unsigned step : {7u, 16u, 50u}) {
    SCOPED_TRACE(step);
    frame();
    std::vector<unsigned> times;
    g_held.insert(40);
    const unsigned start = g_now;
    while (g_now - start <= 1000) {
      const size_t before = g_dispatched.size();
      const unsigned now = g_now;
      frame(step);
      ASSERT_LE(g_dispatched.size(), before + 1);
      if (g_dispatched.size() > before) times.push_back(now - start);
    }
    g_held.erase(40);
    frame(step);
    g_dispatched.clear();
    frame(step);
    EXPECT_TRUE(g_dispatched.empty());
    ASSERT_GE(times.size(), 3u);
    EXPECT_EQ(times[0], 0u);
    EXPECT_GT(times[1], 300u);
    EXPECT_LE(times[1], 300u + step);
    for (size_t i = 2; i < times.size(); ++i) {
      EXPECT_GT(times[i] - times[i - 1], 20u);
      EXPECT_LE(times[i] - times[i - 1], 20u + step);
    }
  }
}

TEST_F(Keys, CaptureAssignsANewKeyButNotABoundOne) {
  frame();
  const std::string before = readAll(keyFile());
  selectedIndex = 2 + kBindSnapshot;  // the "Snapshot:" row
  g_held.insert(13);                  // Enter, held as the capture starts
  startKeyCapture();
  frame();
  EXPECT_TRUE(keyCaptureActive());  // a key held since the start does not end it
  g_held.erase(13);
  frame();
  EXPECT_EQ(g_prompts.back(), "#ccc0#Press Key#m0#");

  recordDispatch();
  g_held.insert(13);  // bound: ends the capture without a change, and does not act
  frame();
  frame();
  EXPECT_FALSE(keyCaptureActive());
  EXPECT_EQ(keyCodes[kBindSnapshot], 44);
  EXPECT_TRUE(g_dispatched.empty());
  EXPECT_EQ(readAll(keyFile()), before);
  g_held.erase(13);
  frame();

  startKeyCapture();
  g_held.insert('K');
  frame();
  EXPECT_FALSE(keyCaptureActive());
  EXPECT_EQ(keyCodes[kBindSnapshot], 75);
  EXPECT_NE(readAll(keyFile()).find("Snapshot = \"K\"\n"), std::string::npos);
  frame();
  EXPECT_TRUE(g_dispatched.empty());  // the captured key does not act while still held

  resetKeys();
  EXPECT_EQ(keyCodes[kBindSnapshot], 44);
  EXPECT_EQ(readAll(keyFile()), kDefaultFile);
}

TEST_F(Keys, CapturedNavigationKeyDrivesTheMenu) {
  frame();
  selectedIndex = 2 + kBindDown;
  startKeyCapture();
  g_held.insert('J');
  frame();
  EXPECT_EQ(keyCodes[kBindDown], 'J');
  EXPECT_EQ(navKeys().down, 'J');
}

TEST_F(Keys, HeadTrackingCyclesTheHoldModeWithItsMessages) {
  tracking::setHoldMode(0);
  keyCodes[kBindHeadTracking] = 'H';
  frame();
  const std::vector<std::vector<std::string>> expected = {
      {"#ca22#Head Tracking is ON#m0#", "#caaa#Last captured position#m0#"},
      {"#ca22#Head Tracking is Off#m0#", "#caaa#Static Cam position#m0#"},
      {"#c2a2#Head Tracking is ON#m0#"},
  };
  const int modes[] = {2, 1, 0};
  for (int i = 0; i < 3; ++i) {
    tap('H');  // the earlier messages are cleared first
    EXPECT_EQ(tracking::holdMode(), modes[i]);
    const std::vector<Msg> g_messages = queuedMessages();
    ASSERT_EQ(g_messages.size(), expected[i].size());
    for (size_t m = 0; m < g_messages.size(); ++m) {
      EXPECT_EQ(g_messages[m].text, expected[i][m]);
      EXPECT_EQ(g_messages[m].x, 540);
      EXPECT_EQ(g_messages[m].y, m == 0 ? 300 : 250);
      EXPECT_EQ(g_messages[m].size, 3.0);
      EXPECT_TRUE(g_messages[m].shadow);
      EXPECT_EQ(g_messages[m].lifeMs, 2000);
    }
  }
}

TEST_F(Keys, GlobalFunctions) {
  frame();
  menuVisible = false;
  // Menu and Menu2 toggle the menu and bring the player window forward.
  tap(192);
  EXPECT_TRUE(menuVisible);
  tap('Q');
  EXPECT_FALSE(menuVisible);
  EXPECT_EQ(g_fronts, 2);

  // Snapshot request; F2 starts sequence 1.
  tap(44);
  EXPECT_TRUE(render::snapshotRequested);
  tap(113);
  EXPECT_EQ(g_sequences, std::vector<int>{1});

  // The stereo switch toggles and says the new state.
  camera::frameCamera().stereo3DActive = 1;
  keyCodes[kBind3DSwitch] = 'S';
  tap('S');
  EXPECT_EQ(camera::frameCamera().stereo3DActive, 0);
  ASSERT_EQ(queuedMessages().size(), 1u);
  EXPECT_EQ(queuedMessages()[0].text, "#caaa#Stereo 3D is OFF#m0#");
  EXPECT_EQ(queuedMessages()[0].lifeMs, 1000);
  tap('S');
  EXPECT_EQ(camera::frameCamera().stereo3DActive, 1);
  ASSERT_EQ(queuedMessages().size(), 1u);
  EXPECT_EQ(queuedMessages()[0].text, "#caaa#Stereo 3D is ON#m0#");

  // One code bound to two functions runs both.
  keyCodes[kBindSnapshot] = 192;
  render::snapshotRequested = false;
  globalKeys(192);
  EXPECT_TRUE(render::snapshotRequested);
  EXPECT_TRUE(menuVisible);
  keyCodes[kBindSnapshot] = 44;

  // "Force Arcade Mode": the camera's toggle, then its message in place of the earlier ones.
  keyCodes[kBindForceArcadeMode] = 'F';
  camera::frameCamera().hostViewSign = 1;  // the host draws with its own camera
  settings::globalBlock().forceArcadeMode = 0;
  tap('F');
  ASSERT_EQ(queuedMessages().size(), 1u);
  EXPECT_EQ(queuedMessages()[0].text, "#c2a2#Force Arcade Mode: ON#m0#");
  EXPECT_EQ(queuedMessages()[0].y, 300);
  camera::frameCamera().hostViewSign = -1;  // the host's arcade camera: forcing cannot work
  tap('F');
  ASSERT_EQ(queuedMessages().size(), 2u);
  EXPECT_EQ(queuedMessages()[0].text, "#cccc#Forced Arcade Mode don't work#m0#");
  EXPECT_EQ(queuedMessages()[0].y, 380);
  EXPECT_EQ(queuedMessages()[1].text, "#cccc#in FP: Arcade Mode#m0#");
  EXPECT_EQ(settings::globalBlock().forceArcadeMode, 1);

  // Unbound codes (0, 9999) never act.
  render::snapshotRequested = false;
  globalKeys(0);
  globalKeys(9999);
  EXPECT_EQ(camera::frameCamera().stereo3DActive, 1);
  EXPECT_TRUE(menuVisible);
}

}  // namespace

/*
 * Gives the key tests one fixture that swaps the key module's held-key query, clock, prompt drawer
 * and front-window hook for recorders in this header. It points the settings and the key file at a
 * fresh temporary folder, and resets the menu, the sequencer and the message queue around each
 * test. Tests press keys by filling g_held and calling frame or tap. Each frame polls once and
 * then moves the fake clock on. Queued messages are read back with their lifetimes measured from
 * g_overlayNow.
 */
#pragma once
// The keys' tests share this: a held-key query, a clock, the menu's codes and the queued messages
// recorded, and a fixture with its own key file folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hud/hud_key_file.h"
#include "hud/hud_keys.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "hud/hud_overlay_clock.h"
#include "platform/platform_screen_messages.h"
#include "table/table_sequence.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"

namespace keys_test {

using namespace hud;
using testsupport::makeTempDir;

using testsupport::makeTempDir;

// A missing file gives an empty string.
inline std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
// Binary, so the text's newlines reach the file unchanged.
inline void writeAll(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// The keys the test holds now; heldQuery reports a key as down only if it is in this set.
inline std::set<int> g_held;
inline bool heldQuery(int vk) { return g_held.count(vk) != 0; }
// Moves only when frame() runs.
inline unsigned g_now = 1000;
inline unsigned fakeClock() { return g_now; }

inline std::vector<int> g_dispatched;
inline void recordKey(int key) { g_dispatched.push_back(key); }

struct Msg {
  std::string text;
  int x, y;
  double size;
  bool shadow;
  int lifeMs;
};
inline double g_overlayNow = 5000;
// The overlay's message queue as the keys left it.
inline std::vector<Msg> queuedMessages() {
  std::vector<Msg> out;
  platform::QueuedMessage m;
  // Stops at the first index that queuedMessage rejects.
  for (int i = 0; platform::queuedMessage(i, m); ++i)
    out.push_back({m.text, m.x, m.y, m.size, m.shadow, static_cast<int>(m.expiry - g_overlayNow)});
  return out;
}

inline std::vector<std::string> g_prompts;
inline double recordPrompt(double, double, float, bool, const char* text) {
  g_prompts.push_back(text);
  return 0;
}
inline int g_fronts = 0;
inline void countFront() { ++g_fronts; }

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
    hud::menuTreeEntries().bringPlayerWindowToFront = countFront;
    // Each sequence one key long, so that F1..F3 start them.
    table::resetSequencer();
    for (table::AnimSequence& s : table::animSequences()) s.keys.assign(1, table::AnimKey{{0, 0, 0, 1, 1, 1, 0, 0, 0, 1000}});
    // The overlay clock reads g_overlayNow, so message expiries are measured against it.
    hud::setOverlayClocks([] { return g_overlayNow; }, nullptr);
    platform::clearMessages();
    g_held.clear();
    g_now = 1000;
    g_dispatched.clear();
    g_prompts.clear();
    g_fronts = 0;
  }
  void TearDown() override {
    hud::menuTreeEntries() = hud::MenuTreeEntries{};
    hud::setOverlayClocks(nullptr, nullptr);
    platform::clearMessages();
    setKeyFileFolder(nullptr);
    keysReset();
    table::resetSequencer();
    menuReset();
    settings::resetStore();
    std::error_code ec;
    // With an error_code, a folder that cannot be removed does not throw.
    std::filesystem::remove_all(dir_, ec);
  }
  std::string keyFile() const { return dir_ + "/zax.cfg"; }
  // Record the codes that reach the menu instead of running the global functions.
  void recordDispatch() { setKeyDispatchSink(recordKey); }
  // Polls first, then advances, so consecutive polls are stepMs apart, 16 ms by default.
  void frame(unsigned stepMs = 16) {
    pollKeys();
    g_now += stepMs;
  }
  // The key is held for one poll and released on the next, so a tap costs 32 ms of the fake clock.
  void tap(int vk) {
    g_held.insert(vk);
    frame();
    g_held.erase(vk);
    frame();
  }

  std::string dir_;
};

inline const char kDefaultFile[] =
    "Menu = 192\nMenu2 = \"Q\"\nLeft = 37\nRight = 39\nUp = 38\nDown = 40\nEnter = 13\n"
    "Snapshot = 44\n3DSwitch = 9999\nSaveXML = 9999\nHeadTracking = 0\nForceArcadeMode = 0\n"
    "SnapShotPath = \nSnapShotBackboxPath = \n";

}  // namespace keys_test

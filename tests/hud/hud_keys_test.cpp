// Key polling: press and repeat timing, the typing keys, key capture, and the global key functions
// with their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/camera_frame.h"
#include "hud/hud_keys.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "hud/hud_overlay.h"
#include "hud/hud_overlay_clock.h"
#include "settings/settings_store.h"
#include "tracking/tracking_hold_mode.h"
#include "render/render_snapshot_request.h"
#include "tracking/tracking_manager.h"
#include "keys_fixture.h"

using namespace hud;
using namespace keys_test;

namespace {

TEST_F(Keys, TypingKeysAreMapped) {
  recordDispatch();
  menuVisible = true;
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
  menuVisible = false;
}

// With the menu hidden only F1..F3 type (they start the animation sequences); a key held while
// the menu opens does not type, one pressed afterwards does.
TEST_F(Keys, WithTheMenuHiddenOnlyTheSequenceKeysType) {
  recordDispatch();
  menuVisible = false;
  frame();
  for (int key : {53, 101, 112, 114}) {
    g_dispatched.clear();
    g_held.insert(key);
    frame();
    g_held.erase(key);
    frame();
    EXPECT_EQ(g_dispatched, key >= 112 ? std::vector<int>{key} : std::vector<int>{}) << "key " << key;
  }
  g_dispatched.clear();
  g_held.insert(53);
  frame();
  menuVisible = true;
  frame();
  frame();
  g_held.erase(53);
  frame();
  EXPECT_TRUE(g_dispatched.empty()) << "a key held while the menu opened typed";
  g_held.insert(53);
  frame();
  EXPECT_EQ(g_dispatched, std::vector<int>{53});
  menuVisible = false;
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
  EXPECT_EQ(table::activeSequence(), 1);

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

// Key polling, key capture and the global key functions (the key file is hud_key_file.cpp). Everything here runs on the host's rendering thread.
#include "hud/hud_keys.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "camera/camera_frame.h"
#include "hud/hud_key_file.h"
#include "hud/hud_markup.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "hud/hud_overlay.h"
#include "platform/platform_clock.h"
#include "platform/platform_process.h"
#include "platform/platform_screen_messages.h"
#include "settings/settings_store.h"
#include "table/table_sequence.h"
#include "tracking/tracking_hold_mode.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_clock.h"

namespace hud {

namespace {

constexpr int kDefaults[kBindingCount] = {192, 81, 37, 39, 38, 40, 13, 44, 9999, 9999, 0, 0};

// Polled in this order; F1..F3 last.
constexpr int kTypingKeys[] = {189, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 48, 49, 50, 51, 52,
                               53,  54, 55, 56, 57, 46,  110, 190, 188, 8,   109, 45, 112, 113, 114};
constexpr int kTypingCount = static_cast<int>(sizeof kTypingKeys / sizeof kTypingKeys[0]);
static_assert(kTypingCount == 31);

constexpr int kKeyCodeMax = 255;
constexpr int kSelectedRowOffset = 2;  // "Redefine keys": title, back, then the twelve rows

struct PollState {
  bool bindingDown[kBindingCount] = {};
  uint32_t repeatAt[kBindingCount] = {};
  bool typingDown[kTypingCount] = {};
  bool typingRead = false;  // the menu's typing keys were read last frame
  bool capture = false;
  bool captureSnapshot[kKeyCodeMax + 1] = {};
  double frameTrackingMs = 0.0;
};
PollState g_poll;

unsigned platformClockMs() { return platform::timerMs(); }

bool codeDown(int code) { return code >= 1 && code <= kKeyCodeMax && keyDown(code); }

// Codes 0 and 9999 (and anything outside the key range) never match a key.
bool bound(int binding, int code) {
  const int b = keyCodes[binding];
  return b == code && b >= 1 && b <= kKeyCodeMax;
}

int typingMap(int code) {
  if (code >= 96 && code <= 105) return code - 96 + 48;
  if (code == 190 || code == 188) return 110;
  if (code == 189) return 109;
  return code;
}

// Repeat time reached: now is past it (wrap-safe on the 32-bit millisecond clock).
bool after(uint32_t now, uint32_t when) { return static_cast<int32_t>(now - when) > 0; }

}  // namespace

void syncNavKeys() {
  NavKeys& n = navKeys();
  n.menu = keyCodes[kBindMenu];
  n.menu2 = keyCodes[kBindMenu2];
  n.left = keyCodes[kBindLeft];
  n.right = keyCodes[kBindRight];
  n.up = keyCodes[kBindUp];
  n.down = keyCodes[kBindDown];
  n.enter = keyCodes[kBindEnter];
}

namespace {

void message(const char* text, int x, int y, int lifeMs) {
  platform::hudMessage(x, y, 3.0f, true, static_cast<unsigned>(lifeMs), "%s", text);
}

void (*g_dispatchSink)(int code) = nullptr;
void dispatch(int code) {
  if (g_dispatchSink) {
    g_dispatchSink(code);
  } else {
    menuDispatchKey(code);
  }
}

void endCapture(int code, uint32_t now) {
  g_poll.capture = false;
  bool taken = false;
  for (int b = 0; b < kBindingCount; ++b) {
    if (!bound(b, code)) continue;
    taken = true;
    g_poll.bindingDown[b] = true;
    g_poll.repeatAt[b] = now + kRepeatDelayMs;
  }
  // A typing key that ends the capture must not type as well.
  for (int t = 0; t < kTypingCount; ++t)
    if (kTypingKeys[t] == code) g_poll.typingDown[t] = true;
  if (taken) return;
  const int row = selectedIndex - kSelectedRowOffset;
  if (row < 0 || row >= kBindingCount) return;
  keyCodes[row] = code;
  g_poll.bindingDown[row] = true;
  g_poll.repeatAt[row] = now + kRepeatDelayMs;
  syncNavKeys();
  saveKeyFile();
}

}  // namespace

int keyCodes[kBindingCount] = {192, 81, 37, 39, 38, 40, 13, 44, 9999, 9999, 0, 0};
unsigned (*keyClockMs)() = platformClockMs;
double (*drawKeyPrompt)(double x, double y, float size, bool shadow, const char* text) = hudDrawMarkup;

int keyDefault(int binding) {
  return binding >= 0 && binding < kBindingCount ? kDefaults[binding] : kKeyNone;
}
void startKeyCapture() {
  for (int c = 1; c <= kKeyCodeMax; ++c) g_poll.captureSnapshot[c] = codeDown(c);
  g_poll.capture = true;
}
bool keyCaptureActive() { return g_poll.capture; }

void resetKeys() {
  std::memcpy(keyCodes, kDefaults, sizeof keyCodes);
  syncNavKeys();
  saveKeyFile();
}

void pollKeys() {
  const uint32_t now = keyClockMs ? keyClockMs() : platform::timerMs();
  g_poll.frameTrackingMs = tracking::trackingNowMs();
  if (g_poll.capture) {
    if (drawKeyPrompt) drawKeyPrompt(740, 250, 5.0f, true, "#ccc0#Press Key#m0#");
    for (int c = 1; c <= kKeyCodeMax; ++c) {
      const bool down = codeDown(c);
      if (down && !g_poll.captureSnapshot[c]) {
        endCapture(c, now);
        return;
      }
      g_poll.captureSnapshot[c] = down;
    }
    return;
  }
  loadKeyFile();
  for (int b = 0; b < kBindingCount; ++b) {
    const int code = keyCodes[b];
    const bool down = codeDown(code);
    if (down && !g_poll.bindingDown[b]) {
      g_poll.repeatAt[b] = now + kRepeatDelayMs;
      g_poll.bindingDown[b] = true;
      dispatch(code);
    } else if (down && after(now, g_poll.repeatAt[b])) {
      g_poll.repeatAt[b] = now + kRepeatPeriodMs;
      dispatch(code);
    }
    g_poll.bindingDown[b] = down;
  }
  // The typing keys type into the menu's rows: with the menu hidden only F1..F3 (the animation
  // sequences) act, and the others are not read (every read is a call into the system, and the
  // frame has no time to spare). The menu's first frame takes their state without typing, so a
  // key held while the menu opens does not type.
  const bool menuTyping = menuVisible;
  for (int t = 0; t < kTypingCount; ++t) {
    const bool sequenceKey = kTypingKeys[t] >= 112;
    if (!menuTyping && !sequenceKey) continue;
    const bool down = codeDown(kTypingKeys[t]);
    const bool pressed = down && !g_poll.typingDown[t] && (sequenceKey || g_poll.typingRead);
    g_poll.typingDown[t] = down;
    if (pressed) dispatch(typingMap(kTypingKeys[t]));
  }
  g_poll.typingRead = menuTyping;
}

void globalKeys(int c) {
  if (bound(kBindSnapshot, c)) render::snapshotRequested = true;
  if (c >= 112 && c <= 114) table::startSequence(c - 112, g_poll.frameTrackingMs);
  if (bound(kBindSaveXML, c)) settings::requestTableXmlSave();  // saved at the next swap
  if (bound(kBind3DSwitch, c)) {
    const bool on = camera::stereoActive();
    platform::clearMessages();
    message(on ? "#caaa#Stereo 3D is OFF#m0#" : "#caaa#Stereo 3D is ON#m0#", 540, 300, 1000);
    camera::setStereoActive(!on);
  }
  if (bound(kBindHeadTracking, c)) {
    const int mode = tracking::cycleHoldMode();
    platform::clearMessages();
    const char* texts[2] = {nullptr, nullptr};
    const int n = tracking::holdModeMessages(mode, texts);
    if (n > 0) message(texts[0], 540, 300, 2000);
    if (n > 1) message(texts[1], 540, 250, 2000);
  }
  if (bound(kBindForceArcadeMode, c)) {
    const camera::ForceArcadeToggle outcome = camera::ToggleForceArcadeMode();
    platform::clearMessages();
    if (outcome == camera::ForceArcadeToggle::HostInArcadeMode) {
      message("#cccc#Forced Arcade Mode don't work#m0#", 540, 380, 2000);
      message("#cccc#in FP: Arcade Mode#m0#", 540, 320, 2000);
    } else {
      message(outcome == camera::ForceArcadeToggle::On ? "#c2a2#Force Arcade Mode: ON#m0#"
                                                       : "#ca22#Force Arcade Mode: OFF#m0#",
              540, 300, 2000);
    }
  }
  if (bound(kBindMenu, c) || bound(kBindMenu2, c)) {
    menuVisible = !menuVisible;
    const MenuTreeEntries& entries = menuTreeEntries();
    if (entries.bringPlayerWindowToFront) entries.bringPlayerWindowToFront();
  }
}

void setKeyDispatchSink(void (*sink)(int code)) { g_dispatchSink = sink; }

void keysReset() {
  std::memcpy(keyCodes, kDefaults, sizeof keyCodes);
  render::snapShotPath[0] = render::snapShotBackboxPath[0] = '\0';
  g_poll = PollState{};
  forgetKeyFileRead();
  render::snapshotRequested = false;
  g_dispatchSink = nullptr;
  syncNavKeys();
}


}  // namespace hud

// Key bindings and the global key functions. Everything here runs on the host's rendering thread.
#include "hud/hud_keys.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "camera/camera_frame.h"
#include "hud/hud_markup.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "hud/hud_overlay.h"
#include "platform/platform_clock.h"
#include "platform/platform_files.h"
#include "platform/platform_process.h"
#include "platform/platform_screen_messages.h"
#include "settings/settings_store.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_clock.h"

namespace hud {

namespace {

constexpr int kDefaults[kBindingCount] = {192, 81, 37, 39, 38, 40, 13, 44, 9999, 9999, 0, 0};
constexpr const char* kNames[kBindingCount] = {"Menu",     "Menu2",   "Left",         "Right",
                                               "Up",       "Down",    "Enter",        "Snapshot",
                                               "3DSwitch", "SaveXML", "HeadTracking", "ForceArcadeMode"};
constexpr const char* kPathNames[2] = {"SnapShotPath", "SnapShotBackboxPath"};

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
  bool capture = false;
  bool captureSnapshot[kKeyCodeMax + 1] = {};
  bool fileRead = false;
  double frameTrackingMs = 0.0;
  std::string folderOverride;
  bool hasFolderOverride = false;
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

std::string folder() {
  return g_poll.hasFolderOverride ? g_poll.folderOverride : platform::moduleFolder();
}
std::string filePath(const char* name, const char* ext) {
  return folder() + platform::kPathSeparator + name + "." + ext;
}

// Earlier name of the key file: taken over when the new one does not exist yet.
void renameOldKeyFile() {
  const std::string oldPath = filePath("Keyboard", "cfg");
  const std::string newPath = filePath("zax", "cfg");
  if (!platform::isRegularFile(oldPath.c_str())) return;
  if (platform::isRegularFile(newPath.c_str())) return;  // both stay
  platform::renameFile(oldPath.c_str(), newPath.c_str());
}

// First occurrence of needle in [text, text + n); -1 when none.
long findText(const char* text, size_t n, size_t from, const char* needle) {
  const size_t len = std::strlen(needle);
  if (len == 0 || len > n) return -1;
  for (size_t i = from; i + len <= n; ++i)
    if (std::memcmp(text + i, needle, len) == 0) return static_cast<long>(i);
  return -1;
}
long findChar(const char* text, size_t n, size_t from, char c) {
  for (size_t i = from; i < n; ++i)
    if (text[i] == c) return static_cast<long>(i);
  return -1;
}

bool readBinding(const char* text, size_t n, const char* name, int& code) {
  const long at = findText(text, n, 0, name);
  if (at < 0) return false;
  const long eq = findChar(text, n, static_cast<size_t>(at) + std::strlen(name), '=');
  if (eq < 0) return false;
  // The value ends at the line's end; a last line without a newline ends with the text.
  long nl = findChar(text, n, static_cast<size_t>(eq) + 1, '\n');
  if (nl < 0) nl = static_cast<long>(n);
  int64_t value = 0;
  bool found = false;
  for (long i = eq + 1; i < nl; ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t') continue;
    if (c >= '0' && c <= '9') {
      // Saturate: a long run of digits gives a code that matches no key instead of overflowing.
      value = value * 10 + (c - '0');
      if (value > INT32_MAX) value = INT32_MAX;
      found = true;
    } else if (c == '"') {
      if (static_cast<size_t>(i) + 1 >= n) break;  // a quote that ends the text quotes nothing
      value = static_cast<unsigned char>(text[i + 1]);
      found = true;
      break;
    }
  }
  if (found) code = static_cast<int>(value);
  return found;
}

bool readPath(const char* text, size_t n, const char* name, char* out) {
  const long at = findText(text, n, 0, name);
  if (at < 0) return false;
  const long eq = findChar(text, n, static_cast<size_t>(at) + std::strlen(name), '=');
  if (eq < 0) return false;
  size_t b = static_cast<size_t>(eq) + 1, e = b;
  while (e < n && text[e] != '\r' && text[e] != '\n') ++e;
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  if (e == b) return false;
  size_t len = e - b;
  if (len > kKeyPathMax) len = kKeyPathMax;
  std::memcpy(out, text + b, len);
  out[len] = '\0';
  return true;
}

KeyFileValues currentValues() {
  KeyFileValues v{};
  std::memcpy(v.codes, keyCodes, sizeof v.codes);
  std::memcpy(v.snapShotPath, render::snapShotPath, sizeof v.snapShotPath);
  std::memcpy(v.snapShotBackboxPath, render::snapShotBackboxPath, sizeof v.snapShotBackboxPath);
  return v;
}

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
const char* keyFileName(int binding) {
  return binding >= 0 && binding < kBindingCount ? kNames[binding] : "";
}

int parseKeyFile(const char* text, size_t size, KeyFileValues& values) {
  if (!text) return 0;
  const size_t n = size < kKeyFileReadMax ? size : kKeyFileReadMax;
  int read = 0;
  for (int b = 0; b < kBindingCount; ++b)
    if (readBinding(text, n, kNames[b], values.codes[b])) ++read;
  if (readPath(text, n, kPathNames[0], values.snapShotPath)) ++read;
  if (readPath(text, n, kPathNames[1], values.snapShotBackboxPath)) ++read;
  return read;
}

size_t formatKeyFile(const KeyFileValues& v, char* out, size_t size) {
  if (!out || size == 0) return 0;
  size_t len = 0;
  out[0] = '\0';
  auto put = [&](const char* name, const char* value) {
    if (len >= size - 1) return;
    const int r = std::snprintf(out + len, size - len, "%s = %s\n", name, value);
    if (r < 0) return;
    len += static_cast<size_t>(r) < size - len ? static_cast<size_t>(r) : size - len - 1;
  };
  for (int b = 0; b < kBindingCount; ++b) {
    char value[16];
    const int c = v.codes[b];
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      std::snprintf(value, sizeof value, "\"%c\"", c);
    else
      std::snprintf(value, sizeof value, "%d", c);
    put(kNames[b], value);
  }
  char path[kKeyPathMax + 1];
  std::memcpy(path, v.snapShotPath, kKeyPathMax);
  path[kKeyPathMax] = '\0';
  put(kPathNames[0], path);
  std::memcpy(path, v.snapShotBackboxPath, kKeyPathMax);
  path[kKeyPathMax] = '\0';
  put(kPathNames[1], path);
  return len;
}

void saveKeyFile() {
  if (folder().empty()) return;  // no folder known: nowhere to write
  renameOldKeyFile();
  char text[kBindingCount * 48 + 2 * (kKeyPathMax + 48)];
  const size_t len = formatKeyFile(currentValues(), text, sizeof text);
  platform::writeFileReplacing(filePath("zax", "cfg").c_str(), text, len);  // failure: skipped
}

void loadKeyFile() {
  if (g_poll.fileRead) return;
  g_poll.fileRead = true;
  if (folder().empty()) return;
  renameOldKeyFile();
  static char buf[kKeyFileReadMax];
  const long got = platform::readFileStart(filePath("zax", "cfg").c_str(), buf, sizeof buf);
  int read = 0;
  if (got >= 0) {
    KeyFileValues v = currentValues();
    read = parseKeyFile(buf, static_cast<size_t>(got), v);
    std::memcpy(keyCodes, v.codes, sizeof keyCodes);
    std::memcpy(render::snapShotPath, v.snapShotPath, sizeof render::snapShotPath);
    std::memcpy(render::snapShotBackboxPath, v.snapShotBackboxPath, sizeof render::snapShotBackboxPath);
    syncNavKeys();
  }
  if (got < 0 || read < kKeyFileEntries) saveKeyFile();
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
  for (int t = 0; t < kTypingCount; ++t) {
    const bool down = codeDown(kTypingKeys[t]);
    const bool pressed = down && !g_poll.typingDown[t];
    g_poll.typingDown[t] = down;
    if (pressed) dispatch(typingMap(kTypingKeys[t]));
  }
}

void globalKeys(int c) {
  if (bound(kBindSnapshot, c)) render::snapshotRequested = true;
  const MenuTreeHooks& hooks = menuTreeHooks();
  if (c >= 112 && c <= 114 && hooks.startAnimationSequence)
    hooks.startAnimationSequence(c - 112, g_poll.frameTrackingMs);
  if (bound(kBindSaveXML, c)) settings::requestTableXmlSave();  // saved at the next swap
  if (bound(kBind3DSwitch, c)) {
    uint8_t& on = camera::frameCamera().stereo3DActive;
    platform::clearMessages();
    message(on ? "#caaa#Stereo 3D is OFF#m0#" : "#caaa#Stereo 3D is ON#m0#", 540, 300, 1000);
    on = on ? 0 : 1;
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
    if (hooks.bringPlayerWindowToFront) hooks.bringPlayerWindowToFront();
  }
}

void setKeyDispatchSink(void (*sink)(int code)) { g_dispatchSink = sink; }

void setKeyFileFolder(const char* f) {
  g_poll.hasFolderOverride = f != nullptr;
  g_poll.folderOverride = f ? f : "";
}

void keysReset() {
  std::memcpy(keyCodes, kDefaults, sizeof keyCodes);
  render::snapShotPath[0] = render::snapShotBackboxPath[0] = '\0';
  const std::string keepFolder = g_poll.folderOverride;
  const bool keepOverride = g_poll.hasFolderOverride;
  g_poll = PollState{};
  g_poll.folderOverride = keepFolder;
  g_poll.hasFolderOverride = keepOverride;
  render::snapshotRequested = false;
  g_dispatchSink = nullptr;
  syncNavKeys();
}


}  // namespace hud

#pragma once
// Key bindings: the twelve bindable keys, the key file "zax.cfg" beside the module, the per-frame
// key poll with press and repeat, the typing keys, key capture for the "Redefine keys" rows, and the
// global key functions that run before the menu sees a key.
#include <cstddef>

#include "render/render_snapshot_request.h"

namespace hud {

// The bindings, in the order of the key file and of the "Redefine keys" rows.
enum KeyBinding : int {
  kBindMenu = 0,
  kBindMenu2,
  kBindLeft,
  kBindRight,
  kBindUp,
  kBindDown,
  kBindEnter,
  kBindSnapshot,
  kBind3DSwitch,
  kBindSaveXML,
  kBindHeadTracking,
  kBindForceArcadeMode,
  kBindingCount
};

inline constexpr int kKeyNone = 0;         // never matches a key
inline constexpr int kKeyNoneAlt = 9999;   // never matches a key either
inline constexpr size_t kKeyPathMax = render::kSnapshotPathMax;  // characters of a snapshot path
inline constexpr int kRepeatDelayMs = 300;
inline constexpr int kRepeatPeriodMs = 20;

// The bound virtual-key codes; a "Redefine keys" row points at keyCodes[i]. The menu's navigation
// keys follow them (navKeys() is updated whenever a binding changes).
extern int keyCodes[kBindingCount];
int keyDefault(int binding);
const char* keyFileName(int binding);  // name of the entry in the key file ("Menu", ...)

// The key file also carries the two snapshot folders (render::snapShotPath, snapShotBackboxPath).

// Once per main-window frame, after the overlay frame has begun.
void pollKeys();
// Reads the key file once per process (later calls do nothing); rewrites it when it is missing or
// lacks an entry.
void loadKeyFile();
// Writes the key file from the current values (crash-safe; a failure is skipped silently).
void saveKeyFile();
// The capture function of the "Redefine keys" rows: the next newly pressed key becomes the binding
// of the selected row.
void startKeyCapture();
inline void captureKey() { startKeyCapture(); }
bool keyCaptureActive();
// Restores the default bindings and writes the key file ("reset to DEFAULT" of "Redefine keys").
void resetKeys();

// Global key functions, in order, for one dispatched code (installed as hud::menuGlobalKeys).
void globalKeys(int key);

// --- parsing, reusable without files (the fuzzer and the tests drive it) ---
struct KeyFileValues {
  int codes[kBindingCount];
  char snapShotPath[kKeyPathMax + 1];
  char snapShotBackboxPath[kKeyPathMax + 1];
};
inline constexpr size_t kKeyFileReadMax = 4000;  // bytes of the file that are read
inline constexpr int kKeyFileEntries = kBindingCount + 2;
// Reads entries from text (at most kKeyFileReadMax bytes are looked at) into values; entries that
// are missing keep their value. Returns the number of entries read (all read: kKeyFileEntries).
int parseKeyFile(const char* text, size_t size, KeyFileValues& values);
// Formats the whole file; returns the length written (cut to fit, always terminated).
size_t formatKeyFile(const KeyFileValues& values, char* out, size_t size);

// --- seams ---
// Draws the capture prompt (the overlay's markup text by default).
extern double (*drawKeyPrompt)(double x, double y, float size, bool shadow, const char* text);
// The current multimedia time in milliseconds (platform clock by default).
extern unsigned (*keyClockMs)();
// Codes the polling dispatches go to sink instead of the menu (tests); null: the menu.
void setKeyDispatchSink(void (*sink)(int code));
// Folder of the key file; the module's folder by default (tests point it elsewhere).
void setKeyFileFolder(const char* folder);
// Start state for tests: defaults, no capture, the file not yet read.
void keysReset();

}  // namespace hud

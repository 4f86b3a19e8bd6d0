#pragma once
// Key bindings: the twelve bindable keys (kept in the key file, hud_key_file.h), the per-frame
// key poll with press and repeat, the typing keys, key capture for the "Redefine keys" rows, and the
// global key functions that run before the menu sees a key.
#include <cstddef>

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
inline constexpr int kRepeatDelayMs = 300;
inline constexpr int kRepeatPeriodMs = 20;

// The bound virtual-key codes; a "Redefine keys" row points at keyCodes[i]. The menu's navigation
// keys follow them (navKeys() is updated whenever a binding changes).
extern int keyCodes[kBindingCount];
int keyDefault(int binding);
// The menu's navigation keys take the bindings again (after a binding changed).
void syncNavKeys();

// Once per main-window frame, after the overlay frame has begun.
void pollKeys();
// The capture function of the "Redefine keys" rows: the next newly pressed key becomes the binding
// of the selected row.
void startKeyCapture();
inline void captureKey() { startKeyCapture(); }
bool keyCaptureActive();
// Restores the default bindings and writes the key file ("reset to DEFAULT" of "Redefine keys").
void resetKeys();

// Global key functions, in order, for one dispatched code (installed as hud::menuGlobalKeys).
void globalKeys(int key);

// --- seams ---
// Draws the capture prompt (the overlay's markup text by default).
extern double (*drawKeyPrompt)(double x, double y, float size, bool shadow, const char* text);
// The current multimedia time in milliseconds (platform clock by default).
extern unsigned (*keyClockMs)();
// Codes the polling dispatches go to sink instead of the menu (tests); null: the menu.
void setKeyDispatchSink(void (*sink)(int code));
// Start state for tests: defaults, no capture, the file not yet read.
void keysReset();

}  // namespace hud

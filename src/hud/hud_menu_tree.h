#pragma once
// The menu tree: every item list of the configuration menu, built once, with the settings each row
// edits, the visibility checks (some of which reconcile a proxy value with the settings it stands
// for), the actions and the change notifications. registerMenuTree puts the camera-mode root lists
// and the home lists into the menu's navigation state.
#include <cstddef>
#include <vector>

#include "hud/hud_menu_items.h"

namespace hud {

// Values the menu edits that no settings record stores. Proxies start "not set" (below -2.9).
struct MenuTreeState {
  // Basic menu proxies and the value each had at the previous reconciliation.
  double brightness = -4, brightnessPrev = -4;
  double dayNight = -4, dayNightPrev = -4;
  double reflections = -4, reflectionsPrev = -4;
  double reflectionsRatio = 0.75;  // r of the brightness proxy
  int lightMode = -4, lightModePrev = -4;
  int bloom = -4, bloomPrev = -4;
  int ssao = 0, ssaoPrev = -4;
  double aspect = -3, aspectPrev = -3;
  int menuType = -1;
  int lightPreset = -4, lightPresetPrev = -4;

  // Tracked cam position shown read-only (refreshed when drawn).
  double trackedCam[3] = {0, 0, 0};
  // Physical camera position in inches, kept in step with the profile's camera position.
  double physicalCam[3] = {0, 0, 0};
  // Wiimote IR sensitivity index (0-7), sent to both cameras when it changes.
  int wiiSensitivity = 3, wiiSensitivitySent = 3;
  // Calibration board LED positions p2, p3, p4 (x, y), camera-space units.
  double boardLeds[6] = {0, 0, 0, 0, 0, 0};
  // Filter tester switches (mirrored into the tester's settings).
  int showDots = 0, fakeCam = 0;
  // Read-only rows: copies refreshed each time the row is drawn.
  int glslProgramChangesShown = 0;
  double measuredFrameRateShown = 0;
  // "Plugins" switch selection.
  int pluginSelection = 0;
};
MenuTreeState& menuTreeState();
// Proxies back to "not set" (the copy actions and the one-time start do this).
void resetBasicMenuProxies();

// Entry points of the menu and keys into what is above them or differs in the Windows build. Each
// stays null until the module's assembly fills it; a null entry point makes the row's action do
// nothing. Calls into the layers below (tracking, render, table) are plain calls.
struct MenuTreeEntries {
  // Wiimote layer: apply the camera settings and write the camera file.
  void (*writeCameraFile)() = nullptr;
  // The host: its player window to the foreground (pressing ALT around it).
  void (*bringPlayerWindowToFront)() = nullptr;
  // Plug-in loader: slot in rootLists of the tracker plug-in with this identifier, -1 when none.
  int (*pluginSlotForTrackerId)(int trackerId) = nullptr;
};
MenuTreeEntries& menuTreeEntries();

// Variables a plug-in (menu id 16385) registered through its menu rows; null until captured.
struct PluginEffectVars {
  int* bloomEnabled = nullptr;
  double* bloomGamma = nullptr;
  double* bloomBlurScale = nullptr;
  double* bloomBlurStrength = nullptr;
  double* bloomBlurAmount = nullptr;
  int* aoMode = nullptr;
  int* aoType = nullptr;
};
PluginEffectVars& pluginEffectVars();

// The lists, by name (inline lists included), for the plug-in exports and the tests.
struct NamedList {
  const char* name;
  MenuList list;
};
struct MenuTree {
  MenuList roots[5] = {};  // OFF, Future Pinball, Static Cam, WiiMote Cam, ZovevUvu
  MenuList nonArcade = nullptr, basic = nullptr;
  MenuList lights = nullptr, postPre = nullptr, postBasic = nullptr, backbox = nullptr;
  MenuList tableLighting1 = nullptr, tableLighting2 = nullptr;
  MenuList config = nullptr, options = nullptr, reality = nullptr, stereo = nullptr;
  MenuList snapshot = nullptr, playerTracking = nullptr, filterTester = nullptr;
  MenuList redefineKeys = nullptr, plugins = nullptr, addons = nullptr;
  MenuList configKick = nullptr, configTrails = nullptr, animSequencer = nullptr;
  MenuList dev = nullptr, about = nullptr;
  MenuList calibrationBoard = nullptr, calibration = nullptr, threePoints = nullptr;
  MenuList newRendererQuestion = nullptr;
  // The material editor's "!texture =" row: the renderer gives it its material names.
  CMenuSwitchMenu* materialSelector = nullptr;
  // The "Plugins" switch: plug-ins add values and inline lists to it.
  CMenuSwitchSubmenu* pluginSwitch = nullptr;
  std::vector<NamedList> all;  // every list built, named
};
// Builds the tree on the first call; later calls return the same lists.
MenuTree& buildMenuTree();
// Deletes the tree, every row and list of it, and empties the navigation that pointed into it
// (the module's unload; the next buildMenuTree builds it anew).
void releaseMenuTree();
// Builds the tree when needed, adds the five camera-mode root lists when the menu has none and
// sets the home lists. Returns false when the root lists could not be added.
bool registerMenuTree();

// The material editor's "!texture =" row takes the renderer's new values (render::MaterialEntries).
void showMaterialSelector(const char* const* values, int count);

// The animation sequences of a table, with bad lines in the debug log and the player told: those
// of its script (the table reader's script consumer) and of its .seq file (when a table opens).
void loadTableSequences(const char* scriptText, size_t length);
void loadTableSequenceFile();

// Values of the "Plugins" switch (plug-ins append up to this many).
inline constexpr int kMaxPluginMenus = 32;
// Adds a plug-in's list as a value of the "Plugins" switch (the first replaces "No Plugins");
// returns its index, -1 when full.
int addPluginMenu(const char* name, MenuList list);
// Back to the single value "No Plugins" (the plug-in loader empties the plug-in menus first).
void clearPluginMenus();

// Arcade mode is in effect: the host draws without its own camera, or ZAX forces it (the rows
// that only arcade mode uses show while it is).
bool arcadeModeInEffect();

// Visibility checks of rows that also reconcile a proxy value with the settings it stands for, or
// refresh what the row shows (the rows call them when the list is drawn; exposed for the plug-in
// menus and the tests).
bool reconcileBrightness();      // basic menu "Brightness"
bool reconcileDayNight();        // basic menu "Day/Night balance"
bool reconcileReflections();     // basic menu "Lights reflections"
bool reconcileLightMode();       // basic menu "Mode"
bool reconcileAspect();          // basic menu "Table" section (hidden outside arcade mode)
bool reconcileMenuType();        // "Menu type" (Config, Options, Addons)
bool matchLightPreset();         // Lights "Preset"
bool guardLightSystem();         // "Light System": the New Renderer only where allowed and running
bool matchBloomPreset();         // basic menu "Bloom" (a plug-in's bloom variables)
bool mirrorAmbientOcclusion();   // basic menu "SSAO" (a plug-in's ambient-occlusion variables)
bool refreshTrackedCam();        // the read-only tracked cam position (also in plug-in menus)

}  // namespace hud

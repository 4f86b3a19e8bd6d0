// Visibility hooks, proxies, actions and change notifications of the menu tree.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "camera/camera_three_point.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "hud/hud_menu_tree_internal.h"
#include "render/render_draw.h"
#include "render/render_stereo.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "tracking/tracking_filter_tester.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_wiimote_pair.h"

namespace hud {

namespace {
// Function-local, so the tree may be built during static initialisation of the module.
MenuTreeState& stateStorage() {
  // The local static is created on first use, so any caller gets a built object regardless of
  // initialisation order.
  static MenuTreeState s;
  return s;
}
MenuTreeEntries& entriesStorage() {
  static MenuTreeEntries h;
  return h;
}
PluginEffectVars& effectsStorage() {
  static PluginEffectVars e;
  return e;
}

// A NaN passes through unchanged, because both comparisons are false for it. That is why callers
// check finite first.
double clampd(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
bool finite(double v) { return std::isfinite(v); }

settings::ProfileRecord& P() { return settings::liveProfile(); }
settings::GlobalBlock& G() { return settings::globalBlock(); }

// A double proxy: derived from the settings when not set or unchanged since the last call,
// otherwise the user's value.
bool takeUserValue(double proxy, double prev) {
  // Values below -2.9 are the "not set" markers -3 and -4 from resetBasicMenuProxies. Such a
  // value, or one equal to prev, or a NaN, makes the caller derive the value from the settings
  // instead.
  return !(proxy < -2.9) && proxy != prev && finite(proxy);
}
// A negative choice means "not set", and one equal to prev means the user has not moved it.
bool takeUserChoice(int proxy, int prev) { return proxy >= 0 && proxy != prev; }

bool nrRunning() { return render::newRendererRunning(); }

// Light presets: Size, Diffuse, Specular, Ambient, main constant, linear, quadratic, table
// constant, linear, quadratic.
constexpr double kLightPresets[5][10] = {
    {1, 1, 0.75, 0.125, 1, 0, 0, 1, 0, 0},
    {1, 1, 0.5, 0.25, 1, 0, 0, 3, 0, 1},
    {1, 2, 1.5, 0.05, 1, 0, 0, 5, 0, 2},
    {1, 0.6, 0.75, 0.075, 1, 0, 0, 0.2, 0, 1},
    {1, 0.2, 1.5, 0.025, 1, 0, 0, 0.066, 0, 0.333},
};
// Column indexes 4 to 6 map to mainLightAtten[0..2] and 7 to 9 map to tableLightsAtten[0..2], so i
// must stay in 0..9.
double* lightPresetField(settings::ProfileRecord& p, int i) {
  switch (i) {
    case 0: return &p.lightSize;
    case 1: return &p.lightDiffuse;
    case 2: return &p.lightSpecular;
    case 3: return &p.lightAmbient;
    case 4: case 5: case 6: return &p.mainLightAtten[i - 4];
    default: return &p.tableLightsAtten[i - 7];
  }
}

// Bloom presets: enabled, gamma, blur scale, blur strength, blur amount.
constexpr double kBloomPresets[4][5] = {
    {0, 0, 0, 0, 0},
    {1, 5.0, 1.5, 0.35, 1.0},
    {1, 4.5, 2.7, 0.42, 1.3},
    {1, 4.0, 4.4, 0.5, 1.8},
};
constexpr int kBloomUnknown = 4;

// This acts only when lightSystem is 3. It copies the global post-process values into the profile,
// or neutral values (brightness 0, others 1) when post-processing is off.
void copyPostProcessingToNewRenderer() {
  settings::ProfileRecord& p = P();
  const settings::GlobalBlock& g = G();
  if (p.lightSystem != 3) return;
  if (g.ppEnabled) {
    p.ppBrightness = g.ppBrightness;
    p.ppContrast = g.ppContrast;
    p.ppGamma = g.ppGamma;
    p.ppSaturation = g.ppSaturation;
  } else {
    p.ppBrightness = 0;
    p.ppContrast = p.ppGamma = p.ppSaturation = 1;
  }
}

// Byte snapshots of parts of the global block, for the "save when changed" notifications.
struct GlobalRange {
  size_t from, to;  // [from, to)
  unsigned char last[128];
  bool taken = false;
  // The first call always reports a change because nothing has been taken yet. Each call refreshes
  // the snapshot, so a change is reported once.
  bool changed() {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&G());
    bool diff = !taken || std::memcmp(last, b + from, to - from) != 0;
    std::memcpy(last, b + from, to - from);
    taken = true;
    return diff;
  }
};
// These are byte offsets into the global block. The spans are 56, 48, 8 and 8 bytes, each within
// the 128-byte buffer.
GlobalRange g_stereoRange{80, 136, {}};
GlobalRange g_postRange{136, 184, {}};
GlobalRange g_snapshotRange{72, 80, {}};
GlobalRange g_backboxRange{212, 220, {}};

// The value -1 means no light system has been recorded yet, which keeps hookLightSystemGuard from
// prompting on its first run.
int g_lightSystemPrev = -1;
}  // namespace

MenuTreeState& menuTreeState() { return stateStorage(); }
MenuTreeEntries& menuTreeEntries() { return entriesStorage(); }
PluginEffectVars& pluginEffectVars() { return effectsStorage(); }

void resetBasicMenuProxies() {
  MenuTreeState& s = stateStorage();
  // The -4 and -3 markers are below the -2.9 threshold, so the next hook run derives each proxy
  // from the profile. ssaoPrev -4 makes the next AO mirror only read the plugin value.
  s.brightness = s.brightnessPrev = -4;
  s.dayNight = s.dayNightPrev = -4;
  s.reflections = s.reflectionsPrev = -4;
  s.reflectionsRatio = 0.75;
  s.lightMode = s.lightModePrev = -4;
  s.bloom = s.bloomPrev = -4;
  s.ssaoPrev = -4;
  s.aspect = s.aspectPrev = -3;
  s.menuType = -1;
  s.lightPreset = s.lightPresetPrev = -4;
}

bool arcadeModeInEffect() {
  return G().forceArcadeMode != 0 || !camera::frameCamera().hostOwnCamera;
}

bool hookBrightnessProxy() {
  MenuTreeState& s = stateStorage();
  settings::ProfileRecord& p = P();
  // For example, a lightDiffuse of 1.5 gives brightness 0.5 and then specular 0.75 × 1.5 = 1.125
  // with the default ratio. Brightness is clamped to [-1, 1].
  double b = takeUserValue(s.brightness, s.brightnessPrev) ? s.brightness : p.lightDiffuse - 1;
  if (!finite(b)) b = 0;
  b = clampd(b, -1, 1);
  p.lightSize = 1;
  p.lightDiffuse = b + 1;
  p.lightSpecular = s.reflectionsRatio * (b + 1);
  s.brightness = s.brightnessPrev = b;
  return true;
}

bool hookDayNightProxy() {
  MenuTreeState& s = stateStorage();
  settings::ProfileRecord& p = P();
  double b;
  if (takeUserValue(s.dayNight, s.dayNightPrev)) {
    b = s.dayNight;
  } else {
    double q = p.tableLightsAtten[0] != 0 ? p.mainLightAtten[0] / p.tableLightsAtten[0] : 100;
    if (!finite(q)) q = 100;
    b = std::log10(clampd(q, 0.1, 100));
  }
  b = clampd(b, -1, 2);
  p.mainLightAtten[0] = std::pow(10.0, b / 2);
  p.tableLightsAtten[0] = 1 / p.mainLightAtten[0];
  p.mainLightAtten[1] = p.mainLightAtten[2] = p.tableLightsAtten[1] = 0;
  p.tableLightsAtten[2] = std::sqrt(clampd(b, 0, 1) * 0.2);
  double t = clampd(p.tableLightsAtten[0], 0, 1);
  // With b = 0, t is 1 and ambient is 0.197 under light system 3, or 0.125 otherwise, which is
  // preset 1's ambient.
  p.lightAmbient = p.lightSystem == 3 ? t * 0.2 * t - 0.003 : t * 0.425 * t - 0.3;
  s.dayNight = s.dayNightPrev = b;
  return true;
}

bool hookReflectionsProxy() {
  MenuTreeState& s = stateStorage();
  settings::ProfileRecord& p = P();
  double b;
  if (takeUserValue(s.reflections, s.reflectionsPrev)) {
    b = s.reflections;
  } else {
    // A diffuse at or below 0.01 uses ratio 75, which gives ratio/0.75 = 100 and b = 2. The
    // default 0.75 gives b = 0.
    double ratio = p.lightDiffuse <= 0.01 ? 75 : p.lightSpecular / p.lightDiffuse;
    if (!finite(ratio)) ratio = 75;
    b = std::log10(clampd(ratio / 0.75, 0.1, 100));
  }
  b = clampd(b, -1, 2);
  s.reflectionsRatio = std::pow(10.0, b) * 0.75;
  s.reflections = s.reflectionsPrev = b;
  // Brightness runs after reflectionsRatio is updated, so specular is recomputed with the new
  // ratio.
  hookBrightnessProxy();
  double g = clampd(b, 0.5, 2);
  // g is clamped to [0.5, 2]. b = 0 gives specularColor 0.25 and srcSpecular 1, and b = 2 gives
  // 0.5 and 7.
  p.specularColor = (g - 0.5) / 1.5 * 0.25 + 0.25;
  p.srcGamma = 2.2;
  p.srcSpecular = g * 4 - 1;
  p.outDiffuse = p.outSpecular = 1;
  return true;
}

bool hookModeProxy() {
  MenuTreeState& s = stateStorage();
  settings::ProfileRecord& p = P();
  if (p.cameraMode < 2) p.cameraMode = 2;
  if (takeUserChoice(s.lightMode, s.lightModePrev)) {
    // Bit 0 of the choice means unlocked light and bit 1 means light system 3. A choice of 1 sets
    // only the y and z light positions, and 3 also zeroes x. Values above 3 act as 3.
    int c = std::min(s.lightMode, 3);
    p.lightSystem = c >= 2 ? 3 : 2;
    p.lockLightPosition = (c == 0 || c == 2) ? 1 : 0;
    if (c == 1) {
      p.lightPos[1] = 6500;
      p.lightPos[2] = 5000;
    } else if (c == 3) {
      p.lightPos[0] = 0;
      p.lightPos[1] = 6500;
      p.lightPos[2] = 5000;
    }
  }
  hookReflectionsProxy();
  hookLightSystemGuard();
  copyPostProcessingToNewRenderer();
  s.lightMode = s.lightModePrev = (p.lockLightPosition ? 0 : 1) + (p.lightSystem == 3 ? 2 : 0);
  return true;
}

bool hookAspectProxy() {
  // Outside arcade mode the hook returns false and leaves the table scale unchanged.
  if (!arcadeModeInEffect()) return false;
  MenuTreeState& s = stateStorage();
  settings::ProfileRecord& p = P();
  double v;
  if (takeUserValue(s.aspect, s.aspectPrev)) v = s.aspect;
  else v = p.tableScale[1] != 0 ? p.tableScale[0] / p.tableScale[1] : 1;
  if (!finite(v)) v = 1;
  p.tableScale[2] = p.tableScale[1];
  p.tableTranslate[0] = 0;
  p.tableScale[0] = v * p.tableScale[1];
  s.aspect = s.aspectPrev = v;
  return true;
}

bool hookMenuTypeProxy() {
  MenuTreeState& s = stateStorage();
  if (s.menuType == -1) s.menuType = 1 - (G().basicMenu ? 1 : 0);
  else G().basicMenu = s.menuType > 0 ? 0 : 1;
  return true;
}

bool hookLightPresetMatcher() {
  MenuTreeState& s = stateStorage();
  settings::ProfileRecord& p = P();
  // A newly chosen preset from 1 to 5 overwrites all ten light fields and marks settings unsaved.
  // An unchanged or negative value is instead matched against the table, with 0 when no row is
  // within a total difference of 1e-4. A changed value outside 1..5 is kept as it is.
  if (s.lightPreset >= 1 && s.lightPreset <= 5 && s.lightPreset != s.lightPresetPrev) {
    for (int i = 0; i < 10; ++i) *lightPresetField(p, i) = kLightPresets[s.lightPreset - 1][i];
    settings::settingsSaved = false;
  } else if (s.lightPreset == s.lightPresetPrev || s.lightPreset < 0) {
    s.lightPreset = 0;
    for (int k = 0; k < 5; ++k) {
      double sum = 0;
      for (int i = 0; i < 10; ++i) sum += std::fabs(*lightPresetField(p, i) - kLightPresets[k][i]);
      if (sum < 1e-4) {
        s.lightPreset = k + 1;
        break;
      }
    }
  }
  s.lightPresetPrev = s.lightPreset;
  return true;
}

bool hookLightSystemGuard() {
  settings::ProfileRecord& p = P();
  MenuTree& t = buildMenuTree();
  if (p.lightSystem < 2) p.lightSystem = 2;
  if (p.lightSystem > 3) p.lightSystem = 3;
  // A light system of 3 is forced back to 2 when the new renderer is forbidden or not running. The
  // question page opens only when the previous recorded system was 2, meaning the user just picked
  // 3, a row is selected, and the question page exists and is not already open.
  if (p.lightSystem == 3 && (G().newRendererState == 0 || !nrRunning())) {
    bool chosen = g_lightSystemPrev != -1 && g_lightSystemPrev != 3;
    p.lightSystem = 2;
    CMenuBase* row = currentList ? menuRowAt(currentList, selectedIndex) : nullptr;
    if (chosen && row && t.newRendererQuestion && currentList != t.newRendererQuestion)
      menuEnter(row, t.newRendererQuestion);
  }
  g_lightSystemPrev = p.lightSystem;
  return true;
}

bool hookBloomPresetMatcher() {
  PluginEffectVars& v = effectsStorage();
  // All five plugin pointers must be set; otherwise the hook returns false and changes nothing.
  if (!v.bloomEnabled || !v.bloomGamma || !v.bloomBlurScale || !v.bloomBlurStrength ||
      !v.bloomBlurAmount)
    return false;
  MenuTreeState& s = stateStorage();
  double* vals[4] = {v.bloomGamma, v.bloomBlurScale, v.bloomBlurStrength, v.bloomBlurAmount};
  // Presets 0 to 3 write all five plugin values. On an unchanged or negative value, the bloom
  // state becomes the first preset whose values all lie within 1e-4, or kBloomUnknown (4) if none
  // does.
  if (s.bloom >= 0 && s.bloom <= 3 && s.bloom != s.bloomPrev) {
    *v.bloomEnabled = static_cast<int>(kBloomPresets[s.bloom][0]);
    for (int i = 0; i < 4; ++i) *vals[i] = kBloomPresets[s.bloom][i + 1];
  } else if (s.bloom == s.bloomPrev || s.bloom < 0) {
    s.bloom = kBloomUnknown;
    for (int k = 0; k < 4; ++k) {
      bool match = *v.bloomEnabled == static_cast<int>(kBloomPresets[k][0]);
      for (int i = 0; match && i < 4; ++i)
        match = std::fabs(*vals[i] - kBloomPresets[k][i + 1]) <= 1e-4;
      if (match) {
        s.bloom = k;
        break;
      }
    }
  }
  s.bloomPrev = s.bloom;
  return true;
}

bool hookAmbientOcclusionMirror() {
  PluginEffectVars& v = effectsStorage();
  if (!v.aoMode || !v.aoType) return false;
  MenuTreeState& s = stateStorage();
  // A user change is written only after one read has set ssaoPrev, and both the written and the
  // read value are clamped to 0..8.
  if (s.ssaoPrev >= 0 && s.ssao != s.ssaoPrev) *v.aoType = std::clamp(s.ssao, 0, 8);
  s.ssao = s.ssaoPrev = std::clamp(*v.aoType, 0, 8);
  return true;
}

// --- the smaller hooks ---
bool hookArcade() { return arcadeModeInEffect(); }
bool hookBackbox() { return camera::backboxRecentlySeen(); }
bool hookBackboxPreset() { return hookBackbox() && P().backboxMode > 1; }
bool hookBackboxManual() { return hookBackbox() && P().backboxMode < 2; }
bool hookPostProcessingCopy() {
  copyPostProcessingToNewRenderer();
  return true;
}
bool hookLightUnlocked() { return P().lockLightPosition == 0; }
bool hookLightLocked() { return P().lockLightPosition == 1; }
bool hookNewRendererNotStarted() { return !nrRunning(); }
bool hookNewRendererActive() { return nrRunning(); }
bool hookNewRendererInactive() { return !nrRunning(); }
bool hookFrameRateManual() { return G().setFramerateManual == 1; }
bool hookFrameRateAuto() {
  // Besides choosing visibility, the hook copies the current measured frame rate into the state
  // for display.
  stateStorage().measuredFrameRateShown = G().predict3CurrentFrameRate;
  return G().setFramerateManual != 1;
}
int clampedUseSetting() {
  int& u = G().backboxUseSetting;
  // The setting is clamped to 0 or 1 in place, so an out-of-range stored value is corrected
  // whenever any of these hooks runs.
  u = std::clamp(u, 0, 1);
  return u;
}
bool hookBackboxUseGlobal() { return clampedUseSetting() == 1; }
bool hookBackboxUseTable() { return clampedUseSetting() == 0; }
bool hookBackboxTableValues() { return clampedUseSetting() == 0 && P().backboxMode == 1; }
bool hookBackboxNotUsed() { return !hookBackboxTableValues(); }
bool hookForceArcadeAvailable() {
  return !camera::hostInArcadeView();
}
bool hookTrackedCam() {
  tracking::Vec3 w = tracking::trackingInputSnapshot().worldPoint;
  stateStorage().trackedCam[0] = w.x;
  stateStorage().trackedCam[1] = w.y;
  stateStorage().trackedCam[2] = w.z;
  return true;
}
bool hookSensitivity() {
  MenuTreeState& s = stateStorage();
  // The sensitivity is clamped to 0..7 and sent to the tracker only when it differs from the last
  // value sent.
  s.wiiSensitivity = std::clamp(s.wiiSensitivity, 0, 7);
  if (s.wiiSensitivity != s.wiiSensitivitySent) {
    tracking::setWiimoteSensitivity(s.wiiSensitivity);
    s.wiiSensitivitySent = s.wiiSensitivity;
  }
  return true;
}
bool hookTesterMirror() {
  tracking::TesterSettings& t = tracking::testerSettings();
  t.showDots = stateStorage().showDots != 0;
  t.fakeCamera = stateStorage().fakeCam != 0;
  return true;
}
bool hookGlslCounter() {
  stateStorage().glslProgramChangesShown = render::glslProgramChanges();
  return true;
}

// --- actions and notifications ---
namespace {
void saveGlobalFiles() {
  // The camera is re-solved from both the camera dots and the raw points before the changed files
  // are written.
  camera::SolveFromCameraDots(false);
  camera::SolveFromRawPoints(false);
  settings::saveChangedFiles();
}
}  // namespace

void cabinetUpdate(int) {
  camera::UpdateCabinetMatrices();
  saveGlobalFiles();
}

void stereoSave(int) {
  // Saving and the stereo notification happen only when the stereo bytes changed since the last
  // call; the first call always counts as a change.
  if (!g_stereoRange.changed()) return;
  settings::saveGlobalIfChanged();
  render::stereoSettingsChanged();
}

void postProcessingSave(int) {
  settings::GlobalBlock& g = G();
  // The negated test also catches NaN, setting it to 0.2. Brightness is kept within ±0.8.
  if (!(g.ppGamma >= 0.2)) g.ppGamma = 0.2;
  if (!finite(g.ppBrightness)) g.ppBrightness = 0;
  g.ppBrightness = clampd(g.ppBrightness, -0.8, 0.8);
  if (g_postRange.changed()) settings::saveGlobalIfChanged();
}

void snapshotBackboxSave(int) {
  // Both ranges are checked before the test so that each snapshot is refreshed on every call; a
  // short-circuit would leave the backbox snapshot stale.
  bool snap = g_snapshotRange.changed();
  bool box = g_backboxRange.changed();
  if (snap || box) settings::saveGlobalIfChanged();
  if (box) camera::updateBackboxPlacement();
}

void cameraFileSave(int) {
  // The camera-file writer is an optional callback, and nothing happens when it is unset.
  if (entriesStorage().writeCameraFile) entriesStorage().writeCameraFile();
}

// The root lists' change: the tracker of a newly chosen camera mode starts.
void rootChanged(int) { tracking::ActivateModeTracker(); }
void wiimoteRootChanged(int index) {
  rootChanged(index);
  cameraFileSave(index);
}

void tableLightingReset(int) { camera::reapplyProfile(); }

void lightsReset(int) {
  settings::ProfileRecord& p = P();
  // These reset values are stored in the profile and marked unsaved. The light position is locked
  // only in arcade mode.
  p.lightPos[1] = 500;
  p.lightPos[2] = 650;
  p.lightSpecular = 0.75;
  p.lightAmbient = 0.125;
  p.lightSize = p.lightDiffuse = 1;
  p.mainLightAtten[0] = p.tableLightsAtten[0] = 1;
  p.mainLightAtten[1] = p.mainLightAtten[2] = p.tableLightsAtten[1] = p.tableLightsAtten[2] = 0;
  if (arcadeModeInEffect()) p.lockLightPosition = 1;
  settings::settingsSaved = false;
}

void postProcessingReset(int) {
  // While the new renderer runs, the reset targets the profile's renderer values; otherwise it
  // disables and neutralises the global post-process settings.
  if (nrRunning()) {
    settings::ProfileRecord& p = P();
    p.srcGamma = 2.2;
    p.srcSpecular = p.outDiffuse = p.outSpecular = 1;
    p.specularColor = 0.4;
    p.ppBrightness = 0;
    p.ppContrast = p.ppGamma = p.ppSaturation = 1;
  } else {
    settings::GlobalBlock& g = G();
    g.ppEnabled = 0;
    g.ppContrast = 1;
    g.ppBrightness = 0;
    g.ppGamma = 1;
    g.ppSaturation = 1;
  }
  settings::settingsSaved = false;
}

void actSwapCams(int) {
  tracking::SwapCams();
  settings::settingsSaved = false;
  settings::saveChangedFiles();
}
void actSetPoint(int) { camera::SetPoint(menuOverlayKind()); }
void actResetSession(int) { settings::actionResetSession(); }
void actResetToDefault(int) { settings::actionResetToDefault(); }
void actSaveAsDefault(int) { settings::actionSaveAsDefault(); }
void actCopySettings(int) { settings::actionCopySettings(); }
void actSaveTableXml(int) { settings::actionSaveTableXml(); }
void actNewRendererYes(int) {
  G().newRendererState = 1;
  menuBack();
}
void actNewRendererNo(int) {
  // Recording the lowered light system in g_lightSystemPrev keeps hookLightSystemGuard from
  // opening the question again on its next run.
  G().newRendererState = 0;
  if (P().lightSystem > 2) P().lightSystem = 2;
  g_lightSystemPrev = P().lightSystem;
  menuBack();
}

// Unit conversions of the unit rows.
double inchesToUnit(double inches, const char* unit) {
  return unit && std::strstr(unit, "cm") ? inches * 2.54 : inches;
}
double centimetresToUnit(double cm, const char* unit) {
  // With a unit that is not centimetres, 25.4 cm shows as 10 inches.
  return unit && std::strstr(unit, "cm") ? cm : cm / 2.54;
}
double hostToUnit(double hostValue, const char* unit) {
  (void)unit;  // UnitToFp already follows the units setting
  // perUnit is the host value for one display unit. A zero or non-finite result leaves the host
  // value unconverted.
  double perUnit = camera::UnitToFp(1.0);
  return perUnit != 0 && finite(perUnit) ? hostValue / perUnit : hostValue;
}

}  // namespace hud

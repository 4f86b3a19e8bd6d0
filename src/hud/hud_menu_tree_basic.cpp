// The basic menu: a few proxy rows that stand for groups of lighting settings, the plug-in's bloom
// and SSAO, the table's placement in arcade mode, the backbox and the player's position. Each proxy
// is reconciled with the settings it stands for whenever the list is drawn.
#include <algorithm>
#include <cmath>

#include "camera/camera_frame.h"
#include "hud/hud_menu_tree_internal.h"
#include "settings/settings_records.h"

namespace hud {

namespace {

double clampd(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
bool finite(double v) { return std::isfinite(v); }

settings::ProfileRecord& P() { return settings::liveProfile(); }

// A double proxy: derived from the settings when not set or unchanged since the last call,
// otherwise the user's value.
bool takeUserValue(double proxy, double prev) {
  // Example: proxy 0.3 with prev 0.1 is the user's value; proxy equal to prev, below -2.9 or not
  // finite is derived from the settings.
  return !(proxy < -2.9) && proxy != prev && finite(proxy);
}
// Negative choices count as unset.
bool takeUserChoice(int proxy, int prev) { return proxy >= 0 && proxy != prev; }

// Bloom presets: enabled, gamma, blur scale, blur strength, blur amount.
constexpr double kBloomPresets[4][5] = {
    {0, 0, 0, 0, 0},
    {1, 5.0, 1.5, 0.35, 1.0},
    {1, 4.5, 2.7, 0.42, 1.3},
    {1, 4.0, 4.4, 0.5, 1.8},
};
// Index of "unknown", the fifth value of the Bloom switch.
constexpr int kBloomUnknown = 4;

// The backbox rows: the grey ones while a preset places it, the editable ones while it is placed
// by hand.
bool backboxPresetChosen() { return camera::backboxRecentlySeen() && P().backboxMode > 1; }
bool backboxPlacedByHand() { return camera::backboxRecentlySeen() && P().backboxMode < 2; }

}  // namespace

// ssao itself is kept; with ssaoPrev at -4, mirrorAmbientOcclusion next reads the plug-in's value
// instead of writing.
void resetBasicMenuProxies() {
  MenuTreeState& s = menuTreeState();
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

// The derived value is lightDiffuse - 1, clamped to [-1, 1]. Example: diffuse 1.4 gives b 0.4,
// diffuse 1.4, and specular 0.75 * 1.4 = 1.05 with the default ratio.
bool reconcileBrightness() {
  MenuTreeState& s = menuTreeState();
  settings::ProfileRecord& p = P();
  double b = takeUserValue(s.brightness, s.brightnessPrev) ? s.brightness : p.lightDiffuse - 1;
  if (!finite(b)) b = 0;
  b = clampd(b, -1, 1);
  p.lightSize = 1;
  p.lightDiffuse = b + 1;
  p.lightSpecular = s.reflectionsRatio * (b + 1);
  s.brightness = s.brightnessPrev = b;
  return true;
}

// The derived value is log10 of the main-to-table attenuation ratio, and the writes give that same
// ratio back: 10^(b/2) divided by its inverse is 10^b. Example: b 1 gives main 3.162, table 0.316,
// tableLightsAtten[2] sqrt(0.2) = 0.447. For lightSystem other than 3, ambient is 0.1 * 0.425 -
// 0.3 = -0.2575.
bool reconcileDayNight() {
  MenuTreeState& s = menuTreeState();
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
  p.lightAmbient = p.lightSystem == 3 ? t * 0.2 * t - 0.003 : t * 0.425 * t - 0.3;
  s.dayNight = s.dayNightPrev = b;
  return true;
}

bool reconcileReflections() {
  MenuTreeState& s = menuTreeState();
  settings::ProfileRecord& p = P();
  double b;
  if (takeUserValue(s.reflections, s.reflectionsPrev)) {
    b = s.reflections;
  } else {
    double ratio = p.lightDiffuse <= 0.01 ? 75 : p.lightSpecular / p.lightDiffuse;
    if (!finite(ratio)) ratio = 75;
    b = std::log10(clampd(ratio / 0.75, 0.1, 100));
  }
  b = clampd(b, -1, 2);
  s.reflectionsRatio = std::pow(10.0, b) * 0.75;
  s.reflections = s.reflectionsPrev = b;
  reconcileBrightness();
  double g = clampd(b, 0.5, 2);
  p.specularColor = (g - 0.5) / 1.5 * 0.25 + 0.25;
  p.srcGamma = 2.2;
  p.srcSpecular = g * 4 - 1;
  p.outDiffuse = p.outSpecular = 1;
  return true;
}

// Forces cameraMode to at least 2. Choices 0 and 1 select light system 2 and choices 2 and 3
// select system 3; choices 0 and 2 lock the light position. Choices above 3 act as 3. The proxy is
// then rebuilt from the settings after guardLightSystem, which may change lightSystem, so the
// switch shows what took effect.
bool reconcileLightMode() {
  MenuTreeState& s = menuTreeState();
  settings::ProfileRecord& p = P();
  if (p.cameraMode < 2) p.cameraMode = 2;
  if (takeUserChoice(s.lightMode, s.lightModePrev)) {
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
  reconcileReflections();
  guardLightSystem();
  tree::copyPostProcessingToNewRenderer();
  s.lightMode = s.lightModePrev = (p.lockLightPosition ? 0 : 1) + (p.lightSystem == 3 ? 2 : 0);
  return true;
}

bool reconcileAspect() {
  if (!arcadeModeInEffect()) return false;
  MenuTreeState& s = menuTreeState();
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

// False until all five plug-in variables are captured. A new choice from 0 to 3 writes that
// preset. An unchanged or unset choice is matched against the presets within 1e-4, else set to
// unknown. Choosing "unknown" by hand writes nothing and is matched again at the next draw.
bool matchBloomPreset() {
  PluginEffectVars& v = pluginEffectVars();
  if (!v.bloomEnabled || !v.bloomGamma || !v.bloomBlurScale || !v.bloomBlurStrength ||
      !v.bloomBlurAmount)
    return false;
  MenuTreeState& s = menuTreeState();
  double* vals[4] = {v.bloomGamma, v.bloomBlurScale, v.bloomBlurStrength, v.bloomBlurAmount};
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

// A change by the user is written clamped to [0, 8], then the proxy is read back from the plug-in,
// so the switch always shows the plug-in's value.
bool mirrorAmbientOcclusion() {
  PluginEffectVars& v = pluginEffectVars();
  if (!v.aoMode || !v.aoType) return false;
  MenuTreeState& s = menuTreeState();
  if (s.ssaoPrev >= 0 && s.ssao != s.ssaoPrev) *v.aoType = std::clamp(s.ssao, 0, 8);
  s.ssao = s.ssaoPrev = std::clamp(*v.aoType, 0, 8);
  return true;
}

namespace tree {

void buildBasicMenu(MenuTree& t) {
  settings::ProfileRecord& p = P();
  MenuTreeState& s = menuTreeState();
  ListBuilder b("Basic menu");
  b.info("\\0#-2\\#cbbf##+ZAX basic menu#m350#");
  b.section("Light");
  b.value(valueText("Brightness", "%.2f"), &s.brightness, 0.02, 0.1,
          "Default: 0.0   Range: [-1, 1]", reconcileBrightness)
      .value(valueText("Day/Night balance", "%.2f"), &s.dayNight, 0.02, 0.1,
             "Default: 0.0   Range: [-1, +2]", reconcileDayNight)
      .value(valueText("Lights reflections", "%.2f"), &s.reflections, 0.02, 0.1,
             "Default: 0.0   Range: [-1, +1]", reconcileReflections);
  b.sw("#-Mode:#r100##+ #cfff#%s", &s.lightMode,
       {"FP 1", "FP 2", "New Renderer 1", "New Renderer 2"}, nullptr, reconcileLightMode);
  b.sw(switchText("Bloom"), &s.bloom, {"none", "little bit", "a lot", "too much", "unknown"},
       nullptr, matchBloomPreset);
  b.sw(switchText("SSAO"), &s.ssao,
       {"none", "fastest / low", "fastest / hi", "fast / low", "fast / hi", "normal / low",
        "normal / hi", "slow / low", "slow / hi"},
       nullptr, mirrorAmbientOcclusion);
  // The section's visibility check is what reconciles the aspect proxy whenever the list is drawn.
  b.section("Table", reconcileAspect);
  b.value(valueText("Scale", "%.3f"), &p.tableScale[1], 0.005, 0.05, kStdHelp, arcadeModeInEffect)
      .value(valueText("Screen Aspect Dist.", "%.3f"), &s.aspect, 0.001, 0.01,
             "Default: 1.0\nI'm SAD when it is not 1.0", arcadeModeInEffect)
      .value(valueText("Translate Y", "%.1f"), &p.tableTranslate[1], 1, 10, kStdHelp,
             arcadeModeInEffect)
      .value(valueText("Translate Z", "%.1f"), &p.tableTranslate[2], 1, 10, kStdHelp,
             arcadeModeInEffect)
      .value(valueText("Angle", "%.2f#r55# #-deg."), &p.tableRotation, 0.01, 0.5, kStdHelp,
             arcadeModeInEffect);
  b.section("BackBox", camera::backboxRecentlySeen);
  // kBackboxModes is given with a fixed count of 7 values.
  b.add(new CMenuSwitchMenu(switchText("Mode"), kBackboxModes, 7, &p.backboxMode, nullptr,
                            "#-import from FP: the table's own backbox placement.\n"
                            "#-manual: Translate and Scale below.\n"
                            "#-Backglass ... Backbox 2: ready presets."),
        camera::backboxRecentlySeen);
  struct BoxRow {
    const char* label;
    const char* conversion;
    double* v;
    double step, fast;
  } const box[4] = {{"Translate X", "%.2f", &p.backboxTranslate[0], 0.25, 10},
                    {"Translate Y", "%.2f", &p.backboxTranslate[1], 0.25, 10},
                    {"Scale X", "%.3f", &p.backboxScale[0], 0.005, 0.1},
                    {"Scale Y", "%.3f", &p.backboxScale[1], 0.005, 0.1}};
  // Each backbox value gets two rows over the same variable: a grey one while a preset places the
  // box, an editable one while it is placed by hand.
  for (const BoxRow& r : box) {
    b.value(keep(std::string("#c444##-") + r.label + ":#r165##+ #cfff#" + r.conversion), r.v,
            r.step, r.fast, kStdHelp, backboxPresetChosen);
    b.value(valueText(r.label, r.conversion), r.v, r.step, r.fast, kStdHelp, backboxPlacedByHand);
  }
  b.section("Camera/Player", arcadeModeInEffect);
  b.add(realRow("Cam Y", "04", 1), arcadeModeInEffect)
      .add(realRow("Cam Z", "03", 2), arcadeModeInEffect);
  b.sub("\\-7#\\#cfff#Options#m350#", t.options);
  // t.basic is what registerMenuTree passes on as the basic home list.
  t.basic = b.end();
}

}  // namespace tree
}  // namespace hud

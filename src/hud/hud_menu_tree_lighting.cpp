// Lights, post-processing, BackBox, the two "Table & Lighting" pages and the New Renderer
// question that the "Light System" switch opens while the New Renderer is forbidden.
#include <algorithm>
#include <cmath>

#include "camera/camera_frame.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_settings_save.h"
#include "hud/hud_menu_tree_internal.h"
#include "render/render_draw.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"

namespace hud {

namespace {

// P() and G() are shorthand for the live profile record and the global settings block. Every row
// built below holds a pointer into one of the records these return and edits that field in place.
settings::ProfileRecord& P() { return settings::liveProfile(); }
settings::GlobalBlock& G() { return settings::globalBlock(); }

// Used as a visibility check, so the rows that carry it show only while the New Renderer is not
// running. It is the opposite of render::newRendererRunning, which the New Renderer rows use.
bool newRendererNotRunning() { return !render::newRendererRunning(); }

// The Light System at the previous check: choosing the New Renderer (from another system) while
// it is not allowed or not running opens the question.
int g_lightSystemPrev = -1;

// Light presets: Size, Diffuse, Specular, Ambient, main constant, linear, quadratic, table
// constant, linear, quadratic.
constexpr double kLightPresets[5][10] = {
    {1, 1, 0.75, 0.125, 1, 0, 0, 1, 0, 0},
    {1, 1, 0.5, 0.25, 1, 0, 0, 3, 0, 1},
    {1, 2, 1.5, 0.05, 1, 0, 0, 5, 0, 2},
    {1, 0.6, 0.75, 0.075, 1, 0, 0, 0.2, 0, 1},
    {1, 0.2, 1.5, 0.025, 1, 0, 0, 0.066, 0, 0.333},
};
// Maps a preset column 0..9 to its profile field, in the same order as the columns of
// kLightPresets. For example, i = 5 gives mainLightAtten[1] and i = 8 gives tableLightsAtten[1].
// Both callers loop i from 0 to 9 only.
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

// The X/Y/Z rows come in two sets: editable values gated by "unlocked" and "Locked" info rows
// gated by "locked". Each set tests for exactly 0 or 1, so a lock value other than 0 or 1 shows
// neither set.
bool lightPositionUnlocked() { return P().lockLightPosition == 0; }
bool lightPositionLocked() { return P().lockLightPosition == 1; }

// Writes the same numbers as kLightPresets[0], the "default" preset, plus Y and Z of the light
// position; X is left as it is. On the next Preset check, matchLightPreset finds row 0 and shows
// "default". In arcade mode the position is also locked. Clearing settingsSaved marks the settings
// as needing a save.
void lightsReset(int) {
  settings::ProfileRecord& p = P();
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

// "Postprocessing" of the Options page: the New Renderer follows the values while it is drawn.
bool copyPostProcessingWhenShown() {
  tree::copyPostProcessingToNewRenderer();
  return true;
}

// What gets reset depends on the renderer that is running. While the New Renderer runs, its pre-
// and post-processing values in the profile return to their defaults. Otherwise global
// post-processing is switched off and its four values become neutral (brightness 0, others 1).
void postProcessingReset(int) {
  if (render::newRendererRunning()) {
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

// Change handler of both post-processing pages. The negated test `!(gamma >= 0.2)` also catches
// NaN, which becomes 0.2. Brightness is made finite before std::clamp, so the clamp never sees
// NaN. For example, a brightness of 1.3 becomes 0.8. The save happens only when the
// post-processing part of the global block differs.
void postProcessingSave(int) {
  settings::GlobalBlock& g = G();
  if (!(g.ppGamma >= 0.2)) g.ppGamma = 0.2;
  if (!std::isfinite(g.ppBrightness)) g.ppBrightness = 0;
  g.ppBrightness = std::clamp(g.ppBrightness, -0.8, 0.8);
  if (globalPartChanged(GlobalPart::PostProcessing)) settings::saveGlobalIfChanged();
}

// The BackBox page's rows for the global preset or the table's own placement.
int clampedUseSetting() {
  int& u = G().backboxUseSetting;
  u = std::clamp(u, 0, 1);
  return u;
}
bool backboxUsesGlobalPreset() { return clampedUseSetting() == 1; }
bool backboxUsesTableSetting() { return clampedUseSetting() == 0; }
// The table's translate and scale are editable only while each table uses its own placement and
// its Mode switch is at index 1, which is "manual" in kBackboxModes. In every other case the "NOT
// USED" info rows show instead.
bool backboxTableValuesUsed() { return clampedUseSetting() == 0 && P().backboxMode == 1; }
bool backboxTableValuesUnused() { return !backboxTableValuesUsed(); }

// The reset writes no fields here; it hands the whole job to camera::reapplyProfile.
void tableLightingReset(int) { camera::reapplyProfile(); }

// Allowing the New Renderer only stores state 1 and returns to the previous menu. guardLightSystem
// has already set the Light System back to 2, so the user has to pick New Renderer again. While
// the renderer is still not running, that next pick opens this question again.
void actNewRendererYes(int) {
  G().newRendererState = 1;
  menuBack();
}
// Forbidding caps the Light System at 2 and stores that value as the previous one. That way the
// next guardLightSystem check does not take the current value as a fresh choice of another system.
void actNewRendererNo(int) {
  G().newRendererState = 0;
  if (P().lightSystem > 2) P().lightSystem = 2;
  g_lightSystemPrev = P().lightSystem;
  menuBack();
}

}  // namespace

bool matchLightPreset() {
  MenuTreeState& s = menuTreeState();
  settings::ProfileRecord& p = P();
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

// Keeps the Light System at 2 or 3, so of the four values only "FP Original" and "New Renderer"
// can stay selected. Value 3 is dropped back to 2 while the New Renderer is forbidden or not
// running. The question opens only when the previous check saw another system, i.e. the user just
// switched to 3. A profile loaded with 3 (previous value still -1) is reverted without asking. The
// question is not entered again from inside itself.
bool guardLightSystem() {
  settings::ProfileRecord& p = P();
  MenuTree& t = buildMenuTree();
  if (p.lightSystem < 2) p.lightSystem = 2;
  if (p.lightSystem > 3) p.lightSystem = 3;
  if (p.lightSystem == 3 && (G().newRendererState == 0 || !render::newRendererRunning())) {
    bool chosen = g_lightSystemPrev != -1 && g_lightSystemPrev != 3;
    p.lightSystem = 2;
    CMenuBase* row = currentList ? menuRowAt(currentList, selectedIndex) : nullptr;
    if (chosen && row && t.newRendererQuestion && currentList != t.newRendererQuestion)
      menuEnter(row, t.newRendererQuestion);
  }
  g_lightSystemPrev = p.lightSystem;
  return true;
}

namespace tree {

// Copies only while the Light System is 3. When global post-processing is off, neutral values are
// written instead (brightness 0, contrast, gamma and saturation 1), so the New Renderer applies no
// adjustment.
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

namespace {

// Colour-coded off/on pair, shared by the on/off switches of these pages. Index 0 is off.
const char* const kOffOn[] = {"#cf22#off >", "#c2f2#< on"};

// The same Light System row is added to both the Lights page and the Post & Pre page. Its
// visibility check, guardLightSystem, enforces the allowed values every time the row is checked.
void addLightSystem(ListBuilder& b) {
  settings::ProfileRecord& p = settings::liveProfile();
  b.sw("\\-7#2\\#-Light System:#r165##+ #cfff#%s", &p.lightSystem,
       {"ZAX initial release", "New Light System", "FP Original >", "< New Renderer"},
       "#-#-#caaa#Help:\n#-Choose one of lightning model.", guardLightSystem);
}

MenuList buildLights() {
  settings::ProfileRecord& p = settings::liveProfile();
  MenuTreeState& s = menuTreeState();
  ListBuilder b("Lights");
  b.info(titleText("Lights")).back(kBackFirst);
  addLightSystem(b);
  b.sw(switchText("Lock light position"), &p.lockLightPosition, {kOffOn[0], kOffOn[1]},
       "#-#-#caaa#Help:\n#-#caaa#Set main light position same as camera.");
  b.section("Light source position");
  b.info("#-X:#r165##+ #cfff##c777#Locked", lightPositionLocked)
      .info("#-Y:#r165##+ #cfff##c777#Locked", lightPositionLocked)
      .info("#-Z:#r165##+ #cfff##c777#Locked", lightPositionLocked);
  b.value(valueText("X", "%.1f"), &p.lightPos[0], 1, 50, kStdHelp, lightPositionUnlocked)
      .value(valueText("Y", "%.1f"), &p.lightPos[1], 1, 50, kStdHelp, lightPositionUnlocked)
      .value(valueText("Z", "%.1f"), &p.lightPos[2], 1, 50, kStdHelp, lightPositionUnlocked);
  // Index 0 is "custom" and indices 1..5 select kLightPresets rows 0..4. matchLightPreset as the
  // check both applies a pick and recognises a preset from the current values.
  b.sw("\\-7#2\\#-Preset:#r165##+ #cfff#%s", &s.lightPreset,
       {"custom >", "default >", "< Day >", "< Bright Day >", "< Night >", "< Dark Night"},
       "My subiective presets for below options", matchLightPreset);
  b.section("Light source params");
  b.value(valueText("Size", "%.3f"), &p.lightSize, 0.001, 0.2,
          "#caaa#Size of \"bulb\". Used to make light spots bigger or smaller.\nDefault: 1.0")
      .value(valueText("Diffuse", "%.3f"), &p.lightDiffuse, 0.005, 0.05,
             "#caaa#Point light.\nDefault: 1.0")
      .value(valueText("Specular", "%.3f"), &p.lightSpecular, 0.005, 0.05,
             "#caaa#Bright light reflections on shinny objects.\nDefault: 0.75")
      .value(valueText("Ambient", "%.3f"), &p.lightAmbient, 0.005, 0.05, "#caaa#Default: 0.125");
  b.section("Attenuation of main light");
  b.value(valueText("constant", "%.3f"), &p.mainLightAtten[0], 0.005, 0.1)
      .value(valueText("linear", "%.3f"), &p.mainLightAtten[1], 0.005, 0.1)
      .value(valueText("quadratic", "%.4f"), &p.mainLightAtten[2], 0.001, 0.02);
  b.section("Attenuation of table lights");
  b.value(valueText("constant", "%.3f"), &p.tableLightsAtten[0], 0.005, 0.1)
      .value(valueText("linear", "%.3f"), &p.tableLightsAtten[1], 0.005, 0.1)
      .value(valueText("quadratic", "%.4f"), &p.tableLightsAtten[2], 0.001, 0.02);
  b.back().action("reset to DEFAULT#m350#", lightsReset);
  return b.end();
}

// The four global post-processing values shared by both post pages. The Post & Pre page hides them
// while the New Renderer runs; the basic page passes no check.
void addPostValues(ListBuilder& b, bool (*visible)()) {
  settings::GlobalBlock& g = settings::globalBlock();
  b.value(valueText("Contrast", "%.3f"), &g.ppContrast, 0.005, 0.1, kStdHelp, visible)
      .value(valueText("Brightness", "%.3f"), &g.ppBrightness, 0.005, 0.1, kStdHelp, visible)
      .value(valueText("Gamma", "%.3f"), &g.ppGamma, 0.005, 0.1, kStdHelp, visible)
      .value(valueText("Saturation", "%.3f"), &g.ppSaturation, 0.005, 0.1, kStdHelp, visible);
}

// The global rows carry newRendererNotRunning and the New Renderer rows carry
// render::newRendererRunning, so only one of the two sets is shown at a time. Any change goes
// through postProcessingSave.
MenuList buildPostPre() {
  settings::ProfileRecord& p = settings::liveProfile();
  settings::GlobalBlock& g = settings::globalBlock();
  ListBuilder b("Post & Pre processing");
  b.info(titleText("Post & Pre processing")).back(kBackFirst);
  addLightSystem(b);
  b.sw("\\-7#2\\#-Prostprocess:#r165##+ #cfff#%s", &g.ppEnabled, {kOffOn[0], kOffOn[1]},
       "On can decrease performance (little bit)", newRendererNotRunning);
  addPostValues(b, newRendererNotRunning);
  b.section("New Renderer Pre-processing", render::newRendererRunning);
  b.value(valueText("Src gamma", "%.2f"), &p.srcGamma, 0.01, 0.2,
          "Input color linearization. Default: 2.2", render::newRendererRunning)
      .value(valueText("Src specular", "%.2f"), &p.srcSpecular, 0.01, 0.2, "Default: 1.0",
             render::newRendererRunning)
      .value(valueText("Out Diffuse level", "%.2f"), &p.outDiffuse, 0.01, 0.2, kStdHelp,
             render::newRendererRunning)
      .value(valueText("Out Specular level", "%.2f"), &p.outSpecular, 0.01, 0.2, kStdHelp,
             render::newRendererRunning)
      .value(valueText("Specular color", "%.2f"), &p.specularColor, 0.01, 0.2,
             "Texture color = 0, White = 1, Default: 1.0", render::newRendererRunning);
  b.section("New Renderer Post-Processing", render::newRendererRunning);
  b.value(valueText("Contrast", "%.3f"), &p.ppContrast, 0.005, 0.1, kStdHelp,
          render::newRendererRunning)
      .value(valueText("Brightness", "%.3f"), &p.ppBrightness, 0.005, 0.1, kStdHelp,
             render::newRendererRunning)
      .value(valueText("Gamma", "%.3f"), &p.ppGamma, 0.005, 0.1, kStdHelp, render::newRendererRunning)
      .value(valueText("Saturation", "%.3f"), &p.ppSaturation, 0.005, 0.1, kStdHelp,
             render::newRendererRunning);
  b.back().action("reset to DEFAULT#m350#", postProcessingReset);
  return b.change(postProcessingSave);
}

// The Prostprocess switch's check copies the global values to the New Renderer each time the row
// is checked. While the table uses the New Renderer, that keeps its values in step with these
// rows.
MenuList buildPostBasic() {
  settings::GlobalBlock& g = settings::globalBlock();
  ListBuilder b("Postprocessing");
  b.info(titleText("Postprocessing")).back(kBackFirst);
  b.sw(switchText("Prostprocess"), &g.ppEnabled, {kOffOn[0], kOffOn[1]},
       "Switchd ON can decrease performance (little bit)", copyPostProcessingWhenShown);
  addPostValues(b, nullptr);
  b.back().action("reset to DEFAULT#m350#", postProcessingReset);
  return b.change(postProcessingSave);
}

// The rows come in pairs, one of each pair shown: the Presets switch or its "NOT USED" line,
// chosen by Use setting; the table Mode switch or its line; and the four table values or their
// lines, chosen by backboxTableValuesUsed.
MenuList buildBackbox() {
  settings::ProfileRecord& p = settings::liveProfile();
  settings::GlobalBlock& g = settings::globalBlock();
  ListBuilder b("BackBox");
  b.info("#caaa##-Backbox#m350#").back(kBackFirst);
  b.section("Global settings");
  b.sw(switchText("Use setting"), &g.backboxUseSetting, {"from table.cfg >", "< global"},
       "#-from table.cfg: every table keeps its own backbox placement.\n"
       "#-global: the preset below is used for all tables.");
  b.sw(switchText("Presets"), &g.backboxPreset,
       {"Backglass", "Backglass stretch", "Full width", "Backbox 1", "Backbox 2"},
       "Select one of Backbox presets.", backboxUsesGlobalPreset);
  b.info("#-Presets:#r165##+ #cfff##c777#NOT USED", backboxUsesTableSetting);
  b.section("For one table settings");
  // The count 7 matches the seven entries of kBackboxModes.
  b.add(new CMenuSwitchMenu("#c444##-Mode:#r165##+ #cfff#%s", kBackboxModes, 7, &p.backboxMode),
        backboxUsesTableSetting);
  b.info("#c444##-Mode:#r165##+ #cfff##c777#NOT USED", backboxUsesGlobalPreset);
  b.value(valueText("Translate X", "%.2f"), &p.backboxTranslate[0], 0.25, 10, kStdHelp,
          backboxTableValuesUsed)
      .value(valueText("Translate Y", "%.2f"), &p.backboxTranslate[1], 0.25, 10, kStdHelp,
             backboxTableValuesUsed)
      .value(valueText("Scale X", "%.3f"), &p.backboxScale[0], 0.005, 0.1, kStdHelp,
             backboxTableValuesUsed)
      .value(valueText("Scale Y", "%.3f"), &p.backboxScale[1], 0.005, 0.1, kStdHelp,
             backboxTableValuesUsed);
  b.info("#-Translate X:#r165##+ #cfff##c777#NOT USED", backboxTableValuesUnused)
      .info("#-Translate Y:#r165##+ #cfff##c777#NOT USED", backboxTableValuesUnused)
      .info("#-Scale X:#r165##+ #cfff##c777#NOT USED", backboxTableValuesUnused)
      .info("#-Scale Y:#r165##+ #cfff##c777#NOT USED", backboxTableValuesUnused);
  b.back();
  return b.change(snapshotBackboxSave);
}

// Page 1 edits X/Y translation and scale only; page 2 adds Z and the rotation angle. Both end with
// links to the Lights, Postprocess and BackBox lists already stored in t. The BackBox link shows
// only when camera::backboxRecentlySeen allows it.
MenuList buildTableLighting(const MenuTree& t, bool second) {
  settings::ProfileRecord& p = settings::liveProfile();
  ListBuilder b(second ? "Table & Lighting (2)" : "Table & Lighting (1)");
  b.info(titleText("Table & Lighting")).back(kBackFirst);
  if (!second) {
    b.section("Table translation is space");
    b.value(valueText("X", "%.1f"), &p.tableTranslate[0], 1, 10)
        .value(valueText("Y", "%.1f"), &p.tableTranslate[1], 1, 10);
    b.section("Table scale");
    b.value(valueText("X", "%.3f"), &p.tableScale[0], 0.005, 0.05)
        .value(valueText("Y", "%.3f"), &p.tableScale[1], 0.005, 0.05);
  } else {
    b.section("Table translation");
    b.value(valueText("X", "%.1f"), &p.tableTranslate[0], 1, 10)
        .value(valueText("Y", "%.1f"), &p.tableTranslate[1], 1, 10)
        .value(valueText("Z", "%.1f"), &p.tableTranslate[2], 1, 10);
    b.section("Table scale");
    b.value(valueText("X", "%.3f"), &p.tableScale[0], 0.005, 0.05)
        .value(valueText("Y", "%.3f"), &p.tableScale[1], 0.005, 0.05)
        .value(valueText("Z", "%.3f"), &p.tableScale[2], 0.005, 0.05);
    b.section("Table rotation");
    b.value(valueText("Angle", "%.2f#r55# #-deg."), &p.tableRotation, 0.01, 0.5);
  }
  b.section("Other options");
  b.sub(subText("Lights"), t.lights, "Light position & parameters")
      .sub(subText("Postprocess"), t.postPre, "contrast, brightness, gamma")
      .sub(subText("BackBox"), t.backbox, "Set backbox position and scale.", camera::backboxRecentlySeen);
  b.back().action("reset to DEFAULT#m350#", tableLightingReset);
  return b.end();
}

}  // namespace

// Order matters: buildTableLighting reads t.lights, t.postPre and t.backbox, so those must be
// assigned before the two Table & Lighting pages are built.
void buildLightingPages(MenuTree& t) {
  t.lights = buildLights();
  t.postPre = buildPostPre();
  t.postBasic = buildPostBasic();
  t.backbox = buildBackbox();
  t.tableLighting1 = buildTableLighting(t, false);
  t.tableLighting2 = buildTableLighting(t, true);
}

// The yes and no rows are the only actions; both return to the previous menu. The last three lines
// show only while the New Renderer is not running and tell the user a restart is needed. The list
// is stored in t.newRendererQuestion, which guardLightSystem enters.
void buildNewRendererQuestion(MenuTree& t) {
  ListBuilder b("New Renderer question");
  b.info("#m350#")
      .info("\\-7#2\\#caaa##-To use #c777#New Renderer#caaa# you have to #c2f2#allow#caaa# ZAX to "
            "use it")
      .info("\\0#2\\#caaa##-Right now New Renderer state is: #cf22#forbidden")
      .info("\\0#-25\\#caaa##-Do you want to #c2f2#allow#caaa# ZAX to use #c777#New Renderer#caaa#?");
  b.action("\\0#-10\\#-#cfff#Yes, I want #r100##c2f2#allow#cfff# ZAX to use #c777#New Renderer",
           actNewRendererYes)
      .action("#-#cfff#No, I want #r100##cf22#forbid#cfff# ZAX to use #c777#New Renderer",
              actNewRendererNo);
  b.info("\\-25#2\\#caaa##-ZAX starts with #c777#New Renderer#caaa# state: #cf22#forbidden",
         newRendererNotRunning)
      .info("\\0#2\\#caaa##-To use New Renderer ZAX must start with state: #c2f2#allowed",
            newRendererNotRunning)
      .info("\\0#2\\#caaa##-You need to restart ZAX", newRendererNotRunning);
  t.newRendererQuestion = b.end();
}

}  // namespace tree
}  // namespace hud

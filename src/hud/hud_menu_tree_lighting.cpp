// Lights, post-processing, BackBox and the two "Table & Lighting" pages.
#include "hud/hud_menu_tree_internal.h"
#include "settings/settings_records.h"

namespace hud {
namespace tree {

namespace {

const char* const kOffOn[] = {"#cf22#off >", "#c2f2#< on"};
const char* const kBackboxModes[] = {"import from FP", "manual",     "Backglass", "Backglass stretch",
                                     "Full width",     "Backbox 1", "Backbox 2"};

void addLightSystem(ListBuilder& b) {
  settings::ProfileRecord& p = settings::liveProfile();
  b.sw("\\-7#2\\#-Light System:#r165##+ #cfff#%s", &p.lightSystem,
       {"ZAX initial release", "New Light System", "FP Original >", "< New Renderer"},
       "#-#-#caaa#Help:\n#-Choose one of lightning model.", hookLightSystemGuard);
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
  b.info("#-X:#r165##+ #cfff##c777#Locked", hookLightLocked)
      .info("#-Y:#r165##+ #cfff##c777#Locked", hookLightLocked)
      .info("#-Z:#r165##+ #cfff##c777#Locked", hookLightLocked);
  b.value(valueText("X", "%.1f"), &p.lightPos[0], 1, 50, kStdHelp, hookLightUnlocked)
      .value(valueText("Y", "%.1f"), &p.lightPos[1], 1, 50, kStdHelp, hookLightUnlocked)
      .value(valueText("Z", "%.1f"), &p.lightPos[2], 1, 50, kStdHelp, hookLightUnlocked);
  b.sw("\\-7#2\\#-Preset:#r165##+ #cfff#%s", &s.lightPreset,
       {"custom >", "default >", "< Day >", "< Bright Day >", "< Night >", "< Dark Night"},
       "My subiective presets for below options", hookLightPresetMatcher);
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

void addPostValues(ListBuilder& b, bool (*hook)()) {
  settings::GlobalBlock& g = settings::globalBlock();
  b.value(valueText("Contrast", "%.3f"), &g.ppContrast, 0.005, 0.1, kStdHelp, hook)
      .value(valueText("Brightness", "%.3f"), &g.ppBrightness, 0.005, 0.1, kStdHelp, hook)
      .value(valueText("Gamma", "%.3f"), &g.ppGamma, 0.005, 0.1, kStdHelp, hook)
      .value(valueText("Saturation", "%.3f"), &g.ppSaturation, 0.005, 0.1, kStdHelp, hook);
}

MenuList buildPostPre() {
  settings::ProfileRecord& p = settings::liveProfile();
  settings::GlobalBlock& g = settings::globalBlock();
  ListBuilder b("Post & Pre processing");
  b.info(titleText("Post & Pre processing")).back(kBackFirst);
  addLightSystem(b);
  b.sw("\\-7#2\\#-Prostprocess:#r165##+ #cfff#%s", &g.ppEnabled, {kOffOn[0], kOffOn[1]},
       "On can decrease performance (little bit)", hookNewRendererInactive);
  addPostValues(b, hookNewRendererInactive);
  b.section("New Renderer Pre-processing", hookNewRendererActive);
  b.value(valueText("Src gamma", "%.2f"), &p.srcGamma, 0.01, 0.2,
          "Input color linearization. Default: 2.2", hookNewRendererActive)
      .value(valueText("Src specular", "%.2f"), &p.srcSpecular, 0.01, 0.2, "Default: 1.0",
             hookNewRendererActive)
      .value(valueText("Out Diffuse level", "%.2f"), &p.outDiffuse, 0.01, 0.2, kStdHelp,
             hookNewRendererActive)
      .value(valueText("Out Specular level", "%.2f"), &p.outSpecular, 0.01, 0.2, kStdHelp,
             hookNewRendererActive)
      .value(valueText("Specular color", "%.2f"), &p.specularColor, 0.01, 0.2,
             "Texture color = 0, White = 1, Default: 1.0", hookNewRendererActive);
  b.section("New Renderer Post-Processing", hookNewRendererActive);
  b.value(valueText("Contrast", "%.3f"), &p.ppContrast, 0.005, 0.1, kStdHelp,
          hookNewRendererActive)
      .value(valueText("Brightness", "%.3f"), &p.ppBrightness, 0.005, 0.1, kStdHelp,
             hookNewRendererActive)
      .value(valueText("Gamma", "%.3f"), &p.ppGamma, 0.005, 0.1, kStdHelp, hookNewRendererActive)
      .value(valueText("Saturation", "%.3f"), &p.ppSaturation, 0.005, 0.1, kStdHelp,
             hookNewRendererActive);
  b.back().action("reset to DEFAULT#m350#", postProcessingReset);
  return b.change(postProcessingSave);
}

MenuList buildPostBasic() {
  settings::GlobalBlock& g = settings::globalBlock();
  ListBuilder b("Postprocessing");
  b.info(titleText("Postprocessing")).back(kBackFirst);
  b.sw(switchText("Prostprocess"), &g.ppEnabled, {kOffOn[0], kOffOn[1]},
       "Switchd ON can decrease performance (little bit)", hookPostProcessingCopy);
  addPostValues(b, nullptr);
  b.back().action("reset to DEFAULT#m350#", postProcessingReset);
  return b.change(postProcessingSave);
}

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
       "Select one of Backbox presets.", hookBackboxUseGlobal);
  b.info("#-Presets:#r165##+ #cfff##c777#NOT USED", hookBackboxUseTable);
  b.section("For one table settings");
  b.add(new CMenuSwitchMenu("#c444##-Mode:#r165##+ #cfff#%s", kBackboxModes, 7, &p.backboxMode),
        hookBackboxUseTable);
  b.info("#c444##-Mode:#r165##+ #cfff##c777#NOT USED", hookBackboxUseGlobal);
  b.value(valueText("Translate X", "%.2f"), &p.backboxTranslate[0], 0.25, 10, kStdHelp,
          hookBackboxTableValues)
      .value(valueText("Translate Y", "%.2f"), &p.backboxTranslate[1], 0.25, 10, kStdHelp,
             hookBackboxTableValues)
      .value(valueText("Scale X", "%.3f"), &p.backboxScale[0], 0.005, 0.1, kStdHelp,
             hookBackboxTableValues)
      .value(valueText("Scale Y", "%.3f"), &p.backboxScale[1], 0.005, 0.1, kStdHelp,
             hookBackboxTableValues);
  b.info("#-Translate X:#r165##+ #cfff##c777#NOT USED", hookBackboxNotUsed)
      .info("#-Translate Y:#r165##+ #cfff##c777#NOT USED", hookBackboxNotUsed)
      .info("#-Scale X:#r165##+ #cfff##c777#NOT USED", hookBackboxNotUsed)
      .info("#-Scale Y:#r165##+ #cfff##c777#NOT USED", hookBackboxNotUsed);
  b.back();
  return b.change(snapshotBackboxSave);
}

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
      .sub(subText("BackBox"), t.backbox, "Set backbox position and scale.", hookBackbox);
  b.back().action("reset to DEFAULT#m350#", tableLightingReset);
  return b.end();
}

}  // namespace

void buildLightingPages(MenuTree& t) {
  t.lights = buildLights();
  t.postPre = buildPostPre();
  t.postBasic = buildPostBasic();
  t.backbox = buildBackbox();
  t.tableLighting1 = buildTableLighting(t, false);
  t.tableLighting2 = buildTableLighting(t, true);
}

}  // namespace tree
}  // namespace hud

// The camera-mode root lists, the WiiMote sub-lists, the non-arcade home list, the basic menu and
// the New Renderer question list.
#include "hud/hud_menu_tree_internal.h"
#include "settings/settings_records.h"

namespace hud {
namespace tree {

namespace {

settings::ProfileRecord& P() { return settings::liveProfile(); }

const char* const kBackboxModes[] = {"import from FP", "manual",     "Backglass", "Backglass stretch",
                                     "Full width",     "Backbox 1", "Backbox 2"};

ListBuilder& rootRow(ListBuilder& b, const char* mode, const char* help) {
  return b.add(new CMenuRoot(keep(std::string("#caaa#Mode:#r160# #cfff#") + mode),
                             &P().cameraMode, help));
}

void camPosition(ListBuilder& b, bool previews) {
  settings::ProfileRecord& p = P();
  b.section("Camera position");
  b.value(valueText("Cam X", "%.1f", previews ? "25" : nullptr), &p.camPos[0], 1, 20)
      .value(valueText("Cam Y", "%.1f", previews ? "04" : nullptr), &p.camPos[1], 1, 20)
      .value(valueText("Cam Z", "%.1f", previews ? "03" : nullptr), &p.camPos[2], 1, 20);
}

void standardOptions(ListBuilder& b, MenuList tableLighting, MenuList config) {
  b.section("Standard options");
  b.sub(subText("Table & Lighting"), tableLighting).sub("Config#m350#", config, "Configuration");
}

CMenuValueReal* realRow(const char* label, const char* preview, int component) {
  return new CMenuValueReal(valueText(label, "%.2f %s", preview), P().camPos,
                            menuTreeState().physicalCam, component, 1, 0.1, 1.0, kUnitHelp);
}

void buildWiimoteSubLists(MenuTree& t) {
  MenuTreeState& s = menuTreeState();
  {
    ListBuilder b("Calibration board");
    b.info(titleText("Calibration board"));
    static const char* const labels[6] = {"p2 X", "p2 Y", "p3 X", "p3 Y", "p4 X", "p4 Y"};
    for (int i = 0; i < 6; ++i) b.value(valueText(labels[i], "%.1f"), &s.boardLeds[i], 0.1, 5);
    b.back();
    t.calibrationBoard = b.end();
  }
  {
    ListBuilder b("Calibration");
    b.info(titleText("Calibration")).back();
    t.calibration = b.end();
  }
  {
    ListBuilder b("3 points");
    b.info(titleText("\"3 points\"")).action("Set Point#m350#", actSetPoint).back();
    t.threePoints = b.end();
  }
  t.calibrationBoard[0]->overlayKind = 3;
  t.calibration[0]->overlayKind = 2;
  t.threePoints[0]->overlayKind = 2;
}

void buildRoots(MenuTree& t) {
  settings::ProfileRecord& p = P();
  MenuTreeState& s = menuTreeState();
  {
    ListBuilder b("OFF");
    rootRow(b, "OFF", "ZAX is OFF. TURN IT ON!\nUse arrow RIGHT");
    t.roots[0] = b.change(rootChanged);
  }
  {
    ListBuilder b("Future Pinball");
    rootRow(b, "Future Pinball", "ZAX draws like Future Pinball.\nUse arrows LEFT/RIGHT");
    camPosition(b, false);
    standardOptions(b, t.tableLighting1, t.config);
    t.roots[1] = b.change(rootChanged);
  }
  {
    ListBuilder b("Static Cam");
    rootRow(b, "Static Cam", "ZAX! ZAX! ZAX!.\nUse arrows LEFT/RIGHT");
    camPosition(b, true);
    b.section("Camera real world position");
    b.add(new CMenuValueUnit(valueText("Cam Y", "%.1f %s"), 'd', &p.camPos[1], 1, 20, hostToUnit,
                             kUnitHelp))
        .add(new CMenuValueUnit(valueText("Cam Z", "%.1f %s"), 'd', &p.camPos[2], 1, 20,
                                hostToUnit, kUnitHelp));
    b.section("NEW Camera real world position");
    b.add(realRow("Cam X", "25", 0)).add(realRow("Cam Y", "04", 1)).add(realRow("Cam Z", "03", 2));
    standardOptions(b, t.tableLighting2, t.config);
    t.roots[2] = b.change(rootChanged);
  }
  {
    ListBuilder b("WiiMote Cam");
    rootRow(b, "WiiMote Cam", "ZAX want trace your head.\nUse arrows LEFT/RIGHT");
    b.section("Tracked cam position");
    b.add(new CMenuPoint("#-Cam:#r160##+ #cfff#%.1f#r70#,#l5# %.1f#r70#,#l5# %.1f#r70#",
                         &s.trackedCam[0], &s.trackedCam[1], &s.trackedCam[2], "readonly"),
          hookTrackedCam);
    b.section("WiiMote params");
    b.sw(switchText("Sesitivity"), &s.wiiSensitivity,
         {"Wii 1", "Wii 2", "Wii 3", "defalut", "High", "Wii 4", "Wii 5", "Max"},
         "Cams sesitivity.\nUse arrows LEFT/RIGHT", hookSensitivity);
    b.action("Swap Cams#m350#", actSwapCams);
    b.section("Head treacking params & commands");
    b.sub(subText("Calibration Board"), t.calibrationBoard)
        .sub(subText("Start calibration of WiiMotes"), t.calibration)
        .sub(subText("\"3 Points\""), t.threePoints, "Show ZAX where is your display.");
    standardOptions(b, t.tableLighting2, t.config);
    t.roots[3] = b.change(wiimoteRootChanged);
    t.roots[3][0]->overlayKind = 2;
  }
  {
    ListBuilder b("ZovevUvu");
    rootRow(b, "ZovevUvu", "ZAX! Hello Sailor.\nUse arrows LEFT/RIGHT");
    camPosition(b, false);
    double* axes[3] = {p.swayX, p.swayY, p.swayZ};
    static const char* const names[3] = {"X", "Y", "Z"};
    b.section("Sway movement ranges");
    for (int i = 0; i < 3; ++i) b.value(valueText(names[i], "%.3f"), &axes[i][0], 1, 10);
    b.section("Sway movement intervals");
    for (int i = 0; i < 3; ++i) b.value(valueText(names[i], "%.1f#r50##-s"), &axes[i][1], 0.1, 1.0);
    b.section("Sway movement delays");
    for (int i = 0; i < 3; ++i)
      b.value(valueText(names[i], "%.2f#r50##-s"), &axes[i][2], 0.05, 1.0);
    standardOptions(b, t.tableLighting2, t.config);
    t.roots[4] = b.change(rootChanged);
  }
}

void buildNonArcade(MenuTree& t) {
  ListBuilder b("Non-arcade home");
  b.sub(subText("Lights"), t.lights, "Light position & parameters")
      .sub(subText("Postprocess"), t.postPre, "contrast, brightness, gamma");
  b.section("Global options");
  b.sub(subText("Redefine keys"), t.redefineKeys)
      .sub(subText("Plugins"), t.plugins, "Config of plugins")
      .sub(subText("Addons"), t.addons)
      .sub(subText("Snapshot utility"), t.snapshot, "Set rotation & mirror of playfield snapshots")
      .sub(subText("DEV options"), t.dev, "Options for table developers.");
  appendSettingsBlock(b, "Copy settings to Basic menu#m350#",
                      "Undo all changes entered since sessions start");
  b.action("\\-7#-7\\Save tableName.xml#m350#", actSaveTableXml);
  b.sub("about ZAX#m350#", t.about, "info");
  t.nonArcade = b.end();
}

void buildQuestion(MenuTree& t) {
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
         hookNewRendererNotStarted)
      .info("\\0#2\\#caaa##-To use New Renderer ZAX must start with state: #c2f2#allowed",
            hookNewRendererNotStarted)
      .info("\\0#2\\#caaa##-You need to restart ZAX", hookNewRendererNotStarted);
  t.newRendererQuestion = b.end();
}

}  // namespace

void buildBasicMenu(MenuTree& t) {
  settings::ProfileRecord& p = P();
  MenuTreeState& s = menuTreeState();
  ListBuilder b("Basic menu");
  b.info("\\0#-2\\#cbbf##+ZAX basic menu#m350#");
  b.section("Light");
  b.value(valueText("Brightness", "%.2f"), &s.brightness, 0.02, 0.1,
          "Default: 0.0   Range: [-1, 1]", hookBrightnessProxy)
      .value(valueText("Day/Night balance", "%.2f"), &s.dayNight, 0.02, 0.1,
             "Default: 0.0   Range: [-1, +2]", hookDayNightProxy)
      .value(valueText("Lights reflections", "%.2f"), &s.reflections, 0.02, 0.1,
             "Default: 0.0   Range: [-1, +1]", hookReflectionsProxy);
  b.sw("#-Mode:#r100##+ #cfff#%s", &s.lightMode,
       {"FP 1", "FP 2", "New Renderer 1", "New Renderer 2"}, nullptr, hookModeProxy);
  b.sw(switchText("Bloom"), &s.bloom, {"none", "little bit", "a lot", "too much", "unknown"},
       nullptr, hookBloomPresetMatcher);
  b.sw(switchText("SSAO"), &s.ssao,
       {"none", "fastest / low", "fastest / hi", "fast / low", "fast / hi", "normal / low",
        "normal / hi", "slow / low", "slow / hi"},
       nullptr, hookAmbientOcclusionMirror);
  b.section("Table", hookAspectProxy);
  b.value(valueText("Scale", "%.3f"), &p.tableScale[1], 0.005, 0.05, kStdHelp, hookArcade)
      .value(valueText("Screen Aspect Dist.", "%.3f"), &s.aspect, 0.001, 0.01,
             "Default: 1.0\nI'm SAD when it is not 1.0", hookArcade)
      .value(valueText("Translate Y", "%.1f"), &p.tableTranslate[1], 1, 10, kStdHelp, hookArcade)
      .value(valueText("Translate Z", "%.1f"), &p.tableTranslate[2], 1, 10, kStdHelp, hookArcade)
      .value(valueText("Angle", "%.2f#r55# #-deg."), &p.tableRotation, 0.01, 0.5, kStdHelp,
             hookArcade);
  b.section("BackBox", hookBackbox);
  b.add(new CMenuSwitchMenu(switchText("Mode"), kBackboxModes, 7, &p.backboxMode, nullptr,
                            "#-import from FP: the table's own backbox placement.\n"
                            "#-manual: Translate and Scale below.\n"
                            "#-Backglass ... Backbox 2: ready presets."),
        hookBackbox);
  struct BoxRow {
    const char* label;
    const char* conversion;
    double* v;
    double step, fast;
  } const box[4] = {{"Translate X", "%.2f", &p.backboxTranslate[0], 0.25, 10},
                    {"Translate Y", "%.2f", &p.backboxTranslate[1], 0.25, 10},
                    {"Scale X", "%.3f", &p.backboxScale[0], 0.005, 0.1},
                    {"Scale Y", "%.3f", &p.backboxScale[1], 0.005, 0.1}};
  for (const BoxRow& r : box) {
    b.value(keep(std::string("#c444##-") + r.label + ":#r165##+ #cfff#" + r.conversion), r.v,
            r.step, r.fast, kStdHelp, hookBackboxPreset);
    b.value(valueText(r.label, r.conversion), r.v, r.step, r.fast, kStdHelp, hookBackboxManual);
  }
  b.section("Camera/Player", hookArcade);
  b.add(realRow("Cam Y", "04", 1), hookArcade).add(realRow("Cam Z", "03", 2), hookArcade);
  b.sub("\\-7#\\#cfff#Options#m350#", t.options);
  t.basic = b.end();
}

void buildRootPages(MenuTree& t) {
  buildWiimoteSubLists(t);
  buildNonArcade(t);
  buildQuestion(t);
  buildRoots(t);
}

}  // namespace tree
}  // namespace hud

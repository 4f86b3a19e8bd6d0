// Config, Options and the pages below them: Reality, Stereo 3D, Snapshot utility, Player
// Tracking with the filter pages, Cam Filtering Tester, Redefine keys, Plugins, Addons with Kick
// and Trails, DEV options, about (the Animation Sequencer is in hud_menu_tree_sequences.cpp).
#include "hud/hud_keys.h"
#include "hud/hud_menu_tree_internal.h"
#include "render/render_developer_page.h"
#include "settings/settings_records.h"
#include "tracking/tracking_filter_tester.h"

namespace hud {
namespace tree {

namespace {

const char* const kMenuTypes[] = {"Basic >", "< Advanced"};
constexpr const char* kNrHelp =
    "To use New Renderer this option must be set to #cfff#allowed#caaa#\n ... and "
    "#cfff#New Renederer#caaa# must be selected as #cfff#Light System#cfff#";
constexpr const char* kNrHelpAddons =
    "To use New Renderer this option must be set to #cfff#allowed#c777#\n ... and "
    "#cfff#New Renederer#c777# must be selected as #cfff#Light System#cfff#";
constexpr const char* kForceArcadeHelp =
    "In Future Pinabll menu \"Video \\ Rendering Options\" you can enable Arcade Mode\n"
    "If you don't Enable it in FP, ZAX can force own Arcade Mode.";

settings::GlobalBlock& G() { return settings::globalBlock(); }
settings::ProfileRecord& P() { return settings::liveProfile(); }

ListBuilder& menuTypeRow(ListBuilder& b, const char* text) {
  return b.add(new CMenuSwitchMenu(text, kMenuTypes, 2, &menuTreeState().menuType),
               hookMenuTypeProxy);
}

CMenuValueUnit* unitRow(const char* text, double* v, double step, double fast, UnitConvert conv,
                        const char* help) {
  return new CMenuValueUnit(text, 'd', v, step, fast, conv, help);
}

MenuList buildReality() {
  settings::GlobalBlock& g = G();
  ListBuilder cab("Reality: Cab");
  cab.add(unitRow(valueText("Shift-Y", "%.2f %s", "12"), &g.shiftY, 0.05, 1.0, inchesToUnit,
                  "Distance from surface, used in \"3 points\" setup"))
      .add(unitRow(valueText("Front glass pos.", "%.2f %s", "01"), &g.frontGlassPos, 0.05, 1.0,
                   inchesToUnit, "Distance from the glass to display - front"))
      .add(unitRow(valueText("Rear glass pos.", "%.2f %s", "01"), &g.rearGlassPos, 0.05, 1.0,
                   inchesToUnit, "Distance from the glass to display - rear"))
      .add(unitRow(valueText("Front Cab Height", "%.2f %s", "01"), &g.frontCabHeight, 0.05, 1.0,
                   inchesToUnit, "Cabin height from the floor - front"))
      .add(unitRow(valueText("Rear Cab Height", "%.2f %s", "01"), &g.rearCabHeight, 0.05, 1.0,
                   inchesToUnit, "Cabin height from the floor - rear"))
      .back();
  MenuList cabList = cab.change(cabinetUpdate);
  ListBuilder desk("Reality: Desktop");
  desk.value(valueText("TV angle", "%.1f#r65##- deg", "01"), &g.tvAngle, 1.0, 0.1, kUnitHelp)
      .back();
  MenuList deskList = desk.change(cabinetUpdate);

  ListBuilder b("Reality");
  b.info(titleText("Reality")).back("back to previous menu#m350#");
  b.section("Physical dimensions");
  b.value("#@21#-TV size:#r165##+ #cfff#%.1f#r65##- inch", &g.tvSize, 1.0, 0.1, kUnitHelp);
  b.sw(switchText("Units", "01"), &g.units, {"inch >", "< cm"}, "Units [inches / cm]");
  b.add(new CMenuSwitchSubmenu("\\-7#-7\\#-Mode:#r165##+ #cfff#%s",
                               valueArray({"Cab >", "< Desktop"}), 2, &g.cabMode,
                               listArray({cabList, deskList}), "Cab or Desktop?"));
  return b.end();
}

MenuList stereoTail(ListBuilder& b) { return b.back().change(stereoSave); }

MenuList buildStereo() {
  settings::GlobalBlock& g = G();
  ListBuilder none("Stereo 3D: disable");
  MenuList noneList = stereoTail(none);
  MenuList passive[2];
  for (int i = 0; i < 2; ++i) {
    ListBuilder p(i == 0 ? "Stereo 3D: split screen" : "Stereo 3D: interlaced");
    p.sw(switchText("Split"), &g.split, {"vertical >", "< horizontal"})
        .sw(switchText("Direction"), &g.direction, {"+ >", "< -"},
            "Half pixel shif for second Eye");
    passive[i] = stereoTail(p);
  }
  // Anaglyph modes.
  MenuList ana[6];
  for (int m = 0; m < 6; ++m) {
    static const char* const names[] = {"Half-Color", "Optimized",   "Anachrome",
                                        "Triochrome", "ColorCode3D", "Anachrome HC"};
    ListBuilder a(keep(std::string("Stereo 3D: anaglyph ") + names[m]));
    if (m < 2) {
      a.value(valueText("Gamma", "%.2f"), &g.anaglyphGamma, 0.01, 0.1, "Gamma correction");
    } else {
      a.value(valueText("Contrast", "%.2f"), &g.anaglyphContrast, 0.01, 0.1,
              "Better left between 0.5 and 1.0")
          .value(valueText("Deghost", "%.2f"), &g.anaglyphDeghost, 0.01, 0.1,
                 "Amount of deghosting (via channel subtraction)");
    }
    if (m == 5) {
      static const char* const parts[] = {"\\0#2\\#caaa##-Left eye#m350#",
                                          "\\0#2\\#caaa##-Right eye#m350#",
                                          "\\0#2\\#caaa##-combined#m350#"};
      for (int e = 0; e < 3; ++e) {
        double lo = e < 2 ? 0.01 : 0.2, hi = e < 2 ? 10.0 : 3.0;
        double blo = e < 2 ? -0.9 : -0.5, bhi = e < 2 ? 0.9 : 0.5;
        a.info(parts[e]);
        a.add(new CMenu4F("#-Saturation:#r110##+ #-#.%.2f#r70##+ | #-#.%.2f#r70##+ | "
                          "#-#.%.2f#r70##+",
                          g.anaMatSaturation[e], lo, hi));
        a.add(new CMenu4F("#-Contrast:#r110##+ #-#.%.2f#r70##+ | #-#.%.2f#r70##+ | "
                          "#-#.%.2f#r70##+",
                          g.anaMatContrast[e], lo, hi));
        a.add(new CMenu4F("#-Brighness:#r110##+ #-#.%.2f#r70##+ | #-#.%.2f#r70##+ | "
                          "#-#.%.2f#r70##+",
                          g.anaMatBrightness[e], blo, bhi));
      }
      a.add(new CMenuValue(valueText("Gamma", "%.2f"), 'f', &g.anaMatGamma, 0.01, 0.1, kStdHelp));
    }
    ana[m] = stereoTail(a);
  }
  ListBuilder anaglyph("Stereo 3D: anaglyph");
  anaglyph.add(new CMenuSwitchSubmenu(
      switchText("AnaglyphMode"),
      valueArray({"Half-Color >", "< Optimized >", "< Anachrome >", "< Triochrome >",
                  "< ColorCode3D >", "< Anachrome HC"}),
      6, &g.anaglyphMode, listArray({ana[0], ana[1], ana[2], ana[3], ana[4], ana[5]})));
  MenuList anaglyphList = anaglyph.change(stereoSave);
  ListBuilder shutter("Stereo 3D: shutter glasses");
  shutter.sw(switchText("Sequence"), &g.shutterSequence, {"normal >", "< swaped"});
  MenuList shutterList = stereoTail(shutter);

  ListBuilder b("Stereo 3D");
  b.info(titleText("Stereo View - REAL 3D")).back(kBackFirst);
  b.add(unitRow(valueText("Eyes separation", "%.2f %s"), &g.eyeSeparationCm, 0.05, 1.0,
                centimetresToUnit, "Distance between eyes (default: 6.5 cm / ~2.5 in.)"));
  b.sw(switchText("Swap Eyes"), &g.swapEyes, {"normal >", "< swaped"});
  b.sw(switchText("On start 3D is"), &g.stereoOnStart, {"#c3a3#ON >", "#ca33#< OFF"});
  b.add(new CMenuSwitchSubmenu(
      "\\-7#-7\\#-3D mode:#r165##+ #cfff#%s",
      valueArray({"disable >", "< passive - split screen >", "< passive - interleced >",
                  "< anaglyph >", "< active - shutter glasses"}),
      5, &g.stereoMode, listArray({noneList, passive[0], passive[1], anaglyphList, shutterList}),
      "Select Stereo 3D Mode"));
  return b.change(stereoSave);
}

MenuList buildSnapshot() {
  settings::GlobalBlock& g = G();
  ListBuilder b("Snapshot utility");
  b.info("#caaa##-Snapshot utility#m350#").back(kBackFirst);
  b.sw(switchText("Flip playfield"), &g.snapshotFlip,
       {"none >", "< vertical >", "< horizontal >", "< both"}, "Flip playfield image before save.");
  b.sw(switchText("Rotate playfield"), &g.snapshotRotate,
       {"0 deg. >", "< 90 deg. >", "< 180 deg. >", "< 270 deg."},
       "Rotate playfield image before save.");
  b.back();
  return b.change(snapshotBackboxSave);
}

MenuList buildFilterTester() {
  MenuTreeState& s = menuTreeState();
  tracking::TesterSettings& t = tracking::testerSettings();
  s.showDots = t.showDots ? 1 : 0;
  s.fakeCam = t.fakeCamera ? 1 : 0;
  ListBuilder b("Cam Filtering Tester");
  b.info(titleText("Cam Filtering Tester"));
  b.sw(switchText("Show dots"), &s.showDots, {"NO", "YES"}, "Display more dots on ZAX menu.",
       hookTesterMirror);
  b.sw(switchText("Fake CAM"), &s.fakeCam, {"NO", "YES"},
       "In Happy Cab mode imitate real camera: add jittering.", hookTesterMirror);
  b.value(valueText("rnd range", "%.1f"), &t.rndRange, 1, 10)
      .value(valueText("Cam FPS", "%.1f"), &t.camFps, 1, 10)
      .value(valueText("Cam FPS instability", "%.1f"), &t.camFpsInstability, 1, 10)
      .value("#-Cam Delay:#r165##+ #cfff#%.1f [ms]", &t.camDelayMs, 1, 10);
  b.back();
  return b.end();
}

// Help texts of the smoothing rows.
constexpr const char* kHelpSpeed =
    "Level of speed required to move. Bigger value will decrease jittering but increase "
    "latency.\n[0.1 - 50.00] Default: 5.0";
constexpr const char* kHelpExponent = "[0.1 - 5.0] Default: 1.5";
constexpr const char* kHelpAddLatency =
    "Additiona filtering based on first Latency filter.\n[0 - 500]ms Default: 0";
constexpr const char* kHelpMinDist =
    "Minimal required player move required to move camera.\n[0 - 50.0] Default: 0";
constexpr const char* kHelpAccel = "Level of move acceleration used in calcs.\n[0.00 - 1.00] Default: 0.5";
constexpr const char* kHelpPredict = "Number of predicted player positions.\n[0.0 - 30.00] Default: 1.0";
constexpr const char* kHelpSteps =
    "Number of previous player positions used in calculations.\n[3-10] Default: 4";
constexpr const char* kHelpRange = "[1.0 - 10.0] Default: 1.0 - no filtering";
constexpr const char* kHelpAvgSteps =
    "[1-3] Default: 3\nPlayer move speed is calculated as average from X frames.";
constexpr const char* kHelpInFuture3 = "[-50.0 - 300.0 ms] Default: 0.0 ms";
constexpr const char* kHelpAdvance =
    "[0.5 - 3.0] Default: 1.0. Calc player position X frames in advance.";

MenuList filterTail(ListBuilder& b) { return b.back().change(cabinetUpdate); }

MenuList buildPlayerTracking(MenuList tester) {
  settings::GlobalBlock& g = G();
  MenuTreeState& s = menuTreeState();
  MenuList modes[6];
  {
    ListBuilder b("Smoothing: None");
    modes[0] = filterTail(b);
  }
  {
    ListBuilder b("Smoothing: Latency");
    b.value("\\-7\\#-Min dist:#r165##+ #cfff#%.1f", &g.latencyMinDist, 0.5, 5,
            "Player postion anti-jittering")
        .value(valueText("Latency", "%.0f#- ms"), &g.latencyMs, 1, 10,
               "Player postion anti-jittering");
    modes[1] = filterTail(b);
  }
  {
    ListBuilder b("Smoothing: Accel mk3");
    b.section("Primary jittering filter.")
        .value(valueText("Speed modifier", "%.2f"), &g.accelSpeedModifier, 0.01, 0.2, kHelpSpeed)
        .value(valueText("Exponent", "%.3f"), &g.accelExponent, 0.001, 0.02, kHelpExponent)
        .section("Additional jittering filter.")
        .value(valueText("Latency", "%.0f#- ms"), &g.accelLatency, 1, 10, kHelpAddLatency)
        .value(valueText("Min dist", "%.1f"), &g.accelMinDist, 0.5, 5, kHelpMinDist);
    modes[2] = filterTail(b);
  }
  {
    ListBuilder b("Smoothing: Predict");
    b.section("Primary jittering filter.")
        .value(valueText("Speed modifier", "%.2f"), &g.predictSpeedModifier, 0.01, 0.2,
               kHelpSpeed)
        .value(valueText("Exponent", "%.3f"), &g.predictExponent, 0.001, 0.02, kHelpExponent)
        .section("Predic of next position.")
        .value(valueText("Acceleration", "%.2f"), &g.predictAcceleration, 0.01, 0.1, kHelpAccel)
        .value(valueText("Predict", "%.2f"), &g.predictPredict, 0.01, 0.1, kHelpPredict)
        .value(valueText("Steps", "%.0f"), &g.predictSteps, 1, 1, kHelpSteps)
        .section("Additional jittering filter.")
        .value(valueText("Latency", "%.0f#- ms"), &g.predictLatency, 1, 10, kHelpAddLatency)
        .value(valueText("Min dist", "%.1f"), &g.predictMinDist, 0.5, 5, kHelpMinDist);
    modes[3] = filterTail(b);
  }
  {
    ListBuilder b("Smoothing: Predict v2");
    b.section("Predict player position")
        .value(valueText("in future", "%.1f ms"), &g.predict2InFuture, 0.5, 5, "Default: 10.0 ms")
        .section("Jittering filter.")
        .value(valueText("Speed modifier", "%.2f"), &g.predict2SpeedModifier, 0.01, 0.2,
               kHelpSpeed)
        .value(valueText("Exponent", "%.3f"), &g.predict2Exponent, 0.001, 0.02, kHelpExponent)
        .section("Additional jittering filter.")
        .value(valueText("Latency", "%.0f#- ms"), &g.predict2Latency, 1, 10, kHelpAddLatency);
    modes[4] = filterTail(b);
  }
  {
    ListBuilder b("Smoothing: Predict v3");
    b.section("Predict player position")
        .sw(switchText("Set Framerate"), &g.setFramerateManual, {"auto", "manual"})
        .value(valueText("Framerate", "%.2f"), &g.framerate, 0.05, 1.0, "[10.0-150.0]",
               hookFrameRateManual)
        .add(new CMenuValue(valueText("Framerate", "%.2f"), 'd', &s.measuredFrameRateShown, 0, 0,
                            "readonly"),
             hookFrameRateAuto)
        .section("Jittering filter")
        .value(valueText("Range", "%.2f"), &g.predict3Range, 0.01, 0.5, kHelpRange)
        .value(valueText("Exponent", "%.2f"), &g.predict3Exponent, 0.01, 0.2, kHelpExponent)
        .section("Lag filter.")
        .sw(switchText("avg speed steps"), &g.avgSpeedSteps, {"1 >", "< 2 >", "< 3"},
            kHelpAvgSteps)
        .value(valueText("in future", "%.1f ms"), &g.predict3InFuture, 0.5, 5, kHelpInFuture3)
        .section("Smooth cam move.")
        .value(valueText("Frames in advance", "%.1f#-"), &g.framesInAdvance, 0.1, 1.0,
               kHelpAdvance);
    modes[5] = filterTail(b);
  }
  ListBuilder manual("Filtering: Manual");
  manual.section("ZAX Tools")
      .sub(subText("Cam Filtering Test"), tester)
      .section("Cam move smoothing")
      .add(new CMenuSwitchSubmenu(
          switchText("Mode"),
          valueArray({"None >", "< Latency >", "< Accel mk3 >", "< Predict >", "< Predict v2 >",
                      "< Predict v3"}),
          6, &g.filterType,
          listArray({modes[0], modes[1], modes[2], modes[3], modes[4], modes[5]}),
          "Select smoothing algorithm"));
  MenuList manualList = manual.end();
  ListBuilder autoB("Filtering: Auto");
  MenuList autoList = filterTail(autoB);

  ListBuilder b("Player Tracking");
  b.info(titleText("Player Tracking Options")).back(kBackFirst);
  b.section("Tracked IR-LEDs");
  b.sw(switchText("Num of leds"), &g.numLeds, {"single led >", "< two leds"});
  b.sw(switchText("Eye"), &g.eye, {"left >", "< center >", "< right"},
       "In normal mode (not Stereo 3D)");
  b.add(new CMenuSwitchSubmenu(switchText("Filtering"), valueArray({"Auto >", "< Manual"}), 2,
                               &g.filteringManual, listArray({autoList, manualList}),
                               "Select smoothing config type."));
  return b.end();
}

void keysResetAction(int) { resetKeys(); }

MenuList buildRedefineKeys() {
  static const char* const names[kBindingCount] = {
      "Menu",     "Menu2",    "Left",       "Right",
      "Up",       "Down",     "Enter",      "Snapshot",
      "3DSwitch", "Save TableName.xml", "Head Tracking On/Off", "Force Arcade Mode On/Off"};
  ListBuilder b("Redefine keys");
  b.info(titleText("Redefine keys")).back(kBackFirst);
  for (int i = 0; i < kBindingCount; ++i)
    b.add(new CMenuKey(keep(std::string("#-") + names[i] + ":#r225##+ #cfff#%s#r65#"),
                       &keyCodes[i], captureKey));
  b.action("\\-7\\reset to DEFAULT#m350#", keysResetAction);
  b.back();
  return b.end();
}

MenuList buildPlugins(MenuTree& t) {
  ListBuilder none("Plugins: No Plugins");
  none.back();
  pluginSwitchLists()[0] = none.end();
  ListBuilder b("Plugins");
  b.info(titleText("Plugins")).back(kBackFirst);
  t.pluginSwitch = new CMenuSwitchSubmenu("\\0#-7\\#-Plugin:#r165##+ #cfff#%s",
                                          pluginSwitchValues(), 1,
                                          &menuTreeState().pluginSelection, pluginSwitchLists(),
                                          "Select Plugin");
  b.add(t.pluginSwitch);
  return b.end();
}

ListBuilder& forceArcadeRow(ListBuilder& b, const char* yes) {
  settings::GlobalBlock& g = G();
  return b.add(new CMenuSwitchMenu(switchText("Force Arcade Mode"),
                                   valueArray({"#cf22#No >", yes}), 2, &g.forceArcadeMode, nullptr,
                                   kForceArcadeHelp),
               hookForceArcadeAvailable);
}

MenuList buildKick() {
  settings::GlobalBlock& g = G();
  ListBuilder b("Config Kick");
  b.info(titleText("\"Kick\""));
  b.section("Target pos")
      .value(valueText("Vertical Rotation", "%.1f"), &g.kickVertRotation, 0.5, 5)
      .value(valueText("Vertical Shift", "%.1f"), &g.kickVertShift, 0.5, 5)
      .value(valueText("Horizontal Shift", "%.1f"), &g.kickHorizShift, 0.5, 5)
      .section("Ball borders - Vertical")
      .value(valueText("Low", "%.1f"), &g.kickVertLow, 0.5, 5)
      .value(valueText("High", "%.1f"), &g.kickVertHigh, 0.5, 5)
      .section("Ball borders - Horizontal")
      .value(valueText("Low", "%.1f"), &g.kickHorizLow, 0.5, 5)
      .value(valueText("High", "%.1f"), &g.kickHorizHigh, 0.5, 5);
  b.back();
  return b.end();
}

MenuList buildTrails() {
  settings::GlobalBlock& g = G();
  ListBuilder b("Config Trails");
  b.info(titleText("\"Trails\""));
  b.value(valueText("Level", "%.3f"), &g.trailsLevel, 0.001, 0.1);
  b.sw(switchText("Colors"), &g.trailsColors,
       {"FFFFFF", "FFFF7f", "FF0000", "FF6A00", "FFD800", "B6FF00", "4CFF00", "00FF21", "00FF90",
        "00FFFF", "0094FF", "0026FF", "4800FF", "B200FF", "FF00DC", "FF006C"},
       "Select Color");
  b.back();
  return b.end();
}

MenuList buildAddons(MenuList kick, MenuList trails) {
  settings::GlobalBlock& g = G();
  settings::ProfileRecord& p = P();
  ListBuilder b("Addons");
  b.info(titleText("Addons")).back(kBackFirst);
  menuTypeRow(b, "\\-7\\#-Menu type:#r165##+ #cfff#%s");
  forceArcadeRow(b, "< Yes");
  b.sw(switchText("New Renderer state"), &g.newRendererState, {"forbidden", "allowed"},
       kNrHelpAddons);
  b.section("\"Kick\"");
  b.sw(switchText("Default"), &g.kickDefault, {"#cf22#off >", "#c2f2#< on"},
       "#-Help:\n#-Default state of \"Kicked\" effect used when #ceee#State#caaa# is set to "
       "#ceee#use global#caaa#.");
  b.sw(switchText("State"), &p.kickState, {"#cf22#Off >", "#cff2#< Use global >", "#c2f2#< On"});
  b.sub(subText("Config \"Kick\""), kick, "Configure \"Kick\" effect");
  b.section("\"Trails\"");
  b.sw(switchText("Default"), &g.trailsDefault, {"#cf22#off >", "#c2f2#< on"},
       "#-Help:\n#-Default state of \"Trails\" effect used when #ceee#State#caaa# is set to "
       "#ceee#use global#caaa#.");
  b.sw(switchText("State"), &p.trailsState,
       {"#cf22#Off >", "#cff2#< Use global >", "#c2f2#< On"});
  b.sub(subText("Config \"Trails\""), trails, "Configure \"Trails\" effect");
  b.back();
  return b.end();
}

MenuList buildDev(MenuTree& t) {
  MenuTreeState& s = menuTreeState();
  settings::GlobalBlock& g = G();
  ListBuilder b("DEV options");
  b.info(titleText("DEV options"));
  b.info("\\-7#2\\#caaa##-#c777##-Height Map#m350#");
  render::MaterialEditor& e = render::materialEditor();
  int count = 0;
  const char* const* values = render::materialSelectorValues(&count);
  t.materialSelector = new CMenuSwitchMenu("#-!texture =#r165##+ #cfff#%s", values, count, &e.texture,
                                           nullptr, "Select Texture");
  b.add(t.materialSelector);
  b.value("#-!heightMap_scale =#r165##+ #cfff#%.3f#r65#", &e.heightMapScale, 0.001, 0.05)
      .value("#-!heightMap_bias =#r165##+ #cfff#%.3f#r65#", &e.heightMapBias, 0.001, 0.05)
      .value("#-!shininess =#r165##+ #cfff#%.2f#r65#", &e.shininess, 0.01, 0.5)
      .value("#-!specularLevel =#r165##+ #cfff#%.2f#r65#", &e.specularLevel, 0.01, 0.5)
      .value("#-!specularBalance =#r165##+ #cfff#%.2f#r65#", &e.specularBalance, 0.01, 0.5)
      .value("#-!specularColorRed =#r165##+ #cfff#%.3f#r65#", &e.specularColor[0], 0.01, 0.5)
      .value("#-!specularColorGreen =#r165##+ #cfff#%.3f#r65#", &e.specularColor[1], 0.01,
             0.5)
      .value("#-!specularColorBlue =#r165##+ #cfff#%.3f#r65#", &e.specularColor[2], 0.01,
             0.5);
  b.info("");
  b.sw(switchText("Draw mode"), &render::drawMode(), {"ordinary", "grey", "normals", "grey+normals"},
       "Works only with New Renderer");
  b.sw(switchText("Mode"), &g.newRendererState, {"Compatibilty", "Disabled", "Enabled"});
  b.back();
  b.add(new CMenuValue(valueText("GLSL program changes", "%d"), 'i', &s.glslProgramChangesShown, 0,
                       0, "readonly"),
        hookGlslCounter);
  b.sw(switchText("Use OneShader"), &g.useOneShader, {"off", "on"});
  return b.end();
}

MenuList buildAbout() {
  ListBuilder b("about ZAX");
  b.info("#cfff##-ZAX#r80# #c777#v1.2-115#m350#")
      .info("#caaa#Head tracking, stereo 3D and a new renderer for Future Pinball")
      .info("#caaa#Thanks to the players who tested every cabinet and desktop set-up")
      .info("#caaa#Thanks to the table authors for their tables");
  b.sw(switchText("Flip ZAX menu"), &G().flipMenu, {"0 deg. >", "< 90 deg. >", "< -90 deg."},
       "Rotate ZAX menu");
  b.back();
  return b.change(cabinetUpdate);
}

}  // namespace

void buildConfigPages(MenuTree& t) {
  t.reality = buildReality();
  t.stereo = buildStereo();
  t.snapshot = buildSnapshot();
  t.filterTester = buildFilterTester();
  t.playerTracking = buildPlayerTracking(t.filterTester);
  t.redefineKeys = buildRedefineKeys();
  t.plugins = buildPlugins(t);
  t.configKick = buildKick();
  t.configTrails = buildTrails();
  t.addons = buildAddons(t.configKick, t.configTrails);
  t.animSequencer = buildAnimSequencer();
  t.dev = buildDev(t);
  t.about = buildAbout();

  {
    ListBuilder b("Config");
    b.info(titleText("Configuration")).back(kBackFirst);
    menuTypeRow(b, switchText("Menu type"));
    b.sub(subText("Reality"), t.reality, "Tell ZAX about your cabinet.")
        .sub(subText("Stereo 3D"), t.stereo)
        .sub(subText("Snapshot utility"), t.snapshot,
             "Set rotation & mirror of playfield snapshots")
        .sub(subText("Player Tracking"), t.playerTracking, "Cam move smoothins.")
        .sub(subText("Redefine keys"), t.redefineKeys)
        .sub(subText("Plugins"), t.plugins, "Config of plugins")
        .sub(subText("Addons"), t.addons)
        .sub(subText("Animation Sequencer"), t.animSequencer, "Configure animation sequences")
        .sub(subText("DEV options"), t.dev, "Options for table developers.");
    b.back();
    appendSettingsBlock(b, "Copy settings to Basic menu#m350#",
                        "Undo all changes entered since sessions start");
    b.action("\\-7#-7\\Save tableName.xml#m350#", actSaveTableXml);
    b.sub("about ZAX#m350#", t.about, "info");
    t.config = b.end();
  }
  {
    ListBuilder b("Options");
    b.info(titleText("Options")).back(kBackFirst);
    menuTypeRow(b, switchText("Menu type"));
    b.sw(switchText("New Renderer state"), &G().newRendererState,
         {"#cf22#forbidden >", "#c2f2#< allowed"}, kNrHelp);
    forceArcadeRow(b, "#c2f2#< Yes");
    b.sub(subText("Redefine keys"), t.redefineKeys)
        .sub(subText("Postprocess"), t.postBasic, "contrast, brightness, gamma, blur")
        .sub(subText("Snapshot utility"), t.snapshot,
             "Set rotation & orientation of playfield snapshots");
    b.section("in Arcade Mode", hookArcade)
        .sub(subText("Reality"), t.reality, "Tell ZAX about your cabinet", hookArcade)
        .sub(subText("Stereo 3D"), t.stereo, nullptr, hookArcade)
        .info("\\-7#0\\Head Tracking is available#m350#", hookArcade)
        .info("only in ADVANCED menu#m350#", hookArcade);
    b.back();
    appendSettingsBlock(b, "Copy settings to Advanced menu#m350#",
                        "Undo all changes since session started");
    t.options = b.end();
  }
}

}  // namespace tree
}  // namespace hud

// Config, Options and the pages below them: Reality, Snapshot utility, Redefine keys, Plugins,
// Addons with Kick and Trails, DEV options, about (Stereo 3D, Player Tracking and the Animation
// Sequencer have files of their own).
#include <cstring>

#include "camera/camera_frame.h"
#include "hud/hud_keys.h"
#include "hud/hud_menu_settings_save.h"
#include "hud/hud_menu_tree_internal.h"
#include "render/render_developer_page.h"
#include "render/render_draw.h"
#include "settings/settings_records.h"

namespace hud {

// "Menu type" stands for the global "basic menu" flag.
bool reconcileMenuType() {
  MenuTreeState& s = menuTreeState();
  settings::GlobalBlock& g = settings::globalBlock();
  // The value -1 means the switch has not been read yet, so the first call loads it from the
  // global flag and later calls write the switch back. For example, basicMenu 1 gives menuType 0,
  // which is index 0 of kMenuTypes ("Basic >"), and picking index 1 stores basicMenu 0. The
  // function always returns true.
  if (s.menuType == -1) s.menuType = 1 - (g.basicMenu ? 1 : 0);
  else g.basicMenu = s.menuType > 0 ? 0 : 1;
  return true;
}

namespace tree {

namespace {

// The switch stores an index into this array, so its order must stay Basic then Advanced to match
// the 0/1 mapping in reconcileMenuType.
const char* const kMenuTypes[] = {"Basic >", "< Advanced"};
// The Options page uses this help text and the Addons page uses kNrHelpAddons; the two differ only
// in one embedded colour code.
constexpr const char* kNrHelp =
    "To use New Renderer this option must be set to #cfff#allowed#caaa#\n ... and "
    "#cfff#New Renederer#caaa# must be selected as #cfff#Light System#cfff#";
constexpr const char* kNrHelpAddons =
    "To use New Renderer this option must be set to #cfff#allowed#c777#\n ... and "
    "#cfff#New Renederer#c777# must be selected as #cfff#Light System#cfff#";
constexpr const char* kForceArcadeHelp =
    "In Future Pinabll menu \"Video \\ Rendering Options\" you can enable Arcade Mode\n"
    "If you don't Enable it in FP, ZAX can force own Arcade Mode.";

// These are shorthands for the shared global block and the live profile record that the rows below
// bind to by pointer.
settings::GlobalBlock& G() { return settings::globalBlock(); }
settings::ProfileRecord& P() { return settings::liveProfile(); }

// Each menu-type row on the Config, Options and Addons pages binds to the same
// menuTreeState().menuType and runs reconcileMenuType as its hook, so a change on one page shows
// on the others.
ListBuilder& menuTypeRow(ListBuilder& b, const char* text) {
  return b.add(new CMenuSwitchMenu(text, kMenuTypes, 2, &menuTreeState().menuType),
               reconcileMenuType);
}

// The Reality page's lengths are kept in inches and shown in the chosen unit.
double inchesToUnit(double inches, const char* unit) {
  // A unit text containing "cm" scales by 2.54 (10 inches shows as 25.4), while a null or any
  // other unit text leaves the value as is.
  return unit && std::strstr(unit, "cm") ? inches * 2.54 : inches;
}

CMenuValueUnit* unitRow(const char* text, double* v, double step, double fast, UnitConvert conv,
                        const char* help) {
  return new CMenuValueUnit(text, 'd', v, step, fast, conv, help);
}

MenuList buildReality() {
  settings::GlobalBlock& g = G();
  ListBuilder cab("Reality: Cab");
  // Every cab length steps by 0.05 or by 1.0 on the fast step, and each is stored in inches and
  // converted only for display.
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
  // A change to any cab or desktop row runs cabinetUpdate, which recomputes the cabinet matrices
  // and saves changed files.
  MenuList cabList = cab.change(cabinetUpdate);
  ListBuilder desk("Reality: Desktop");
  desk.value(valueText("TV angle", "%.1f#r65##- deg", "01"), &g.tvAngle, 1.0, 0.1, kUnitHelp)
      .back();
  MenuList deskList = desk.change(cabinetUpdate);

  // Both mode lists are built before this page because the Mode switch below takes them as its
  // submenus.
  ListBuilder b("Reality");
  b.info(titleText("Reality")).back("back to previous menu#m350#");
  b.section("Physical dimensions");
  b.value("#@21#-TV size:#r165##+ #cfff#%.1f#r65##- inch", &g.tvSize, 1.0, 0.1, kUnitHelp);
  // Index 0 is inch and 1 is cm. The unit rows choose their display by looking for "cm" in the
  // unit text, not by reading this index.
  b.sw(switchText("Units", "01"), &g.units, {"inch >", "< cm"}, "Units [inches / cm]");
  // The cabMode value (0 or 1) selects cabList or deskList, in the order given to listArray.
  b.add(new CMenuSwitchSubmenu("\\-7#-7\\#-Mode:#r165##+ #cfff#%s",
                               valueArray({"Cab >", "< Desktop"}), 2, &g.cabMode,
                               listArray({cabList, deskList}), "Cab or Desktop?"));
  return b.end();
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
  // A change on this page saves only when the snapshot or backbox bytes of the global block differ
  // from the last check.
  b.back();
  return b.change(snapshotBackboxSave);
}

void keysResetAction(int) { resetKeys(); }

MenuList buildRedefineKeys() {
  // The name at index i labels the key stored in keyCodes[i], so this order must follow the
  // binding order of keyCodes.
  static const char* const names[kBindingCount] = {
      "Menu",     "Menu2",    "Left",       "Right",
      "Up",       "Down",     "Enter",      "Snapshot",
      "3DSwitch", "Save TableName.xml", "Head Tracking On/Off", "Force Arcade Mode On/Off"};
  ListBuilder b("Redefine keys");
  b.info(titleText("Redefine keys")).back(kBackFirst);
  for (int i = 0; i < kBindingCount; ++i)
    b.add(new CMenuKey(keep(std::string("#-") + names[i] + ":#r225##+ #cfff#%s#r65#"),
                       &keyCodes[i], captureKey));
  // This row restores every binding through resetKeys.
  b.action("\\-7\\reset to DEFAULT#m350#", keysResetAction);
  b.back();
  return b.end();
}

MenuList buildPlugins(MenuTree& t) {
  ListBuilder none("Plugins: No Plugins");
  none.back();
  // Slot 0 of the shared plugin lists is filled with the empty "No Plugins" page before the switch
  // is created over those lists.
  pluginSwitchLists()[0] = none.end();
  ListBuilder b("Plugins");
  b.info(titleText("Plugins")).back(kBackFirst);
  // The switch is created with a count of 1 and stored in t.pluginSwitch, so other code can reach
  // it later through the tree.
  t.pluginSwitch = new CMenuSwitchSubmenu("\\0#-7\\#-Plugin:#r165##+ #cfff#%s",
                                          pluginSwitchValues(), 1,
                                          &menuTreeState().pluginSelection, pluginSwitchLists(),
                                          "Select Plugin");
  b.add(t.pluginSwitch);
  return b.end();
}

// ZAX's arcade mode can be forced only while the host does not draw its own arcade view.
bool forceArcadeAvailable() { return !camera::hostInArcadeView(); }

// The row offers two values, "No" at index 0 and the caller's yes text at index 1. Its hook hides
// or shows it by whether the host draws its own arcade view.
ListBuilder& forceArcadeRow(ListBuilder& b, const char* yes) {
  settings::GlobalBlock& g = G();
  return b.add(new CMenuSwitchMenu(switchText("Force Arcade Mode"),
                                   valueArray({"#cf22#No >", yes}), 2, &g.forceArcadeMode, nullptr,
                                   kForceArcadeHelp),
               forceArcadeAvailable);
}

MenuList buildKick() {
  settings::GlobalBlock& g = G();
  ListBuilder b("Config Kick");
  b.info(titleText("\"Kick\""));
  // Each kick value steps by 0.5 normally and by 5 on the fast step.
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
  // The level steps by 0.001, or 0.1 on the fast step.
  b.value(valueText("Level", "%.3f"), &g.trailsLevel, 0.001, 0.1);
  // trailsColors stores the index 0 to 15 of the chosen colour text.
  b.sw(switchText("Colors"), &g.trailsColors,
       {"FFFFFF", "FFFF7f", "FF0000", "FF6A00", "FFD800", "B6FF00", "4CFF00", "00FF21", "00FF90",
        "00FFFF", "0094FF", "0026FF", "4800FF", "B200FF", "FF00DC", "FF006C"},
       "Select Color");
  b.back();
  return b.end();
}

// The kick and trails pages are passed in already built, so buildKick and buildTrails must run
// first.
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
  // The global Default acts only when the per-profile State below is at its middle value, "Use
  // global" (index 1).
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

// The read-only count of GLSL program changes, refreshed when drawn.
bool refreshGlslProgramChanges() {
  // The hook copies the live counter into the state field that the read-only row displays, and it
  // always returns true.
  menuTreeState().glslProgramChangesShown = render::glslProgramChanges();
  return true;
}

MenuList buildDev(MenuTree& t) {
  MenuTreeState& s = menuTreeState();
  settings::GlobalBlock& g = G();
  ListBuilder b("DEV options");
  b.info(titleText("DEV options"));
  b.info("\\-7#2\\#caaa##-#c777##-Height Map#m350#");
  render::MaterialEditor& e = render::materialEditor();
  int count = 0;
  // The call fills count with the number of texture names, and that count sizes the selector
  // below.
  const char* const* values = render::materialSelectorValues(&count);
  // The selector writes the chosen index straight into the material editor's texture field. It is
  // kept in t.materialSelector.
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
  // This row shares newRendererState with the Addons and Options rows but offers three labels
  // where they offer two.
  b.sw(switchText("Mode"), &g.newRendererState, {"Compatibilty", "Disabled", "Enabled"});
  b.back();
  // The step and fast step are both 0, so the row only shows the value, and
  // refreshGlslProgramChanges updates that value each time the row is drawn.
  b.add(new CMenuValue(valueText("GLSL program changes", "%d"), 'i', &s.glslProgramChangesShown, 0,
                       0, "readonly"),
        refreshGlslProgramChanges);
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
  // Changes here, including the menu flip, run cabinetUpdate.
  return b.change(cabinetUpdate);
}

}  // namespace

// The order matters: the filter tester is built before Player Tracking, and Kick and Trails are
// built before Addons. Every page is built before the Config and Options lists that link to them.
// t.postBasic is read below, so it must be set before this runs.
void buildConfigPages(MenuTree& t) {
  t.reality = buildReality();
  t.stereo = buildStereoPages();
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
    // Both root lists end with the shared settings block, and only the copy and undo texts differ.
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
    // The section header, both submenus and both info lines all use arcadeModeInEffect as their
    // hook.
    b.section("in Arcade Mode", arcadeModeInEffect)
        .sub(subText("Reality"), t.reality, "Tell ZAX about your cabinet", arcadeModeInEffect)
        .sub(subText("Stereo 3D"), t.stereo, nullptr, arcadeModeInEffect)
        .info("\\-7#0\\Head Tracking is available#m350#", arcadeModeInEffect)
        .info("only in ADVANCED menu#m350#", arcadeModeInEffect);
    b.back();
    appendSettingsBlock(b, "Copy settings to Advanced menu#m350#",
                        "Undo all changes since session started");
    t.options = b.end();
  }
}

}  // namespace tree
}  // namespace hud

// The camera-mode root lists with the WiiMote Cam's sub-lists, and the non-arcade home list. A
// change of a root list starts the tracker of the chosen camera mode.
#include <algorithm>
#include <cmath>

#include "camera/camera_geometry.h"
#include "camera/camera_three_point.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree_internal.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_wiimote_pair.h"

namespace hud {

bool refreshTrackedCam() {
  const tracking::Vec3 w = tracking::trackingInputSnapshot().worldPoint;
  MenuTreeState& s = menuTreeState();
  s.trackedCam[0] = w.x;
  s.trackedCam[1] = w.y;
  s.trackedCam[2] = w.z;
  return true;
}

namespace tree {

namespace {

settings::ProfileRecord& P() { return settings::liveProfile(); }

// The root lists' change: the tracker of a newly chosen camera mode starts.
void rootChanged(int) { tracking::ActivateModeTracker(); }
// The WiiMote Cam's list also applies the camera settings and writes the camera file.
void wiimoteRootChanged(int index) {
  rootChanged(index);
  if (menuTreeEntries().writeCameraFile) menuTreeEntries().writeCameraFile();
}

// "Sesitivity": the index sent to both cameras when it changes.
bool applyIrSensitivity() {
  MenuTreeState& s = menuTreeState();
  s.wiiSensitivity = std::clamp(s.wiiSensitivity, 0, 7);
  if (s.wiiSensitivity != s.wiiSensitivitySent) {
    tracking::setWiimoteSensitivity(s.wiiSensitivity);
    s.wiiSensitivitySent = s.wiiSensitivity;
  }
  return true;
}

void actSwapCams(int) {
  tracking::SwapCams();
  settings::settingsSaved = false;
  settings::saveChangedFiles();
}
void actSetPoint(int) { camera::SetPoint(menuOverlayKind()); }

// Static Cam's real-world rows: host units in the chosen unit (UnitToFp follows the setting).
double hostToUnit(double hostValue, const char*) {
  const double perUnit = camera::UnitToFp(1.0);
  return perUnit != 0 && std::isfinite(perUnit) ? hostValue / perUnit : hostValue;
}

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
          refreshTrackedCam);
    b.section("WiiMote params");
    b.sw(switchText("Sesitivity"), &s.wiiSensitivity,
         {"Wii 1", "Wii 2", "Wii 3", "defalut", "High", "Wii 4", "Wii 5", "Max"},
         "Cams sesitivity.\nUse arrows LEFT/RIGHT", applyIrSensitivity);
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

}  // namespace

void buildRootPages(MenuTree& t) {
  buildWiimoteSubLists(t);
  buildNonArcade(t);
  buildNewRendererQuestion(t);
  buildRoots(t);
}

}  // namespace tree
}  // namespace hud

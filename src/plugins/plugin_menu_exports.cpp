// The menu functions plug-ins call from ZAX_load: their menu, submenus and rows. Every function
// checks its target and pointers; a row that cannot be added (unknown target, full list, no room
// in the text store, no memory) is left out and the plug-in is not told.
#include <cstring>
#include <new>

#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "hud/hud_menu_tree_internal.h"
#include "plugins/plugin_menu.h"
#include "settings/settings_records.h"
#include "table/table_reader.h"

#ifndef ZAX_BUILDING_MODULE
#define ZAX_BUILDING_MODULE
#endif
#include "../../sdk/zax_plugin.h"

namespace {

using plugins::RowKind;
using plugins::TextKind;

// Creates a row and appends it to the target; nothing when the target has no room.
template <typename Row, typename... Args>
Row* addNew(int target, RowKind kind, Args... args) {
  if (!plugins::canAddRow(target)) return nullptr;
  Row* row = new (std::nothrow) Row(args...);
  if (!row) return nullptr;
  // With room checked, adding cannot fail; the rows' destructors are not virtual, so none is
  // deleted through here.
  return plugins::addRow(target, row, kind) ? row : nullptr;
}

// A help text copy; "" when the store has no room left (the row still works without its help).
const char* helpCopy(const char* help) {
  const char* copy = plugins::storeText(TextKind::Other, help);
  return copy ? copy : "";
}

double unchanged(double value, const char*) { return value; }

void addBuiltInSubmenu(int target, const char* text, hud::MenuList list, const char* help) {
  if (list) addNew<hud::CMenuSubMenu>(target, RowKind::Other, text, list, help);
}

const char* const kPlayerFormats[3] = {
    "#@25#-Cam X:#r165##+ #cfff#%.2f %s",
    "#@04#-Cam Y:#r165##+ #cfff#%.2f %s",
    "#@03#-Cam Z:#r165##+ #cfff#%.2f %s",
};

}  // namespace

extern "C" {

void ZAX_menu_create(unsigned id, const char* name, const char* help) {
  plugins::createPluginMenu(id, name, help);
}

int ZAX_create_submenu(void) { return plugins::createSubmenu(); }

void ZAX_menu_add_info(int target, const char* text) {
  if (!plugins::canAddRow(target)) return;
  if (const char* copy = plugins::storeText(TextKind::Other, text))
    addNew<hud::CMenuInfo>(target, RowKind::Other, copy, nullptr);
}

void ZAX_menu_add_info3D(int target, const char* format, double* x, double* y, double* z,
                         const char* help) {
  if (!plugins::canAddRow(target)) return;
  if (const char* copy = plugins::storeText(TextKind::Other, format))
    addNew<hud::CMenuPoint>(target, RowKind::Other, copy, x, y, z, helpCopy(help));
}

void ZAX_menu_add_param(int target, const char* format, double* value, double step,
                        double fastStep, const char* help) {
  if (!plugins::canAddRow(target)) return;
  if (const char* copy = plugins::storeText(TextKind::Other, format))
    addNew<hud::CMenuValue>(target, RowKind::Param, copy, 'd', static_cast<void*>(value), step,
                            fastStep, helpCopy(help));
}

void ZAX_menu_add_param_units(int target, const char* format, double* value, double step,
                              double fastStep, const char* help) {
  if (!plugins::canAddRow(target)) return;
  if (const char* copy = plugins::storeText(TextKind::Other, format))
    addNew<hud::CMenuValueUnit>(target, RowKind::Other, copy, 'd', static_cast<void*>(value), step,
                                fastStep, &unchanged, helpCopy(help));
}

void ZAX_menu_add_switch(int target, const char* format, int* selection, const char** values,
                         int count, const char* help) {
  if (!values || count < 1 || count > plugins::kMaxSwitchValues) return;
  addNew<hud::CMenuSwitchMenu>(target, RowKind::Switch, format,
                               static_cast<const char* const*>(values), count, selection,
                               static_cast<hud::MenuList*>(nullptr), help);
}

void ZAX_menu_add_button(int target, const char* text, void(ZAX_CALL* action)(int key)) {
  addNew<hud::CMenuBack>(target, RowKind::Other, text, action, static_cast<const char*>(nullptr));
}

void ZAX_menu_add_back_button(int target) {
  addNew<hud::CMenuBack>(target, RowKind::Other, plugins::kBackText,
                         static_cast<void (*)(int)>(nullptr), static_cast<const char*>(nullptr));
}

void ZAX_menu_add_submenu(int target, const char* text, int submenu, const char* help) {
  hud::MenuList child = plugins::submenuList(submenu);
  if (!child || !plugins::submenuMayOpenFrom(target, submenu)) return;
  if (!addNew<hud::CMenuSubMenu>(target, RowKind::Other, text, child, help)) return;
  plugins::noteSubmenuRow(target, submenu);
  // The submenu shows the same picture as the list it opens from.
  if (hud::MenuList list = plugins::targetList(target)) child[0]->overlayKind = list[0]->overlayKind;
}

void ZAX_set_submenu_cam_info(int submenu, int type) {
  if (hud::MenuList list = plugins::submenuList(submenu))
    list[0]->overlayKind = plugins::overlayKindForCamInfo(type);
}

void ZAX_get_menu_position(int* menu, int* row) { plugins::menuPosition(menu, row); }

void ZAX_menu_add_cam(int target) {
  addNew<hud::CMenuInfo>(target, RowKind::Other, "#c777##-Tracked cam position#m350#",
                         static_cast<const char*>(nullptr));
  hud::MenuTreeState& s = hud::menuTreeState();
  hud::CMenuPoint* point = addNew<hud::CMenuPoint>(
      target, RowKind::Other, "#-Cam:#r160##+ #cfff#%.1f#r70#,#l5# %.1f#r70#,#l5# %.1f#r70#",
      &s.trackedCam[0], &s.trackedCam[1], &s.trackedCam[2], "readonly");
  if (point && !point->visibleWhen) point->visibleWhen = hud::refreshTrackedCam;  // refreshes it
}

void ZAX_menu_add_3Points(int target) {
  addBuiltInSubmenu(target, "\"3 Points\"#m350#", hud::buildMenuTree().threePoints,
                    "Show ZAX where is Your display.");
}

void ZAX_menu_add_TL(int target) {
  addBuiltInSubmenu(target, "Table & Lighting#m350#", hud::buildMenuTree().tableLighting2,
                    "Table: scale & translate. Light position & params.");
}

void ZAX_menu_add_Reality(int target) {
  addBuiltInSubmenu(target, "Config#m350#", hud::buildMenuTree().config, "Configuration");
}

void ZAX_menu_add_StartCalibration(int target) {
  addBuiltInSubmenu(target, "Start calibration#m350#", hud::buildMenuTree().calibration,
                    "Start calibration process.");
}

void ZAX_menu_add_CalibrationBoard(int target) {
  addBuiltInSubmenu(target, "Calibration Board#m350#", hud::buildMenuTree().calibrationBoard,
                    "Set postions of LEDs on Calibration Board.");
}

void ZAX_menu_add_player_position(int target, double* hostPosition, double* physicalPosition,
                                  double step, double fastStep) {
  if (!hostPosition) hostPosition = settings::liveProfile().camPos;
  for (int c = 0; c < 3; ++c)
    addNew<hud::CMenuValueReal>(target, RowKind::Other, kPlayerFormats[c], hostPosition,
                                physicalPosition, c, 2, step, fastStep, "");
}

void ZAX_menu_additional_data(double** tvSize, int** units, double** latency, double** minDist,
                              double** tableY, double** tableZ, double** tableAngle,
                              double** tableFifthValue, double** latency2, double** minDist2) {
  settings::GlobalBlock& g = settings::globalBlock();
  settings::ProfileRecord& p = settings::liveProfile();
  // The table reader keeps its values in one place for the whole process.
  double* fifth = &const_cast<table::TableValues&>(table::tableValues()).fifth;
  if (tvSize) *tvSize = &g.tvSize;
  if (units) *units = &g.units;
  if (latency) *latency = &g.latencyMs;
  if (minDist) *minDist = &g.latencyMinDist;
  if (tableY) *tableY = &p.tableTranslate[1];
  if (tableZ) *tableZ = &p.tableTranslate[2];
  if (tableAngle) *tableAngle = &p.tableRotation;
  if (tableFifthValue) *tableFifthValue = fifth;
  if (latency2) *latency2 = &g.latencyMs;
  if (minDist2) *minDist2 = &g.latencyMinDist;
}

void ZAX_menu_additional_data2(double** x, double** y, double** z) {
  double* cam = settings::liveProfile().camPos;
  if (x) *x = &cam[0];
  if (y) *y = &cam[1];
  if (z) *z = &cam[2];
}

}  // extern "C"

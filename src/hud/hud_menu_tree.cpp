// Builds the menu tree once and registers its root and home lists with the navigation; the state
// the rows edit, and the row kinds and the "Settings" block that several pages share.
#include "hud/hud_menu_tree.h"

#include <algorithm>
#include <deque>

#include "camera/camera_frame.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree_internal.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"

namespace hud {

// Function-local, so the tree may be built during static initialisation of the module.
MenuTreeState& menuTreeState() {
  static MenuTreeState s;
  return s;
}
// Entry points stay null until the module's assembly fills them; callers check before calling.
MenuTreeEntries& menuTreeEntries() {
  static MenuTreeEntries e;
  return e;
}
PluginEffectVars& pluginEffectVars() {
  static PluginEffectVars e;
  return e;
}

// Arcade mode counts as in effect when the global block forces it or the frame camera is not the
// host's own.
bool arcadeModeInEffect() {
  return settings::globalBlock().forceArcadeMode != 0 || !camera::frameCamera().hostOwnCamera;
}

namespace tree {

namespace {
// Rows keep the c_str pointer of their text, so every text lives until releaseMenuTree clears this
// store.
std::deque<std::string>& kept() {
  static std::deque<std::string> texts;  // a deque keeps its elements in place
  return texts;
}
// Set only while buildMenuTree runs, so recordList adds lists to that tree's named lists and
// ignores lists finished at other times.
MenuTree* g_building = nullptr;

// Everything the tree allocated, so that unloading the module gives it back.
struct Owned {
  std::vector<CMenuBase*> rows;
  std::vector<CMenuBase**> lists;
  std::vector<const char**> valueArrays;
  std::vector<MenuList*> listArrays;
};
Owned& owned() {
  static Owned o;
  return o;
}
}  // namespace

// Each call stores a new copy, even of a text already kept.
const char* keep(const std::string& text) {
  kept().push_back(text);
  return kept().back().c_str();
}

// The label and the printf-style conversion are joined with fixed markup; a preview, when given,
// goes in front.
const char* valueText(const char* label, const char* conversion, const char* preview) {
  std::string s;
  if (preview) s += std::string("#@") + preview;
  s += std::string("#-") + label + ":#r165##+ #cfff#" + conversion;
  return keep(s);
}
const char* switchText(const char* label, const char* preview) {
  return valueText(label, "%s", preview);
}
const char* sectionText(const char* name) {
  return keep(std::string("\\-7#2\\#caaa##-") + name + "#m350#");
}
const char* titleText(const char* name) { return keep(std::string(name) + "#m350#"); }
const char* subText(const char* name) { return keep(std::string("#cfff#") + name + "#m350#"); }

// A heap copy of the values, recorded so releaseMenuTree can delete it.
const char* const* valueArray(std::initializer_list<const char*> values) {
  const char** a = new const char*[values.size()];
  owned().valueArrays.push_back(a);
  size_t i = 0;
  for (const char* v : values) a[i++] = v;
  return a;
}

MenuList* listArray(std::initializer_list<MenuList> lists) {
  MenuList* a = new MenuList[lists.size()];
  owned().listArrays.push_back(a);
  size_t i = 0;
  for (MenuList l : lists) a[i++] = l;
  return a;
}

void recordList(const char* name, MenuList list) {
  if (g_building) g_building->all.push_back({name, list});
}

ListBuilder& ListBuilder::info(const char* text, bool (*visible)()) {
  return add(new CMenuInfo(text), visible);
}
ListBuilder& ListBuilder::section(const char* name, bool (*visible)()) {
  return info(sectionText(name), visible);
}
ListBuilder& ListBuilder::back(const char* text) { return add(new CMenuBack(text)); }
ListBuilder& ListBuilder::action(const char* text, void (*fn)(int), const char* help) {
  return add(new CMenuBack(text, fn, help));
}
ListBuilder& ListBuilder::sub(const char* text, MenuList child, const char* help,
                              bool (*visible)()) {
  return add(new CMenuSubMenu(text, child, help), visible);
}
ListBuilder& ListBuilder::value(const char* text, double* v, double step, double fast,
                                const char* help, bool (*visible)()) {
  return add(new CMenuValue(text, 'd', v, step, fast, help), visible);
}
ListBuilder& ListBuilder::sw(const char* text, int* sel, std::initializer_list<const char*> values,
                             const char* help, bool (*visible)()) {
  return add(new CMenuSwitchMenu(text, valueArray(values), static_cast<int>(values.size()), sel,
                                 nullptr, help),
             visible);
}

// The terminator goes last. The rows are recorded for deletion, and a row placed in more than one
// list is recorded once per list.
MenuList ListBuilder::finish(CMenuBase* terminator) {
  rows_.push_back(terminator);
  MenuList list = new CMenuBase*[rows_.size()];
  for (size_t i = 0; i < rows_.size(); ++i) list[i] = rows_[i];
  owned().lists.push_back(list);
  owned().rows.insert(owned().rows.end(), rows_.begin(), rows_.end());
  recordList(name_, list);
  return list;
}
MenuList ListBuilder::end() { return finish(new CMenuLast()); }
// The change terminator carries fn, the notification run for the list; end's terminator carries
// none.
MenuList ListBuilder::change(void (*fn)(int)) { return finish(new CMenuChange(fn)); }

// Edits one component of the live profile's camera position together with the state's physicalCam.
CMenuValueReal* realRow(const char* label, const char* preview, int component) {
  return new CMenuValueReal(valueText(label, "%.2f %s", preview), settings::liveProfile().camPos,
                            menuTreeState().physicalCam, component, 1, 0.1, 1.0, kUnitHelp);
}

namespace {
void actResetSession(int) { settings::actionResetSession(); }
void actResetToDefault(int) { settings::actionResetToDefault(); }
void actSaveAsDefault(int) { settings::actionSaveAsDefault(); }
void actCopySettings(int) { settings::actionCopySettings(); }
}  // namespace

void actSaveTableXml(int) { settings::actionSaveTableXml(); }

// Appends the "Settings" heading, the note rows and four actions; the caller supplies the copy
// action's text and the reset help.
void appendSettingsBlock(ListBuilder& b, const char* copyText, const char* resetSessionHelp) {
  b.info("\\0#2\\#caaa##-Settings#m350#")
      .info("\\0#2\\#-*Note: #r45#Current table changes are saved #cccc#automatically")
      .info("\\2#0\\#r45##-and loaded each time you start session")
      .action("Reset Session#m350#", actResetSession, resetSessionHelp)
      .action("Reset to default#m350#", actResetToDefault)
      .action("Save as default#m350#", actSaveAsDefault)
      .action(copyText, actCopySettings);
}

}  // namespace tree

namespace {
// Slot 0 reads "No Plugins" until the first plug-in replaces it.
const char* g_pluginValues[kMaxPluginMenus] = {"No Plugins"};
MenuList g_pluginLists[kMaxPluginMenus] = {};
int g_pluginMenus = 0;  // plug-in values added so far
MenuList g_noPluginsList = nullptr;  // the "No Plugins" inline list, kept for clearPluginMenus
}  // namespace

namespace {
MenuTree* g_tree = nullptr;
}  // namespace

// Does nothing until the tree has its material row; a count of 0 sets lastIndex to -1.
void showMaterialSelector(const char* const* values, int count) {
  if (g_tree && g_tree->materialSelector) {
    g_tree->materialSelector->values = values;
    g_tree->materialSelector->lastIndex = count - 1;
  }
}

// buildBasicMenu reads t.options when it adds the Options row, so the pages that set it must run
// first.
MenuTree& buildMenuTree() {
  if (g_tree) return *g_tree;
  g_tree = new MenuTree();
  tree::g_building = g_tree;
  tree::buildLightingPages(*g_tree);
  tree::buildConfigPages(*g_tree);
  tree::buildBasicMenu(*g_tree);
  tree::buildRootPages(*g_tree);
  tree::g_building = nullptr;
  return *g_tree;
}

// menuReset comes first because the navigation globals point into the lists about to be freed.
// Sorting and unique delete a row shared by several lists only once.
void releaseMenuTree() {
  if (!g_tree) return;
  menuReset();  // the navigation points into the lists
  tree::Owned& o = tree::owned();
  std::sort(o.rows.begin(), o.rows.end());
  o.rows.erase(std::unique(o.rows.begin(), o.rows.end()), o.rows.end());
  for (CMenuBase* row : o.rows) delete row;
  for (CMenuBase** list : o.lists) delete[] list;
  for (const char** a : o.valueArrays) delete[] a;
  for (MenuList* a : o.listArrays) delete[] a;
  o = tree::Owned{};
  tree::kept().clear();
  delete g_tree;
  g_tree = nullptr;
  g_pluginMenus = 0;
  g_pluginValues[0] = "No Plugins";
  for (MenuList& l : g_pluginLists) l = nullptr;
  g_noPluginsList = nullptr;
}

// Root lists are added only when none exist, so repeated calls do not duplicate them; the home
// lists are set each time. False when fewer than five roots exist or slot 0 holds some other
// tree's first root.
bool registerMenuTree() {
  MenuTree& t = buildMenuTree();
  if (rootListCount == 0) {
    for (MenuList l : t.roots)
      if (addRootList(l) < 0) return false;
  }
  MenuHomeLists& h = menuHomeLists();
  h.nonArcade = t.nonArcade;
  h.basic = t.basic;
  h.wiimoteCalibration = t.calibration;
  h.threePoints = t.threePoints;
  h.calibrationBoard = t.calibrationBoard;
  return rootListCount >= 5 && rootLists[0] == t.roots[0];
}

// The first call saves slot 0's inline list so clearPluginMenus can put it back. Example: two
// plug-ins get indices 0 and 1, and the switch's lastIndex becomes 1.
int addPluginMenu(const char* name, MenuList list) {
  MenuTree& t = buildMenuTree();
  if (!name || !list || g_pluginMenus >= kMaxPluginMenus || !t.pluginSwitch) return -1;
  if (g_pluginMenus == 0) g_noPluginsList = g_pluginLists[0];
  int index = g_pluginMenus++;
  g_pluginValues[index] = name;
  g_pluginLists[index] = list;
  t.pluginSwitch->values = g_pluginValues;
  t.pluginSwitch->lists = g_pluginLists;
  t.pluginSwitch->lastIndex = g_pluginMenus - 1;
  return index;
}

// Only slot 0 is restored; later slots keep their values but lie past lastIndex 0. The selection
// returns to 0.
void clearPluginMenus() {
  if (g_pluginMenus == 0) return;
  MenuTree& t = buildMenuTree();
  g_pluginMenus = 0;
  g_pluginValues[0] = "No Plugins";
  g_pluginLists[0] = g_noPluginsList;
  if (t.pluginSwitch) t.pluginSwitch->lastIndex = 0;
  menuTreeState().pluginSelection = 0;
}

namespace tree {
// The "Plugins" switch's arrays (the first entry is "No Plugins" until a plug-in adds a menu).
const char** pluginSwitchValues() { return g_pluginValues; }
MenuList* pluginSwitchLists() { return g_pluginLists; }
}  // namespace tree

}  // namespace hud

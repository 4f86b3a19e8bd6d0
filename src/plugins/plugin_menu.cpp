#include "plugins/plugin_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "plugins/plugin_registry.h"
#include "settings/settings_records.h"

namespace plugins {
namespace {

// A plug-in list or a submenu list: a fixed array of kMaxListRows row pointers, so the address
// that rootLists, the "Plugins" switch and submenu rows keep never changes as rows are added.
struct RowList {
  hud::MenuList rows = nullptr;
  int used = 0;                          // slots in use, terminator included
  bool endsWithBack = false;             // a non-tracker plug-in's list keeps a back row last
  hud::CMenuBase* terminator = nullptr;
  hud::CMenuBack* firstBack = nullptr;     // "back ...", the only row until one is added
  hud::CMenuBack* trailingBack = nullptr;  // "\-7\back ...", last once a row was added
  uint32_t id = 0;                       // plug-in lists: the identifier
  int owner = -1;  // submenus: registry index of the plug-in whose ZAX_load made it
};

bool hiddenRow() { return false; }

struct MenuStore {
  std::vector<RowList*> pluginLists;  // in registration order
  std::vector<RowList*> submenus;     // handle of submenus[n] is -(n + 1)
  std::vector<const char*> texts[3];  // titles, helps, others
  // Submenu rows added so far: the list they stand in and the submenu they open.
  std::vector<std::pair<const RowList*, const RowList*>> opens;
  // Lists and texts of earlier loads, kept so that nothing handed out ever dangles.
  std::vector<RowList*> retiredLists;
  std::vector<const char*> retiredTexts;
};

MenuStore* g_store = nullptr;  // made at the first use, deleted when the module is unloaded

MenuStore& store() {
  if (!g_store) g_store = new MenuStore();
  return *g_store;
}

int capacityOf(TextKind kind) {
  switch (kind) {
    case TextKind::Title: return kMaxMenuTitles;
    case TextKind::Help: return kMaxMenuHelps;
    default: return kMaxOtherTexts;
  }
}

RowList* newList(hud::CMenuBase* first) {
  RowList* l = new (std::nothrow) RowList();
  if (!l) return nullptr;
  l->rows = new (std::nothrow) hud::CMenuBase*[kMaxListRows]();
  l->terminator = new (std::nothrow) hud::CMenuLast();
  if (!l->rows || !l->terminator) return nullptr;  // out of memory at load: leak what was made
  if (first) l->rows[l->used++] = first;
  l->rows[l->used++] = l->terminator;
  return l;
}

// While a plug-in's ZAX_load runs, the menu functions reach only what that plug-in made: the
// menu it registered and its own submenus. A refused copy of a plug-in (its identifier taken)
// so adds nothing to the original's page, whose rows would be bound to the copy's variables.
RowList* submenuByHandle(int handle) {
  if (handle >= 1) return nullptr;
  const int64_t n = -static_cast<int64_t>(handle) - 1;
  const auto& subs = store().submenus;
  RowList* l = n >= 0 && n < static_cast<int64_t>(subs.size()) ? subs[static_cast<size_t>(n)] : nullptr;
  const int loading = loadingPluginIndex();
  return l && (loading < 0 || l->owner == loading) ? l : nullptr;
}

RowList* listOfTarget(int target) {
  if (target < 1) return submenuByHandle(target);
  const int loading = loadingPluginIndex();
  if (loading >= 0) {
    const PluginRegistry& reg = pluginRegistry();
    if (!reg.valid(loading) || reg.at(loading).identifier != static_cast<uint32_t>(target)) return nullptr;
  }
  for (RowList* l : store().pluginLists)
    if (l->id == static_cast<uint32_t>(target)) return l;
  return nullptr;
}

bool contains(const char* text, const char* word) { return text && std::strstr(text, word); }

// Rows of the effects plug-in feed the basic menu's "Bloom:" and "SSAO:" rows; some are hidden.
void captureEffectsRow(hud::CMenuBase* row, RowKind kind) {
  // A value row that follows the physical camera position would move the camera if asked for its
  // text here; its format says the same.
  hud::CMenuValueReal* real = hud::asValueRealRow(row);
  const char* text = real ? real->format : row->getText();
  if (!text) return;
  hud::PluginEffectVars& v = hud::pluginEffectVars();
  int* selection = kind == RowKind::Switch ? static_cast<hud::CMenuSwitchMenu*>(row)->selection
                                           : nullptr;
  double* value = kind == RowKind::Param
                      ? static_cast<double*>(static_cast<hud::CMenuValue*>(row)->variable)
                      : nullptr;
  if (contains(text, "Enabled:")) {
    if (selection) v.bloomEnabled = selection;
    return;
  }
  struct ValueCapture {
    const char* word;
    double* hud::PluginEffectVars::*field;
  };
  static const ValueCapture kValues[] = {
      {"Gamma:", &hud::PluginEffectVars::bloomGamma},
      {"BlurScale:", &hud::PluginEffectVars::bloomBlurScale},
      {"BlurStrength:", &hud::PluginEffectVars::bloomBlurStrength},
      {"BlurAmount:", &hud::PluginEffectVars::bloomBlurAmount},
  };
  for (const ValueCapture& c : kValues)
    if (contains(text, c.word)) {
      if (value) v.*c.field = value;
      return;
    }
  if (contains(text, "Mode:")) {
    if (selection) {
      v.aoMode = selection;
      pluginBridge().aoMode = selection;  // the tracker manager sets it every frame
    }
    row->visibleWhen = hiddenRow;
    return;
  }
  if (contains(text, "Type:")) {
    if (selection) v.aoType = selection;
    return;
  }
  static const char* const kHidden[] = {"SSAO - manual", "Res:",  "Amount:",   "Range:",
                                        "Max:",          "BScale:", "BStrength:"};
  for (const char* word : kHidden)
    if (contains(text, word)) {
      row->visibleWhen = hiddenRow;
      return;
    }
}

}  // namespace

const char* storeText(TextKind kind, const char* text) {
  std::vector<const char*>& part = store().texts[static_cast<int>(kind)];
  if (static_cast<int>(part.size()) >= capacityOf(kind)) return nullptr;
  const char* src = text ? text : "";
  size_t n = 0;
  while (n + 1 < kMaxCopiedText && src[n]) ++n;  // bounded: the plug-in's text may not end
  char* copy = new (std::nothrow) char[n + 1];
  if (!copy) return nullptr;
  std::memcpy(copy, src, n);
  copy[n] = '\0';
  part.push_back(copy);
  return copy;
}

int storedTexts(TextKind kind) {
  return static_cast<int>(store().texts[static_cast<int>(kind)].size());
}

bool createPluginMenu(uint32_t id, const char* name, const char* help) {
  PluginRegistry& reg = pluginRegistry();
  const int index = loadingPluginIndex();
  if (!reg.valid(index) || id == 0) return false;
  PluginRecord& rec = reg.at(index);
  if (rec.items || rec.identifier != 0 || reg.indexOfIdentifier(id) >= 0) return false;
  if (isTrackerId(id)) {
    // The built-in camera-mode lists come first; the k-th tracker plug-in owns mode 5 + k.
    if (hud::rootListCount < kFirstPluginCameraMode) hud::registerMenuTree();
    if (hud::rootListCount != kFirstPluginCameraMode + reg.trackersBefore(index) ||
        hud::rootListCount >= hud::kMaxRootLists)
      return false;
  } else {
    int others = 0;
    for (const RowList* l : store().pluginLists) others += l->endsWithBack ? 1 : 0;
    if (others >= hud::kMaxPluginMenus) return false;  // the "Plugins" switch is full
  }
  if (storedTexts(TextKind::Title) >= kMaxMenuTitles ||
      (!isTrackerId(id) && storedTexts(TextKind::Other) >= kMaxOtherTexts))
    return false;

  char shortName[kTitleBytes] = {};
  for (size_t i = 0; name && i + 1 < sizeof shortName && name[i]; ++i) shortName[i] = name[i];
  char buf[kTitleBytes];
  std::snprintf(buf, sizeof buf, kTitleFormat, shortName);
  const char* title = storeText(TextKind::Title, buf);
  const char* helpCopy = storeText(TextKind::Help, help);
  if (!helpCopy) helpCopy = "";  // no room for more help texts: the menu goes without one
  if (!title) return false;

  RowList* list = nullptr;
  int slot = -1;
  if (isTrackerId(id)) {
    auto* root = new (std::nothrow)
        hud::CMenuRoot(title, &settings::liveProfile().cameraMode, helpCopy);
    if (!root || !(list = newList(root))) return false;
    slot = hud::addRootList(list->rows);
  } else {
    const char* plainName = storeText(TextKind::Other, name);
    auto* back = new (std::nothrow) hud::CMenuBack(kBackText);
    auto* trailing = new (std::nothrow) hud::CMenuBack(kTrailingBackText);
    if (!plainName || !back || !trailing || !(list = newList(back))) return false;
    list->endsWithBack = true;
    list->firstBack = back;
    list->trailingBack = trailing;
    slot = hud::addPluginMenu(plainName, list->rows);
  }
  if (slot < 0) {
    store().retiredLists.push_back(list);  // kept, like every list handed out
    return false;
  }
  list->id = id;
  store().pluginLists.push_back(list);

  rec.identifier = id;
  rec.title = title;
  rec.help = helpCopy;
  rec.items = list->rows;
  rec.slot = slot;

  if (rec.hudCamView) {
    if (rec.hudCamView() == 2) list->rows[0]->overlayKind = 2;
    if (rec.hudCamView() == 1) list->rows[0]->overlayKind = 4;
  }
  return true;
}

int createSubmenu() {
  auto& subs = store().submenus;
  if (static_cast<int>(subs.size()) >= kMaxSubmenus) return 0;
  RowList* l = newList(nullptr);
  if (!l) return 0;
  l->owner = loadingPluginIndex();
  subs.push_back(l);
  return -static_cast<int>(subs.size());
}

int submenuCount() { return static_cast<int>(store().submenus.size()); }

hud::MenuList submenuList(int handle) {
  RowList* l = submenuByHandle(handle);
  return l ? l->rows : nullptr;
}

bool submenuMayOpenFrom(int target, int submenu) {
  const RowList* from = listOfTarget(target);
  const RowList* child = submenuByHandle(submenu);
  if (!from || !child) return false;
  // Walk every list the child leads to; the walk is bounded by the number of submenu rows.
  const auto& opens = store().opens;
  std::vector<const RowList*> reached{child};
  for (size_t i = 0; i < reached.size(); ++i) {
    if (reached[i] == from) return false;
    for (const auto& edge : opens)
      if (edge.first == reached[i] &&
          std::find(reached.begin(), reached.end(), edge.second) == reached.end())
        reached.push_back(edge.second);
  }
  return true;
}

void noteSubmenuRow(int target, int submenu) {
  const RowList* from = listOfTarget(target);
  const RowList* child = submenuByHandle(submenu);
  if (from && child) store().opens.emplace_back(from, child);
}

hud::MenuList targetList(int target) {
  RowList* l = listOfTarget(target);
  return l ? l->rows : nullptr;
}

bool canAddRow(int target) {
  const RowList* l = listOfTarget(target);
  return l && l->used < kMaxListRows;
}

bool addRow(int target, hud::CMenuBase* row, RowKind kind) {
  RowList* l = listOfTarget(target);
  if (!l || !row || l->used >= kMaxListRows) return false;
  int at = l->used - 1;  // where the terminator stands
  if (l->endsWithBack) at = l->used - 2;  // the back row goes too
  // Row 0 is the title; a row that takes its place keeps the overlay kind set there.
  if (at == 0) row->overlayKind = l->rows[0]->overlayKind;
  // Build the tail first, then put the row in: the list always ends with its terminator.
  int end = at + 1;
  if (l->endsWithBack) l->rows[end++] = l->trailingBack;
  l->rows[end] = l->terminator;
  l->rows[at] = row;
  l->used = end + 1;
  if (target == static_cast<int>(kEffectsPluginId)) captureEffectsRow(row, kind);
  return true;
}

int overlayKindForCamInfo(int type) { return type == 1 ? 4 : (type == 2 ? 2 : 3); }

void menuPosition(int* menu, int* row) {
  int m = -1, r = -1;
  if (hud::currentList) {
    const MenuStore& s = store();
    for (const RowList* l : s.pluginLists)
      if (l->rows == hud::currentList) {
        m = static_cast<int>(l->id);
        r = hud::selectedIndex;
      }
    for (size_t n = 0; m == -1 && n < s.submenus.size(); ++n)
      if (s.submenus[n]->rows == hud::currentList) {
        m = -static_cast<int>(n) - 1;
        r = hud::selectedIndex;
      }
  }
  if (menu) *menu = m;
  if (row) *row = r;
}

void releasePluginMenus() {
  if (!g_store) return;
  resetPluginMenus();  // every list and text is retired now
  MenuStore& s = *g_store;
  std::vector<hud::CMenuBase*> rows;
  for (RowList* l : s.retiredLists) {
    for (int i = 0; l->rows && i < l->used && i < kMaxListRows; ++i) rows.push_back(l->rows[i]);
    rows.push_back(l->terminator);
    rows.push_back(l->firstBack);
    rows.push_back(l->trailingBack);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (hud::CMenuBase* row : rows) delete row;
  for (RowList* l : s.retiredLists) {
    delete[] l->rows;
    delete l;
  }
  for (const char* t : s.retiredTexts) delete[] t;
  delete g_store;
  g_store = nullptr;
}

void resetPluginMenus() {
  MenuStore& s = store();
  for (RowList* l : s.pluginLists) s.retiredLists.push_back(l);
  for (RowList* l : s.submenus) s.retiredLists.push_back(l);
  s.pluginLists.clear();
  s.submenus.clear();
  s.opens.clear();
  for (auto& part : s.texts) {
    for (const char* t : part) s.retiredTexts.push_back(t);
    part.clear();
  }
  if (hud::rootListCount > kFirstPluginCameraMode) {
    for (int i = kFirstPluginCameraMode; i < hud::rootListCount; ++i) hud::rootLists[i] = nullptr;
    hud::rootListCount = kFirstPluginCameraMode;
  }
  hud::clearPluginMenus();
  hud::pluginEffectVars() = hud::PluginEffectVars{};
  pluginBridge().aoMode = nullptr;
}

}  // namespace plugins

/*
 * Keeps the configuration menu's navigation state in globals and moves it in response to keys.
 * menuDispatchKey runs the global key handler and builds a typed number from digit, point, minus
 * and backspace keys. It then passes navigation keys and Delete to menuHandleKey. That method
 * offers the key to the selected row first, then moves the selection over visible, selectable rows
 * of the flattened list and notifies the list's terminator. menuEnter pushes the entered row onto
 * navStack and menuBack pops it. pickHome chooses the home list, and menuGoHome repicks it only
 * when the arcade or basic-menu setting changed since menuInit or the previous call.
 */
#include "hud/hud_menu_nav.h"

#include <cstdlib>
#include <cstring>

#include "hud/hud_keys.h"
#include "hud/hud_menu_tree.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace hud {

bool menuVisible = false;
MenuList currentList = nullptr;
// Counted over the flattened list that walk produces, not over one array's slots.
int selectedIndex = 0;
// A stack linked through the rows' next fields; the top is the row entered last, and each row
// holds the list and selection to return to.
CMenuBase* navStack = nullptr;
MenuList rootLists[kMaxRootLists] = {};
int rootListCount = 0;
// The typed text's value with the sign applied, recomputed whenever the typed text changes.
double typedValue = 0;

namespace {
// Up to kTypedTextMax characters plus the terminating zero.
char g_typed[kTypedTextMax + 1] = "";
int g_typedLen = 0;
bool g_negative = false;
// -1 means not yet remembered; menuGoHome takes no action while a value is -1.
int g_rememberedForce = -1;
int g_rememberedBasic = -1;
MenuHomeLists g_home;
NavKeys g_keys;

bool defaultKeyDown(int virtualKey);
KeyDownQuery g_keyQuery = defaultKeyDown;

// Flattened walk: from index 0, after each row either its inline list or the next slot. Bounded
// in rows and in inline depth, so a list that loops through its inline lists ends the walk.
template <typename Visit>
CMenuBase* walk(MenuList list, Visit&& visit) {
  // Example: list {A, B with inline {C, D, T1}, E, T0} visits A as 0, B as 1, C as 2 and D as 3,
  // then returns T1. The inline list replaces the rest of the outer list, so E and T0 are never
  // reached.
  int index = 0;
  int depth = 0;
  MenuList cur = list;
  int slot = 0;
  while (cur && index < kMaxFlatRows) {
    CMenuBase* row = cur[slot];
    // An empty slot ends the walk like a cut walk: null, not a terminator.
    if (!row) return nullptr;
    // A row without text is the terminator. It is returned without being visited.
    if (!row->getText()) return row;
    if (!visit(row, index)) return nullptr;
    ++index;
    MenuList inl = row->getInlineList();
    if (inl) {
      // Counts every inline list entered; past kMaxNavDepth the walk gives up and returns null.
      if (++depth > kMaxNavDepth) return nullptr;
      cur = inl;
      slot = 0;
    } else {
      ++slot;
    }
  }
  return nullptr;
}

// The terminator is where menuHandleKey sends its change notification.
CMenuBase* terminatorOf(MenuList list) {
  return walk(list, [](CMenuBase*, int) { return true; });
}

void clearTyped() {
  g_typed[0] = '\0';
  g_typedLen = 0;
  g_negative = false;
}

// Insert counts here too, so it clears the typed text in menuDispatchKey like the arrow keys.
bool isNavKey(int key) {
  const NavKeys& k = g_keys;
  return key == k.up || key == k.down || key == k.left || key == k.right || key == k.menu ||
         key == k.menu2 || key == k.enter || key == kKeyInsert;
}

// Camera modes 0 to 4 take their root list directly, which is null when that slot is unregistered.
// Other modes ask the plug-in loader for a slot, writing it back to cameraMode, or fall back to
// mode 1. Example: mode 7, loader slot 5 and six root lists give cameraMode 5 and rootLists[5].
// The non-arcade list can then override that choice, and the basic list overrides both. The stack
// is dropped.
void pickHome() {
  settings::ProfileRecord& live = settings::liveProfile();
  const settings::GlobalBlock& g = settings::globalBlock();
  MenuList list = nullptr;
  int mode = live.cameraMode;
  if (mode >= 0 && mode <= 4) {
    list = mode < rootListCount ? rootLists[mode] : nullptr;
  } else {
    const MenuTreeEntries& entries = menuTreeEntries();
    int slot = entries.pluginSlotForTrackerId ? entries.pluginSlotForTrackerId(live.trackerId) : -1;
    if (slot >= 1 && slot < rootListCount && rootLists[slot]) {
      live.cameraMode = slot;
      list = rootLists[slot];
    } else {
      live.cameraMode = 1;
      list = rootListCount > 1 ? rootLists[1] : nullptr;
    }
  }
  if (!settings::hostView().arcadeMode && !g.forceArcadeMode && g_home.nonArcade)
    list = g_home.nonArcade;
  if (g.basicMenu && g_home.basic) list = g_home.basic;
  navStack = nullptr;
  selectedIndex = 0;
  currentList = list;
}

#ifdef _WIN32
// The top bit of GetAsyncKeyState's result is set while the key is held.
bool defaultKeyDown(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }
#else
// No keyboard outside the host: nothing is held unless a test says so.
bool defaultKeyDown(int) { return false; }
#endif
}  // namespace

NavKeys& navKeys() { return g_keys; }
// A null query restores the platform default.
void setKeyDownQuery(KeyDownQuery query) { g_keyQuery = query ? query : defaultKeyDown; }
bool keyDown(int virtualKey) { return g_keyQuery(virtualKey); }
bool leftShiftDown() { return keyDown(kKeyLeftShift); }

MenuHomeLists& menuHomeLists() { return g_home; }

// Slots are handed out in call order: the fifth successful call returns 4.
int addRootList(MenuList list) {
  if (rootListCount >= kMaxRootLists) return -1;
  rootLists[rootListCount] = list;
  return rootListCount++;
}

const char* typedText() { return g_typed; }
bool typedNegative() { return g_negative; }

CMenuBase* menuWalk(MenuList list, bool (*visit)(CMenuBase*, int, void*), void* ctx) {
  return walk(list, [&](CMenuBase* row, int i) { return visit(row, i, ctx); });
}

// Null for a negative index or one past the last row.
CMenuBase* menuRowAt(MenuList list, int index) {
  CMenuBase* found = nullptr;
  walk(list, [&](CMenuBase* row, int i) {
    if (i == index) {
      found = row;
      return false;
    }
    return true;
  });
  return found;
}

// The return point is stored in the entered row itself. The initial selection scans array slots of
// child from 1, not flattened rows, and stops at a null slot or a textless row. It stays 0 when
// nothing there is selectable.
void menuEnter(CMenuBase* item, MenuList child) {
  if (!item || !child) return;
  item->savedList = currentList;
  item->savedIndex = selectedIndex;
  item->next = navStack;
  navStack = item;
  currentList = child;
  selectedIndex = 0;
  // The first selectable row from 1 on, in array order, visibility aside.
  for (int i = 1; i < kMaxFlatRows && child[i] && child[i]->getText(); ++i) {
    if (child[i]->isSelectable()) {
      selectedIndex = i;
      break;
    }
  }
}

// With an empty stack only the home check runs. After a pop, menuGoHome may still replace the
// restored list when a setting changed.
void menuBack() {
  CMenuBase* top = navStack;
  if (top) {
    currentList = top->savedList;
    selectedIndex = top->savedIndex;
    navStack = top->next;
  }
  menuGoHome();
}

// Remembering the two settings here lets later menuGoHome calls detect changes. The overlay kinds
// set on first rows are what menuOverlayKind reads.
void menuInit() {
  const settings::GlobalBlock& g = settings::globalBlock();
  g_rememberedForce = g.forceArcadeMode;
  g_rememberedBasic = g.basicMenu;
  pickHome();
  menuVisible = false;
  if (rootListCount > 3 && rootLists[3] && rootLists[3][0]) rootLists[3][0]->overlayKind = 2;
  if (g_home.wiimoteCalibration && g_home.wiimoteCalibration[0])
    g_home.wiimoteCalibration[0]->overlayKind = 2;
  if (g_home.threePoints && g_home.threePoints[0]) g_home.threePoints[0]->overlayKind = 2;
  if (g_home.calibrationBoard && g_home.calibrationBoard[0])
    g_home.calibrationBoard[0]->overlayKind = 3;
}

// Example: basicMenu was 0 when remembered and is now 1, so act is true and pickHome switches to
// the basic list.
void menuGoHome() {
  const settings::GlobalBlock& g = settings::globalBlock();
  bool act = (g.forceArcadeMode != g_rememberedForce && g_rememberedForce != -1) ||
             (g.basicMenu != g_rememberedBasic && g_rememberedBasic != -1);
  g_rememberedForce = g.forceArcadeMode;
  g_rememberedBasic = g.basicMenu;
  if (act) pickHome();
}

// Up picks the last visible, selectable row before the selection, and Down the first one after it.
// Example: rows 1 and 3 selectable, selection 3, Up gives 1. With no such row the selection stays.
// The terminator is notified after every key that reaches the end, even when the selection did not
// move.
void menuHandleKey(int key) {
  if (!currentList) return;
  // 1. The selected row first.
  CMenuBase* row = menuRowAt(currentList, selectedIndex);
  if (row && row->onKey(key)) return;
  // The row's own handler may have cleared the current list.
  if (!currentList) return;
  const NavKeys& k = g_keys;
  if (key == k.up && selectedIndex > 0) {
    int target = -1;
    const int limit = selectedIndex;
    walk(currentList, [&](CMenuBase* r, int i) {
      if (i >= limit) return false;
      if (r->isSelectable() && r->isVisible()) target = i;
      return true;
    });
    if (target >= 0) selectedIndex = target;
  } else if (key == k.down) {
    int target = -1;
    const int from = selectedIndex;
    walk(currentList, [&](CMenuBase* r, int i) {
      if (i <= from) return true;
      if (r->isSelectable() && r->isVisible()) {
        target = i;
        return false;
      }
      return true;
    });
    if (target >= 0) selectedIndex = target;
  }
  CMenuBase* end = terminatorOf(currentList);
  if (end && end->notify) end->onListChanged(selectedIndex);
}

// While the menu is hidden a key only saves changed files. Otherwise, example: '1', '2', point,
// '5', minus gives text "12.5", negative, and typedValue -12.5. Each change is passed to the
// selected row as kKeyZero. A second point is ignored, and minus toggles the sign without adding a
// character.
void menuDispatchKey(int key) {
  globalKeys(key);
  if (!menuVisible) {
    settings::saveChangedFiles();
    return;
  }
  const bool nav = isNavKey(key);
  if (nav) clearTyped();
  if (key != kKeyInsert && key != kKeyDelete) {
    bool changed = false;
    if (key == kKeyBackspace) {
      if (g_typedLen > 0) {
        g_typed[--g_typedLen] = '\0';
        changed = true;
      }
    } else if (g_typedLen < kTypedTextMax) {
      if (key >= '0' && key <= '9') {
        g_typed[g_typedLen++] = static_cast<char>(key);
        g_typed[g_typedLen] = '\0';
        changed = true;
      } else if (key == kKeyTypedPoint) {
        if (!std::strchr(g_typed, '.')) {
          g_typed[g_typedLen++] = '.';
          g_typed[g_typedLen] = '\0';
          changed = true;
        }
      } else if (key == kKeyTypedMinus) {
        g_negative = !g_negative;
        changed = true;
      }
    }
    if (changed) {
      // Empty text gives 0 whatever the sign.
      double v = g_typedLen ? std::strtod(g_typed, nullptr) : 0.0;
      typedValue = v * (g_negative ? -1.0 : 1.0);
      menuHandleKey(kKeyZero);
    }
  }
  if (nav || key == kKeyDelete) menuHandleKey(key);
}

// Kinds 2, 3 and 4 defer to the first row of the list saved in each stack entry, for at most seven
// entries. Example: current kind 3, entered from a list whose first row has kind 1, gives 1.
int menuOverlayKind() {
  if (!currentList || !currentList[0]) return 0;
  int kind = currentList[0]->overlayKind;
  CMenuBase* entry = navStack;
  for (int steps = 0; (kind == 2 || kind == 3 || kind == 4) && entry && steps < 7; ++steps) {
    if (entry->savedList && entry->savedList[0]) kind = entry->savedList[0]->overlayKind;
    entry = entry->next;
  }
  return kind;
}

// Returns every navigation and typing global to its start value, including the key query and the
// home lists.
void menuReset() {
  menuVisible = false;
  currentList = nullptr;
  selectedIndex = 0;
  navStack = nullptr;
  for (MenuList& l : rootLists) l = nullptr;
  rootListCount = 0;
  typedValue = 0;
  clearTyped();
  g_rememberedForce = g_rememberedBasic = -1;
  g_home = MenuHomeLists{};
  g_keys = NavKeys{};
  g_keyQuery = defaultKeyDown;
  menu4fComponent = animFirstRow = animColumn = 0;
}

}  // namespace hud

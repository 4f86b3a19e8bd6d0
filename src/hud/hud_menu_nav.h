#pragma once
// Menu state and navigation: the current list, the selection (counted over the flattened list,
// invisible rows included), the stack of entered rows, home lists, number entry and drawing.
#include "hud/hud_menu_items.h"

namespace hud {

inline constexpr int kMaxRootLists = 64;
inline constexpr int kTypedTextMax = 9;
inline constexpr int kMaxFlatRows = 4096;  // longest flattened list walked
inline constexpr int kMaxNavDepth = 64;

extern bool menuVisible;
extern MenuList currentList;
extern int selectedIndex;
extern CMenuBase* navStack;

// One root list per camera mode: 0 "OFF" .. 4 "ZovevUvu", then one per tracker plug-in.
extern MenuList rootLists[kMaxRootLists];
extern int rootListCount;
// Appends a root list; returns its slot, or -1 when full.
int addRootList(MenuList list);

// Lists the home rules and the overlay kinds refer to; the menu tree sets them.
struct MenuHomeLists {
  MenuList nonArcade = nullptr;           // starts with the "Lights" row
  MenuList basic = nullptr;               // the basic menu
  MenuList wiimoteCalibration = nullptr;  // "Start calibration of WiiMotes"
  MenuList threePoints = nullptr;         // "3 Points"
  MenuList calibrationBoard = nullptr;    // "Calibration Board"
};
MenuHomeLists& menuHomeLists();


extern double typedValue;
const char* typedText();
bool typedNegative();

void menuInit();
void menuGoHome();
void menuDispatchKey(int key);
void menuHandleKey(int key);
void menuDraw();
// Picture kind drawn with the current list.
int menuOverlayKind();

// Enter and leave (what CMenuSubMenu and CMenuBack do).
void menuEnter(CMenuBase* item, MenuList child);
void menuBack();

// Walks the flattened list: calls visit(row, index) for each row up to the terminator (not
// included) until visit returns false. Returns the terminator (null when the walk was cut).
CMenuBase* menuWalk(MenuList list, bool (*visit)(CMenuBase* row, int index, void* ctx), void* ctx);
// The row at a flattened index, or null.
CMenuBase* menuRowAt(MenuList list, int index);

// The breadcrumb text of the current list ("" when none is shown).
const char* menuBreadcrumb();

// Start state (tests).
void menuReset();

}  // namespace hud

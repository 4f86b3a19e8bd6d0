#pragma once
// Menus built by plug-ins: the plug-in's own list (a camera-mode root list for a tracker plug-in,
// a value of the "Plugins" switch for any other), the submenu lists, the store of copied texts and
// the variables captured from the rows of the effects plug-in (identifier 16385). Everything here
// runs on the thread that loads the plug-ins or on the host's rendering thread; nothing locks.
//
// Bounds: every list holds at most kMaxListRows rows (terminator and trailing back row included);
// a row that does not fit, or whose texts find no room in the text store, is not added. Lists and
// texts live at fixed addresses until the process ends.
#include <cstddef>
#include <cstdint>

#include "hud/hud_menu_items.h"

namespace plugins {

inline constexpr int kMaxMenuTitles = 64;
inline constexpr int kMaxMenuHelps = 32;
inline constexpr int kMaxOtherTexts = 1024;
inline constexpr size_t kMaxCopiedText = 2048;  // bytes with the terminating NUL; longer is cut
inline constexpr size_t kTitleBytes = 512;      // the formatted title
inline constexpr int kMaxSubmenus = 256;
inline constexpr int kMaxListRows = 256;
inline constexpr int kMaxSwitchValues = 256;
inline constexpr uint32_t kEffectsPluginId = 16385;

inline constexpr const char* kTitleFormat = "#c777#Plugin:#r160# #cfff#%s";
inline constexpr const char* kBackText = "back to previous menu#m350#";
inline constexpr const char* kTrailingBackText = "\\-7\\back to previous menu#m350#";

// The text store. Each part has a fixed number of places; a copy into a full part fails (null)
// and leaves every earlier copy as it was. A null text is copied as "".
enum class TextKind { Title, Help, Other };
const char* storeText(TextKind kind, const char* text);
int storedTexts(TextKind kind);

// Registers the menu of the plug-in whose ZAX_load is running (see ZAX_menu_create). Returns false
// and changes nothing when no plug-in is loading, it already has a menu, the identifier is 0 or
// already taken, or there is no room for its list.
bool createPluginMenu(uint32_t id, const char* name, const char* help);

// A new submenu list; returns its handle (-1, -2, ...), or 0 when no more can be made.
int createSubmenu();
int submenuCount();
hud::MenuList submenuList(int handle);  // null when no submenu has that handle

// Whether a row of the target may open the submenu: not when the submenu's rows already lead back
// to the target (a row entered twice would make the way back a loop). Record each submenu row
// added with noteSubmenuRow.
bool submenuMayOpenFrom(int target, int submenu);
void noteSubmenuRow(int target, int submenu);

// The list a menu target names: a submenu handle (below 1) or the identifier of a plug-in that
// registered a menu; null otherwise.
hud::MenuList targetList(int target);

// Kinds of rows, for the capture of the effects plug-in's variables.
enum class RowKind { Switch, Param, Other };
// Appends a row to a target (one call per row), following the rules of the target's kind, and
// runs the capture when the target is the effects plug-in. Returns false when nothing was added.
bool addRow(int target, hud::CMenuBase* row, RowKind kind);
// Room for one more row in the target's list (false for an unknown target).
bool canAddRow(int target);

// Overlay kind for ZAX_set_submenu_cam_info's type: 4 for 1, 2 for 2, 3 for any other.
int overlayKindForCamInfo(int type);

// Which plug-in list or submenu is the menu's current list: *menu and *row as
// ZAX_get_menu_position reports them (-1 and -1 when neither).
void menuPosition(int* menu, int* row);

// Empties the plug-in menus, the submenu lists and the text store, takes the plug-in root lists
// off the menu, gives the "Plugins" switch back its "No Plugins" value and forgets the captured
// variables. The loader calls it before it loads plug-ins. Earlier lists and texts stay allocated,
// so a stale pointer to them never dangles.
void resetPluginMenus();
// Deletes every plug-in list, row and text ever made (the module's unload, after the plug-ins are
// gone).
void releasePluginMenus();

}  // namespace plugins

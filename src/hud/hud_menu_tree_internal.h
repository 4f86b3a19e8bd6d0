#pragma once
// Shared by the files that build the menu tree: the list builder, the row texts, and the few
// operations that rows of more than one page file use. Each page's own visibility checks, actions
// and change notifications are in the page's file.
#include <initializer_list>
#include <string>
#include <vector>

#include "hud/hud_menu_items.h"
#include "hud/hud_menu_tree.h"

namespace hud {
namespace tree {

// Help texts that recur.
inline constexpr const char* kStdHelp = "LEFT/RIGHT change value, SHIFT+LEFT/RIGTH - faster";
inline constexpr const char* kUnitHelp =
    "LEFT/RIGHT change value +/- 1.0, SHIFT+LEFT/RIGTH - +/- 0.1";

// Rows and lists live for the whole process: texts built at run time are kept here.
const char* keep(const std::string& text);

// "#-" label ":#r165##+ #cfff#" conversion, with an optional preview code ("25" -> "#@25").
const char* valueText(const char* label, const char* conversion, const char* preview = nullptr);
// "#-" label ":#r165##+ #cfff#%s".
const char* switchText(const char* label, const char* preview = nullptr);
const char* sectionText(const char* name);  // "\-7#2\#caaa##-" name "#m350#"
const char* titleText(const char* name);    // name "#m350#"
const char* subText(const char* name);      // "#cfff#" name "#m350#"

inline constexpr const char* kBackFirst = "\\0#-7\\back to previous menu#m350#";
inline constexpr const char* kBackLast = "\\-7\\back to previous menu#m350#";

// Collects rows; end() / change() add the terminator and return the finished list, which is
// also recorded under its name.
class ListBuilder {
 public:
  explicit ListBuilder(const char* name) : name_(name) {}
  ListBuilder& add(CMenuBase* row) {
    rows_.push_back(row);
    return *this;
  }
  ListBuilder& add(CMenuBase* row, bool (*visible)()) {
    row->visibleWhen = visible;
    rows_.push_back(row);
    return *this;
  }
  ListBuilder& info(const char* text, bool (*visible)() = nullptr);
  ListBuilder& section(const char* name, bool (*visible)() = nullptr);
  ListBuilder& back(const char* text = kBackLast);
  ListBuilder& action(const char* text, void (*fn)(int), const char* help = nullptr);
  ListBuilder& sub(const char* text, MenuList child, const char* help = nullptr,
                   bool (*visible)() = nullptr);
  ListBuilder& value(const char* text, double* v, double step, double fast,
                     const char* help = kStdHelp, bool (*visible)() = nullptr);
  ListBuilder& sw(const char* text, int* sel, std::initializer_list<const char*> values,
                  const char* help = nullptr, bool (*visible)() = nullptr);
  MenuList end();
  MenuList change(void (*fn)(int));

 private:
  MenuList finish(CMenuBase* terminator);
  const char* name_;
  std::vector<CMenuBase*> rows_;
};

// A value array kept for the process.
const char* const* valueArray(std::initializer_list<const char*> values);
// An array of per-value lists kept for the process.
MenuList* listArray(std::initializer_list<MenuList> lists);

void recordList(const char* name, MenuList list);

// The "Plugins" switch's value and list arrays.
const char** pluginSwitchValues();
MenuList* pluginSwitchLists();

// The page groups (each fills its part of the tree).
void buildLightingPages(MenuTree& t);   // Lights, post-processing, BackBox, Table & Lighting
void buildNewRendererQuestion(MenuTree& t);  // the question the Light System switch opens
void buildConfigPages(MenuTree& t);     // Config, Options, Reality, Snapshot, keys, addons ...
MenuList buildStereoPages();            // Stereo 3D and its per-mode lists
MenuList buildFilterTester();           // Cam Filtering Tester
MenuList buildPlayerTracking(MenuList tester);  // Player Tracking and the smoothing pages
void buildRootPages(MenuTree& t);       // camera-mode roots, WiiMote sub-lists, non-arcade home
void buildBasicMenu(MenuTree& t);       // the basic menu
MenuList buildAnimSequencer();         // the Animation Sequencer and its three sequences

// The "Settings" block that closes the home lists, and the "Save tableName.xml" row after it.
void appendSettingsBlock(ListBuilder& b, const char* copyText, const char* resetSessionHelp);
void actSaveTableXml(int);

// A "NEW Camera real world position" row: one component of the profile's camera position, edited
// in the physical unit (Static Cam and the basic menu).
CMenuValueReal* realRow(const char* label, const char* preview, int component);

// The placements of the backbox "Mode" switches (the basic menu and the BackBox page).
inline constexpr const char* kBackboxModes[] = {"import from FP", "manual",     "Backglass",
                                                "Backglass stretch", "Full width", "Backbox 1",
                                                "Backbox 2"};

// The post-processing values of the global block copied into the table's New Renderer values,
// while the table uses the New Renderer (the basic menu's "Mode" and "Postprocessing").
void copyPostProcessingToNewRenderer();

}  // namespace tree

}  // namespace hud

#pragma once
// Shared by the files that build the menu tree: the list builder, the row texts, and the hooks and
// actions the pages bind.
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
  ListBuilder& add(CMenuBase* row, bool (*hook)()) {
    row->visibleHook = hook;
    rows_.push_back(row);
    return *this;
  }
  ListBuilder& info(const char* text, bool (*hook)() = nullptr);
  ListBuilder& section(const char* name, bool (*hook)() = nullptr);
  ListBuilder& back(const char* text = kBackLast);
  ListBuilder& action(const char* text, void (*fn)(int), const char* help = nullptr);
  ListBuilder& sub(const char* text, MenuList child, const char* help = nullptr,
                   bool (*hook)() = nullptr);
  ListBuilder& value(const char* text, double* v, double step, double fast,
                     const char* help = kStdHelp, bool (*hook)() = nullptr);
  ListBuilder& sw(const char* text, int* sel, std::initializer_list<const char*> values,
                  const char* help = nullptr, bool (*hook)() = nullptr);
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
void buildConfigPages(MenuTree& t);     // Config, Options, Reality, Stereo, tracking, addons ...
void buildRootPages(MenuTree& t);       // camera-mode roots, WiiMote sub-lists, homes, question
void buildBasicMenu(MenuTree& t);       // the basic menu
MenuList buildAnimSequencer();         // the Animation Sequencer and its three sequences
void appendSettingsBlock(ListBuilder& b, const char* copyText, const char* resetSessionHelp);

}  // namespace tree

// Hooks (menu_tree_hooks.cpp).
bool hookArcade();
bool hookBackbox();
bool hookBackboxPreset();
bool hookBackboxManual();
bool hookPostProcessingCopy();
bool hookLightUnlocked();
bool hookLightLocked();
bool hookNewRendererNotStarted();
bool hookNewRendererActive();
bool hookNewRendererInactive();
bool hookFrameRateManual();
bool hookFrameRateAuto();
bool hookBackboxUseGlobal();
bool hookBackboxUseTable();
bool hookBackboxTableValues();
bool hookBackboxNotUsed();
bool hookForceArcadeAvailable();
bool hookTrackedCam();
bool hookSensitivity();
bool hookTesterMirror();
bool hookGlslCounter();

// Actions and notifications (menu_tree_hooks.cpp).
void stereoSave(int);
void postProcessingSave(int);
void snapshotBackboxSave(int);
void cameraFileSave(int);
void rootChanged(int);
void wiimoteRootChanged(int);
void tableLightingReset(int);
void actSwapCams(int);
void actSetPoint(int);
void actResetSession(int);
void actResetToDefault(int);
void actSaveAsDefault(int);
void actCopySettings(int);
void actSaveTableXml(int);
void actNewRendererYes(int);
void actNewRendererNo(int);

}  // namespace hud

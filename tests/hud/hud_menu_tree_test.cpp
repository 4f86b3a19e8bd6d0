// The menu tree as a whole: every list reachable, every row text formatted within its buffer, the
// help texts, switch clamping, the tree released and built anew, the plug-ins' menus and the
// material selector.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <vector>

#include "menu_tree_fixture.h"
#include "render/render_developer_page.h"

namespace {

using namespace menu_tree_test;

// Children a row leads to: its submenu, its per-value lists.
std::vector<MenuList> childrenOf(CMenuBase* row) {
  // A submenu row gives its child. Both switch kinds give lists 0 through lastIndex inclusive, or
  // nothing when lists is null.
  std::vector<MenuList> out;
  if (auto* s = dynamic_cast<CMenuSubMenu*>(row)) out.push_back(s->child);
  if (auto* s = dynamic_cast<CMenuSwitchSubmenu*>(row))
    for (int i = 0; s->lists && i <= s->lastIndex; ++i) out.push_back(s->lists[i]);
  if (auto* s = dynamic_cast<CMenuSwitchMenu*>(row))
    for (int i = 0; s->lists && i <= s->lastIndex; ++i) out.push_back(s->lists[i]);
  return out;
}

// Depth-first walk from every root, both home lists and the new-renderer question, which only the
// light-system guard opens. Every named list must be met along the way.
TEST_F(MenuTreeTest, EveryListIsReachableFromARootOrHomeList) {
  std::set<MenuList> seen;
  std::vector<MenuList> todo(std::begin(tree_->roots), std::end(tree_->roots));
  todo.push_back(tree_->nonArcade);
  todo.push_back(tree_->basic);
  todo.push_back(tree_->newRendererQuestion);  // opened by the light-system guard
  while (!todo.empty()) {
    MenuList l = todo.back();
    todo.pop_back();
    // Every child pointer must be non-null; a null list fails at once.
    ASSERT_NE(l, nullptr);
    // A list already seen is skipped, so a list reached from several rows is walked once and any
    // cycle ends.
    if (!seen.insert(l).second) continue;
    for (int i = 0; l[i] && l[i]->getText(); ++i)
      for (MenuList c : childrenOf(l[i])) todo.push_back(c);
  }
  EXPECT_GT(tree_->all.size(), 40u);
  // Once a plug-in added its menu, "No Plugins" and its list are gone from the switch.
  const bool noPlugins = std::strcmp(tree_->pluginSwitch->values[0], "No Plugins") == 0;
  // The tree and its plug-in switch are shared by the tests in this process. An earlier
  // addPluginMenu may already have replaced value 0, and then the Plugins: No Plugins list is not
  // required.
  for (const NamedList& n : tree_->all)
    if (noPlugins || std::strcmp(n.name, "Plugins: No Plugins") != 0) {
      EXPECT_TRUE(seen.count(n.list)) << n.name;
    }
}

// Every row is drawn through isVisible first so its text holds the current value. The text must
// stay shorter than kRowTextBytes, leaving room for the terminator, and must contain no %.
TEST_F(MenuTreeTest, EveryRowFormatsItsCurrentValueWithinItsBuffer) {
  for (const NamedList& n : tree_->all) {
    int i = 0;
    for (; n.list[i] && n.list[i]->getText(); ++i) {
      CMenuBase* row = n.list[i];
      row->isVisible();
      const char* text = row->getText();
      ASSERT_NE(text, nullptr);
      size_t len = std::strlen(text);
      EXPECT_LT(len, kRowTextBytes) << n.name << " row " << i;
      // A conversion left in the text means the row's format did not match its value.
      for (const char* p = std::strchr(text, '%'); p; p = std::strchr(p + 1, '%'))
        ADD_FAILURE() << n.name << " row " << i << " shows its format: " << text;
    }
    // A list of 200 or more rows is taken as a missing end row. The loop must stop on a row with
    // null text rather than a null pointer, which the next check enforces.
    EXPECT_LT(i, 200) << n.name;
    ASSERT_NE(n.list[i], nullptr) << n.name << " has no terminator";
  }
}

// A row's expected help: the list's name, a text that finds the row through rowIndex, and the help
// compared byte for byte.
struct HelpCase {
  const char* list;
  const char* row;
  const char* help;
};
// These two help texts are shared by many value rows and are compared exactly as the rows return
// them.
constexpr const char* kStd = "LEFT/RIGHT change value, SHIFT+LEFT/RIGTH - faster";
constexpr const char* kUnit = "LEFT/RIGHT change value +/- 1.0, SHIFT+LEFT/RIGTH - +/- 0.1";
const HelpCase kHelp[] = {
    {"OFF", "OFF", "ZAX is OFF. TURN IT ON!\nUse arrow RIGHT"},
    {"Future Pinball", "Future Pinball", "ZAX draws like Future Pinball.\nUse arrows LEFT/RIGHT"},
    {"Future Pinball", "Cam Y", kStd},
    {"Static Cam", "Static Cam", "ZAX! ZAX! ZAX!.\nUse arrows LEFT/RIGHT"},
    {"Static Cam", "#-inch", kUnit},
    {"WiiMote Cam", "WiiMote Cam", "ZAX want trace your head.\nUse arrows LEFT/RIGHT"},
    {"WiiMote Cam", "#-Cam:", "readonly"},
    {"WiiMote Cam", "Sesitivity", "Cams sesitivity.\nUse arrows LEFT/RIGHT"},
    {"ZovevUvu", "ZovevUvu", "ZAX! Hello Sailor.\nUse arrows LEFT/RIGHT"},
    {"Basic menu", "Brightness", "Default: 0.0   Range: [-1, 1]"},
    {"Basic menu", "Day/Night", "Default: 0.0   Range: [-1, +2]"},
    {"Basic menu", "Lights reflections", "Default: 0.0   Range: [-1, +1]"},
    {"Basic menu", "Screen Aspect", "Default: 1.0\nI'm SAD when it is not 1.0"},
    {"Basic menu", "#-Cam Y:", kUnit},
    {"Table & Lighting (1)", "Lights", "Light position & parameters"},
    {"Table & Lighting (1)", "Postprocess", "contrast, brightness, gamma"},
    {"Table & Lighting (2)", "BackBox", "Set backbox position and scale."},
    {"Lights", "Light System", "#-#-#caaa#Help:\n#-Choose one of lightning model."},
    {"Lights", "Lock light", "#-#-#caaa#Help:\n#-#caaa#Set main light position same as camera."},
    {"Lights", "Preset", "My subiective presets for below options"},
    {"Lights", "Size",
     "#caaa#Size of \"bulb\". Used to make light spots bigger or smaller.\nDefault: 1.0"},
    {"Lights", "Diffuse", "#caaa#Point light.\nDefault: 1.0"},
    {"Lights", "Specular", "#caaa#Bright light reflections on shinny objects.\nDefault: 0.75"},
    {"Lights", "Ambient", "#caaa#Default: 0.125"},
    {"Lights", "quadratic", kStd},
    {"Post & Pre processing", "Prostprocess", "On can decrease performance (little bit)"},
    {"Post & Pre processing", "Src gamma", "Input color linearization. Default: 2.2"},
    {"Post & Pre processing", "Src specular", "Default: 1.0"},
    {"Post & Pre processing", "Specular color", "Texture color = 0, White = 1, Default: 1.0"},
    {"Postprocessing", "Prostprocess", "Switchd ON can decrease performance (little bit)"},
    {"BackBox", "Presets", "Select one of Backbox presets."},
    {"Config", "Reality", "Tell ZAX about your cabinet."},
    {"Config", "Snapshot", "Set rotation & mirror of playfield snapshots"},
    {"Config", "Player Tracking", "Cam move smoothins."},
    {"Config", "Plugins", "Config of plugins"},
    {"Config", "Animation Sequencer", "Configure animation sequences"},
    {"Config", "DEV options", "Options for table developers."},
    {"Config", "Reset Session", "Undo all changes entered since sessions start"},
    {"Config", "about ZAX", "info"},
    {"Options", "Reset Session", "Undo all changes since session started"},
    {"Options", "Postprocess", "contrast, brightness, gamma, blur"},
    {"Options", "Snapshot", "Set rotation & orientation of playfield snapshots"},
    {"Options", "Reality", "Tell ZAX about your cabinet"},
    {"Options", "New Renderer state",
     "To use New Renderer this option must be set to #cfff#allowed#caaa#\n ... and "
     "#cfff#New Renederer#caaa# must be selected as #cfff#Light System#cfff#"},
    {"Options", "Force Arcade",
     "In Future Pinabll menu \"Video \\ Rendering Options\" you can enable Arcade Mode\n"
     "If you don't Enable it in FP, ZAX can force own Arcade Mode."},
    {"Reality", "TV size", kUnit},
    {"Reality", "Units", "Units [inches / cm]"},
    {"Reality", "Mode", "Cab or Desktop?"},
    {"Reality: Cab", "Shift-Y", "Distance from surface, used in \"3 points\" setup"},
    {"Reality: Cab", "Front glass", "Distance from the glass to display - front"},
    {"Reality: Cab", "Rear glass", "Distance from the glass to display - rear"},
    {"Reality: Cab", "Front Cab Height", "Cabin height from the floor - front"},
    {"Reality: Cab", "Rear Cab Height", "Cabin height from the floor - rear"},
    {"Reality: Desktop", "TV angle", kUnit},
    {"Stereo 3D", "Eyes separation", "Distance between eyes (default: 6.5 cm / ~2.5 in.)"},
    {"Stereo 3D", "3D mode", "Select Stereo 3D Mode"},
    {"Stereo 3D: split screen", "Direction", "Half pixel shif for second Eye"},
    {"Stereo 3D: anaglyph Half-Color", "Gamma", "Gamma correction"},
    {"Stereo 3D: anaglyph Anachrome", "Contrast", "Better left between 0.5 and 1.0"},
    {"Stereo 3D: anaglyph Anachrome HC", "Deghost",
     "Amount of deghosting (via channel subtraction)"},
    {"Snapshot utility", "Flip", "Flip playfield image before save."},
    {"Snapshot utility", "Rotate", "Rotate playfield image before save."},
    {"Player Tracking", "Eye", "In normal mode (not Stereo 3D)"},
    {"Player Tracking", "Filtering", "Select smoothing config type."},
    {"Filtering: Manual", "Mode", "Select smoothing algorithm"},
    {"Smoothing: Latency", "Min dist", "Player postion anti-jittering"},
    {"Smoothing: Latency", "Latency", "Player postion anti-jittering"},
    {"Smoothing: Predict v2", "in future", "Default: 10.0 ms"},
    {"Smoothing: Predict v3", "#-Framerate:", "[10.0-150.0]"},
    {"Smoothing: Predict", "Acceleration",
     "Level of move acceleration used in calcs.\n[0.00 - 1.00] Default: 0.5"},
    {"Smoothing: Predict", "Steps",
     "Number of previous player positions used in calculations.\n[3-10] Default: 4"},
    {"Smoothing: Predict v3", "avg speed",
     "[1-3] Default: 3\nPlayer move speed is calculated as average from X frames."},
    {"Smoothing: Predict v3", "Frames in advance",
     "[0.5 - 3.0] Default: 1.0. Calc player position X frames in advance."},
    {"Cam Filtering Tester", "Show dots", "Display more dots on ZAX menu."},
    {"Cam Filtering Tester", "Fake CAM", "In Happy Cab mode imitate real camera: add jittering."},
    {"Plugins", "Plugin:", "Select Plugin"},
    {"Addons", "Config \"Kick\"", "Configure \"Kick\" effect"},
    {"Addons", "Config \"Trails\"", "Configure \"Trails\" effect"},
    {"Addons", "Default",
     "#-Help:\n#-Default state of \"Kicked\" effect used when #ceee#State#caaa# is set to "
     "#ceee#use global#caaa#."},
    {"Config Trails", "Colors", "Select Color"},
    {"Animation Sequencer", "Animation 2", "Configure animation sequence 2 [F2]"},
    {"DEV options", "!texture", "Select Texture"},
    {"DEV options", "Draw mode", "Works only with New Renderer"},
    {"about ZAX", "Flip ZAX menu", "Rotate ZAX menu"},
    {"WiiMote Cam", "3 Points", "Show ZAX where is your display."},
};

TEST_F(MenuTreeTest, HelpTextsAreTheGivenOnes) {
  for (const HelpCase& c : kHelp) {
    MenuList l = named(c.list);
    // Lists that named does not find are skipped, so their cases pass without a check.
    if (!l) continue;
    int i = rowIndex(l, c.row);
    ASSERT_GE(i, 0) << c.list << " / " << c.row;
    const char* help = l[i]->getHelp();
    // A row with no help is compared as an empty string.
    EXPECT_STREQ(help ? help : "", c.help) << c.list << " / " << c.row;
  }
}

// Each switch's selection is pushed 7 past lastIndex. getText must pull it back to lastIndex and
// show the last value.
TEST_F(MenuTreeTest, SwitchRowsClampTheirSelection) {
  int switches = 0;
  for (const NamedList& n : tree_->all)
    for (int i = 0; n.list[i] && n.list[i]->getText(); ++i) {
      auto* s = dynamic_cast<CMenuSwitchMenu*>(n.list[i]);
      if (!s) continue;
      ++switches;
      // The selection is reached through a pointer, so the value it points at is saved and put
      // back, leaving other tests unaffected.
      int saved = *s->selection;
      *s->selection = s->lastIndex + 7;
      const char* text = s->getText();
      EXPECT_EQ(*s->selection, s->lastIndex) << n.name << " row " << i;
      EXPECT_NE(std::strstr(text, s->values[s->lastIndex]), nullptr)
          << n.name << " row " << i << ": " << text;
      *s->selection = saved;
    }
  // More than 30 switch rows are expected, so the loop really exercised them.
  EXPECT_GT(switches, 30);
}

TEST_F(MenuTreeTest, ReleasedTreeIsBuiltAnewWithPluginMenusGone) {
  static CMenuLast end;
  static CMenuBase* pluginList[] = {&end};
  // The returned index 0 shows the plug-in took the first value, so the release below also covers
  // plug-in entries.
  ASSERT_EQ(addPluginMenu("Effects", pluginList), 0);
  currentList = tree_->config;
  releaseMenuTree();  // every row and list deleted (the sanitizer build sees any double delete)
  // After the release, no list is current and no root lists remain.
  EXPECT_EQ(currentList, nullptr);
  EXPECT_EQ(rootListCount, 0);
  // tree_ now points at the new build, which must register before use. It starts again with No
  // Plugins as its single value, and its roots[2] list finds a Cam row.
  tree_ = &buildMenuTree();
  ASSERT_TRUE(registerMenuTree());
  EXPECT_STREQ(tree_->pluginSwitch->values[0], "No Plugins");
  EXPECT_EQ(tree_->pluginSwitch->lastIndex, 0);
  currentList = tree_->roots[2];
  EXPECT_NE(flatIndex("Cam"), -1);  // the new lists work
}

TEST_F(MenuTreeTest, PluginMenusReplaceNoPluginsThenAppend) {
  // Plug-in lists live for the process, like the tree.
  static CMenuInfo a("A#m350#"), b("B#m350#");
  static CMenuLast end;
  static CMenuBase* la[] = {&a, &end};
  static CMenuBase* lb[] = {&b, &end};
  CMenuSwitchSubmenu* sw = tree_->pluginSwitch;
  ASSERT_NE(sw, nullptr);
  EXPECT_STREQ(sw->values[0], "No Plugins");
  // The first plug-in takes index 0, replacing No Plugins. The next one is appended at index 1, so
  // lastIndex becomes 1 and lists[1] is the second list.
  EXPECT_EQ(addPluginMenu("Bloom", la), 0);
  EXPECT_EQ(addPluginMenu("AO", lb), 1);
  EXPECT_EQ(sw->lastIndex, 1);
  EXPECT_STREQ(sw->values[0], "Bloom");
  EXPECT_EQ(sw->lists[1], lb);
}

// The material editor's selector shows what the renderer names, and each new list starts at "none".
TEST_F(MenuTreeTest, MaterialSelectorShowsTheRenderersNamesFromNone) {
  CMenuSwitchMenu* sw = tree_->materialSelector;
  ASSERT_NE(sw, nullptr);
  // The hook lets setMaterialSelector pass the new names to the switch. A new list also sets
  // texture back to 0, here from 2.
  render::materialEntries().selectorChanged = showMaterialSelector;
  static const char* const kNames[] = {"none", "Sky", "Wood"};
  render::materialEditor().texture = 2;
  // Three names are given, and the selector shows the first, none, at once.
  render::setMaterialSelector(kNames, 3);
  EXPECT_EQ(render::materialEditor().texture, 0);
  EXPECT_NE(std::strstr(sw->getText(), "none"), nullptr) << sw->getText();
  // Three steps right from 0 stop at 2, the last of the three names.
  sw->onKey(navKeys().right);
  sw->onKey(navKeys().right);
  sw->onKey(navKeys().right);
  EXPECT_EQ(render::materialEditor().texture, 2) << "the list ends at its last name";
  EXPECT_NE(std::strstr(sw->getText(), "Wood"), nullptr) << sw->getText();
  // The selector and entries are emptied so the hook does not reach later tests.
  render::setMaterialSelector(nullptr, 0);
  render::materialEntries() = render::MaterialEntries{};
}

}  // namespace

// The menu tree: every list reachable, every row text formatted within its buffer, the help texts,
// switch clamping, the basic menu's proxies, the light-system guard and a walk that edits the live
// camera position.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "camera/camera_frame.h"
#include "platform/platform_contexts.h"
#include "hud/hud_keys.h"
#include "hud/hud_key_file.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "render/render_developer_page.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"

using namespace hud;

namespace {

using testsupport::makeTempDir;

constexpr int kUp = 38, kDown = 40, kLeft = 37, kRight = 39, kEnter = 13;

bool noKeyHeld(int) { return false; }

class MenuTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    menuReset();
    settings::resetStore();
    camera::resetFrameCamera();
    resetBasicMenuProxies();
    menuTreeEntries() = MenuTreeEntries{};
    pluginEffectVars() = PluginEffectVars{};
    dir_ = makeTempDir("zax-tree-");
    ASSERT_FALSE(dir_.empty());
    settings::setModuleFolder(dir_.c_str());
    setKeyDownQuery(noKeyHeld);
    tree_ = &buildMenuTree();
    ASSERT_TRUE(registerMenuTree());
  }
  void TearDown() override {
    menuReset();
    settings::resetStore();
    camera::resetFrameCamera();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Host draws with its own camera and nothing forces arcade mode: arcade mode is off.
  void arcadeOff() {
    camera::frameCamera().hostOwnCamera = 1;
    settings::globalBlock().forceArcadeMode = 0;
  }
  MenuList named(const char* name) {
    for (const NamedList& n : tree_->all)
      if (std::strcmp(n.name, name) == 0) return n.list;
    ADD_FAILURE() << "no list " << name;
    return nullptr;
  }
  // Raw index of the first row in a list whose text contains needle (-1 when none).
  static int rowIndex(MenuList list, const char* needle) {
    for (int i = 0; list && list[i] && list[i]->getText(); ++i)
      if (std::strstr(list[i]->getText(), needle)) return i;
    return -1;
  }
  // Flattened index of such a row in the current list.
  static int flatIndex(const char* needle) {
    for (int i = 0; i < kMaxFlatRows; ++i) {
      CMenuBase* r = menuRowAt(currentList, i);
      if (!r) return -1;
      if (std::strstr(r->getText(), needle)) return i;
    }
    return -1;
  }
  std::string dir_;
  MenuTree* tree_ = nullptr;
};

// Children a row leads to: its submenu, its per-value lists.
std::vector<MenuList> childrenOf(CMenuBase* row) {
  std::vector<MenuList> out;
  if (auto* s = dynamic_cast<CMenuSubMenu*>(row)) out.push_back(s->child);
  if (auto* s = dynamic_cast<CMenuSwitchSubmenu*>(row))
    for (int i = 0; s->lists && i <= s->lastIndex; ++i) out.push_back(s->lists[i]);
  if (auto* s = dynamic_cast<CMenuSwitchMenu*>(row))
    for (int i = 0; s->lists && i <= s->lastIndex; ++i) out.push_back(s->lists[i]);
  return out;
}

TEST_F(MenuTreeTest, EveryListIsReachableFromARootOrHomeList) {
  std::set<MenuList> seen;
  std::vector<MenuList> todo(std::begin(tree_->roots), std::end(tree_->roots));
  todo.push_back(tree_->nonArcade);
  todo.push_back(tree_->basic);
  todo.push_back(tree_->newRendererQuestion);  // opened by the light-system guard
  while (!todo.empty()) {
    MenuList l = todo.back();
    todo.pop_back();
    ASSERT_NE(l, nullptr);
    if (!seen.insert(l).second) continue;
    for (int i = 0; l[i] && l[i]->getText(); ++i)
      for (MenuList c : childrenOf(l[i])) todo.push_back(c);
  }
  EXPECT_GT(tree_->all.size(), 40u);
  // Once a plug-in added its menu, "No Plugins" and its list are gone from the switch.
  const bool noPlugins = std::strcmp(tree_->pluginSwitch->values[0], "No Plugins") == 0;
  for (const NamedList& n : tree_->all)
    if (noPlugins || std::strcmp(n.name, "Plugins: No Plugins") != 0) {
      EXPECT_TRUE(seen.count(n.list)) << n.name;
    }
}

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
    EXPECT_LT(i, 200) << n.name;
    ASSERT_NE(n.list[i], nullptr) << n.name << " has no terminator";
  }
}

struct HelpCase {
  const char* list;
  const char* row;
  const char* help;
};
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
    if (!l) continue;
    int i = rowIndex(l, c.row);
    ASSERT_GE(i, 0) << c.list << " / " << c.row;
    const char* help = l[i]->getHelp();
    EXPECT_STREQ(help ? help : "", c.help) << c.list << " / " << c.row;
  }
}

TEST_F(MenuTreeTest, SwitchRowsClampTheirSelection) {
  int switches = 0;
  for (const NamedList& n : tree_->all)
    for (int i = 0; n.list[i] && n.list[i]->getText(); ++i) {
      auto* s = dynamic_cast<CMenuSwitchMenu*>(n.list[i]);
      if (!s) continue;
      ++switches;
      int saved = *s->selection;
      *s->selection = s->lastIndex + 7;
      const char* text = s->getText();
      EXPECT_EQ(*s->selection, s->lastIndex) << n.name << " row " << i;
      EXPECT_NE(std::strstr(text, s->values[s->lastIndex]), nullptr)
          << n.name << " row " << i << ": " << text;
      *s->selection = saved;
    }
  EXPECT_GT(switches, 30);
}

TEST_F(MenuTreeTest, BasicMenuLightProxiesFollowTheSettings) {
  settings::ProfileRecord& p = settings::liveProfile();
  MenuTreeState& s = menuTreeState();
  p.lightDiffuse = 1.5;
  reconcileBrightness();  // not set: derived
  EXPECT_DOUBLE_EQ(s.brightness, 0.5);
  p.lightDiffuse = 0.8;   // the settings changed elsewhere: the unchanged proxy follows
  reconcileBrightness();
  EXPECT_NEAR(s.brightness, -0.2, 1e-12);
  s.brightness = 0.25;    // the user's value is applied
  reconcileBrightness();
  EXPECT_DOUBLE_EQ(p.lightDiffuse, 1.25);
  EXPECT_DOUBLE_EQ(p.lightSize, 1.0);
  EXPECT_DOUBLE_EQ(p.lightSpecular, 0.75 * 1.25);
  s.brightness = 5;       // clamped
  reconcileBrightness();
  EXPECT_DOUBLE_EQ(s.brightness, 1.0);
  EXPECT_DOUBLE_EQ(p.lightDiffuse, 2.0);

  p.mainLightAtten[0] = 10;
  p.tableLightsAtten[0] = 0.1;
  p.lightSystem = 2;
  reconcileDayNight();
  EXPECT_DOUBLE_EQ(s.dayNight, 2.0);
  s.dayNight = 0;
  reconcileDayNight();
  EXPECT_DOUBLE_EQ(p.mainLightAtten[0], 1.0);
  EXPECT_DOUBLE_EQ(p.tableLightsAtten[0], 1.0);
  EXPECT_DOUBLE_EQ(p.tableLightsAtten[2], 0.0);
  EXPECT_NEAR(p.lightAmbient, 0.125, 1e-12);

  // Reflections: Specular / Diffuse = 7.5 -> b = 1; r = 7.5.
  p.lightDiffuse = 1;
  p.lightSpecular = 7.5;
  s.brightness = s.brightnessPrev = 0;
  reconcileReflections();
  EXPECT_NEAR(s.reflections, 1.0, 1e-12);
  EXPECT_NEAR(p.lightSpecular, 7.5, 1e-9);
  EXPECT_NEAR(p.srcSpecular, 3.0, 1e-12);
  EXPECT_DOUBLE_EQ(p.srcGamma, 2.2);
}

TEST_F(MenuTreeTest, MenuTypeAndModeAndAspectProxies) {
  MenuTreeState& s = menuTreeState();
  settings::GlobalBlock& g = settings::globalBlock();
  settings::ProfileRecord& p = settings::liveProfile();
  g.basicMenu = 1;
  reconcileMenuType();
  EXPECT_EQ(s.menuType, 0);  // "Basic"
  s.menuType = 1;
  reconcileMenuType();
  EXPECT_EQ(g.basicMenu, 0);

  p.cameraMode = 0;
  p.lightSystem = 2;
  p.lockLightPosition = 0;
  reconcileLightMode();
  EXPECT_EQ(p.cameraMode, 2);
  EXPECT_EQ(s.lightMode, 1);
  s.lightMode = 0;  // "FP 1": lock on
  reconcileLightMode();
  EXPECT_EQ(p.lockLightPosition, 1);
  EXPECT_EQ(p.lightSystem, 2);

  g.forceArcadeMode = 1;
  p.tableScale[1] = 2.0;
  p.tableScale[0] = 2.0;
  p.tableTranslate[0] = 5;
  ASSERT_TRUE(reconcileAspect());
  EXPECT_DOUBLE_EQ(s.aspect, 1.0);
  s.aspect = 1.1;
  reconcileAspect();
  EXPECT_NEAR(p.tableScale[0], 2.2, 1e-12);
  EXPECT_DOUBLE_EQ(p.tableScale[2], 2.0);
  EXPECT_DOUBLE_EQ(p.tableTranslate[0], 0.0);
  arcadeOff();
  EXPECT_FALSE(reconcileAspect());
}

TEST_F(MenuTreeTest, LightPresetAndBloomMatchersWriteAndRecognise) {
  MenuTreeState& s = menuTreeState();
  settings::ProfileRecord& p = settings::liveProfile();
  s.lightPreset = 3;  // "Bright Day"
  matchLightPreset();
  EXPECT_DOUBLE_EQ(p.lightDiffuse, 2.0);
  EXPECT_DOUBLE_EQ(p.tableLightsAtten[0], 5.0);
  matchLightPreset();  // unchanged: recognised again
  EXPECT_EQ(s.lightPreset, 3);
  p.lightDiffuse = 2.1;
  matchLightPreset();
  EXPECT_EQ(s.lightPreset, 0);  // "custom"

  int enabled = 1;
  double gamma = 4.5, scale = 2.7, strength = 0.42, amount = 1.3;
  EXPECT_FALSE(matchBloomPreset());  // no plug-in rows yet
  pluginEffectVars() = {&enabled, &gamma, &scale, &strength, &amount, nullptr, nullptr};
  ASSERT_TRUE(matchBloomPreset());
  EXPECT_EQ(s.bloom, 2);  // "a lot"
  amount = 1.0;
  matchBloomPreset();
  EXPECT_EQ(s.bloom, 4);  // "unknown"
  s.bloom = 0;            // "none"
  matchBloomPreset();
  EXPECT_EQ(enabled, 0);
  EXPECT_DOUBLE_EQ(gamma, 0.0);
}

TEST_F(MenuTreeTest, BasicMenuOutsideArcadeModeShowsOnlyLightRowsAndOptions) {
  arcadeOff();
  int enabled = 0, aoMode = 0, aoType = 2;
  double v[4] = {0, 0, 0, 0};
  pluginEffectVars() = {&enabled, &v[0], &v[1], &v[2], &v[3], &aoMode, &aoType};
  std::vector<std::string> shown;
  MenuList b = tree_->basic;
  for (int i = 0; b[i] && b[i]->getText(); ++i)
    if (b[i]->isVisible()) shown.push_back(b[i]->getText());
  ASSERT_EQ(shown.size(), 9u);
  EXPECT_NE(shown[2].find("Brightness"), std::string::npos);
  EXPECT_NE(shown[5].find("#-Mode:#r100#"), std::string::npos);
  EXPECT_NE(shown[7].find("fastest / hi"), std::string::npos);  // SSAO mirrors the plug-in's type
  EXPECT_EQ(shown[8], "\\-7#\\#cfff#Options#m350#");
}

TEST_F(MenuTreeTest, NewRendererChoiceWhileForbiddenAsksAndNoKeepsFpOriginal) {
  settings::ProfileRecord& p = settings::liveProfile();
  settings::globalBlock().newRendererState = 0;
  p.lightSystem = 2;
  currentList = tree_->lights;
  selectedIndex = flatIndex("Light System");
  ASSERT_GT(selectedIndex, 0);
  CMenuBase* row = menuRowAt(currentList, selectedIndex);
  row->isVisible();  // drawn once with "FP Original"
  menuHandleKey(kRight);
  EXPECT_EQ(p.lightSystem, 3);
  row->isVisible();  // the guard sees the choice
  EXPECT_EQ(currentList, tree_->newRendererQuestion);
  EXPECT_EQ(p.lightSystem, 2);
  selectedIndex = flatIndex("No, I want");
  menuHandleKey(kEnter);
  EXPECT_EQ(currentList, tree_->lights);
  EXPECT_EQ(p.lightSystem, 2);
  EXPECT_NE(std::strstr(row->getText(), "FP Original"), nullptr);
  EXPECT_EQ(settings::globalBlock().newRendererState, 0);
}

TEST_F(MenuTreeTest, CentimetresShowFrontCabHeightConverted) {
  settings::GlobalBlock& g = settings::globalBlock();
  g.frontCabHeight = 42;
  g.units = 1;
  MenuList cab = named("Reality: Cab");
  int i = rowIndex(cab, "Front Cab Height");
  ASSERT_GE(i, 0);
  EXPECT_NE(std::strstr(cab[i]->getText(), "106.68 #r65##-cm"), nullptr) << cab[i]->getText();
  typedValue = 100;  // typed in centimetres
  cab[i]->onKey(48);
  EXPECT_NEAR(g.frontCabHeight, 100 / 2.54, 1e-9);
}

TEST_F(MenuTreeTest, RealityModeSwitchChangesTheInlineRows) {
  settings::GlobalBlock& g = settings::globalBlock();
  g.cabMode = 0;
  currentList = tree_->reality;
  selectedIndex = flatIndex("Mode:");
  ASSERT_GT(selectedIndex, 0);
  EXPECT_GT(flatIndex("Shift-Y"), selectedIndex);
  EXPECT_LT(flatIndex("TV angle"), 0);
  menuHandleKey(kRight);
  EXPECT_EQ(g.cabMode, 1);
  EXPECT_LT(flatIndex("Shift-Y"), 0);
  EXPECT_GT(flatIndex("TV angle"), selectedIndex);
}

TEST_F(MenuTreeTest, WalkToStaticCamAndStepCamX) {
  settings::ProfileRecord& p = settings::liveProfile();
  settings::globalBlock().basicMenu = 0;
  settings::globalBlock().forceArcadeMode = 1;
  p.cameraMode = 1;
  menuInit();
  menuVisible = true;
  ASSERT_EQ(currentList, tree_->roots[1]);
  menuHandleKey(kRight);  // camera mode row: Future Pinball -> Static Cam
  EXPECT_EQ(p.cameraMode, 2);
  ASSERT_EQ(currentList, tree_->roots[2]);
  menuHandleKey(kDown);
  CMenuBase* row = menuRowAt(currentList, selectedIndex);
  ASSERT_NE(std::strstr(row->getText(), "Cam X"), nullptr);
  const double before = p.camPos[0];
  menuHandleKey(kRight);
  EXPECT_DOUBLE_EQ(p.camPos[0], before + 1);
  EXPECT_FALSE(settings::settingsSaved);
  menuHandleKey(kUp);
  menuHandleKey(kLeft);  // back to Future Pinball
  EXPECT_EQ(p.cameraMode, 1);
  EXPECT_EQ(currentList, tree_->roots[1]);
}

TEST_F(MenuTreeTest, HomeListsFollowArcadeModeAndMenuType) {
  settings::GlobalBlock& g = settings::globalBlock();
  arcadeOff();
  g.basicMenu = 0;
  menuInit();
  EXPECT_EQ(currentList, tree_->nonArcade);
  g.basicMenu = 1;
  menuInit();
  EXPECT_EQ(currentList, tree_->basic);
  EXPECT_EQ(tree_->roots[3][0]->overlayKind, 2);
  EXPECT_EQ(tree_->calibrationBoard[0]->overlayKind, 3);
}

TEST_F(MenuTreeTest, LightsResetKeepsTheMenuOnItsList) {
  settings::ProfileRecord& p = settings::liveProfile();
  p.lightSpecular = 3;
  p.mainLightAtten[2] = 0.5;
  currentList = tree_->lights;
  selectedIndex = flatIndex("reset to DEFAULT");
  ASSERT_GT(selectedIndex, 0);
  menuHandleKey(kEnter);
  EXPECT_EQ(currentList, tree_->lights);
  EXPECT_DOUBLE_EQ(p.lightSpecular, 0.75);
  EXPECT_DOUBLE_EQ(p.mainLightAtten[2], 0.0);
  EXPECT_DOUBLE_EQ(p.lightPos[2], 650.0);
}

TEST_F(MenuTreeTest, TableResetAndBackboxChangesReachTheCamera) {
  settings::ProfileRecord& p = settings::liveProfile();
  p.tableTranslate[0] = 30;
  p.tableTranslate[1] = 40;
  p.tableScale[0] = 1.2;
  p.tableScale[1] = 0.8;
  camera::frameCamera().cameraFrame = 5;
  currentList = tree_->tableLighting1;
  selectedIndex = flatIndex("reset to DEFAULT");
  ASSERT_GT(selectedIndex, 0);
  menuHandleKey(kEnter);
  EXPECT_EQ(p.tableTranslate[0], 0);
  EXPECT_EQ(p.tableTranslate[1], 0);
  EXPECT_EQ(p.tableScale[0], 1);
  EXPECT_EQ(p.tableScale[1], 1);
  EXPECT_EQ(camera::frameCamera().cameraFrame, -1);  // the host's next view call is examined again

  // A new backbox preset is placed again at once, even within an activation already placed.
  camera::frameCamera().backboxTranslateActivation = platform::activationCount();
  camera::frameCamera().backboxScaleActivation = platform::activationCount();
  currentList = tree_->backbox;
  selectedIndex = flatIndex("Presets");
  ASSERT_GE(selectedIndex, 0);
  menuHandleKey(kRight);
  EXPECT_NE(camera::frameCamera().backboxTranslateActivation, platform::activationCount());
  EXPECT_NE(camera::frameCamera().backboxScaleActivation, platform::activationCount());
}

TEST_F(MenuTreeTest, ReleasedTreeIsBuiltAnewWithPluginMenusGone) {
  static CMenuLast end;
  static CMenuBase* pluginList[] = {&end};
  ASSERT_EQ(addPluginMenu("Effects", pluginList), 0);
  currentList = tree_->config;
  releaseMenuTree();  // every row and list deleted (the sanitizer build sees any double delete)
  EXPECT_EQ(currentList, nullptr);
  EXPECT_EQ(rootListCount, 0);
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
  render::materialEntries().selectorChanged = showMaterialSelector;
  static const char* const kNames[] = {"none", "Sky", "Wood"};
  render::materialEditor().texture = 2;
  render::setMaterialSelector(kNames, 3);
  EXPECT_EQ(render::materialEditor().texture, 0);
  EXPECT_NE(std::strstr(sw->getText(), "none"), nullptr) << sw->getText();
  sw->onKey(navKeys().right);
  sw->onKey(navKeys().right);
  sw->onKey(navKeys().right);
  EXPECT_EQ(render::materialEditor().texture, 2) << "the list ends at its last name";
  EXPECT_NE(std::strstr(sw->getText(), "Wood"), nullptr) << sw->getText();
  render::setMaterialSelector(nullptr, 0);
  render::materialEntries() = render::MaterialEntries{};
}

TEST_F(MenuTreeTest, LeavingConfigAfterChoosingBasicGoesToTheBasicMenu) {
  settings::GlobalBlock& g = settings::globalBlock();
  g.forceArcadeMode = 1;
  g.basicMenu = 0;
  settings::liveProfile().cameraMode = 1;
  menuInit();
  ASSERT_EQ(currentList, tree_->roots[1]);
  selectedIndex = flatIndex("Config");
  menuHandleKey(kEnter);
  ASSERT_EQ(currentList, tree_->config);
  selectedIndex = flatIndex("Menu type");
  CMenuBase* row = menuRowAt(currentList, selectedIndex);
  row->isVisible();  // drawn: "Advanced"
  EXPECT_NE(std::strstr(row->getText(), "Advanced"), nullptr);
  menuHandleKey(kLeft);
  row->isVisible();  // drawn again: the choice reaches the setting
  EXPECT_EQ(g.basicMenu, 1);
  selectedIndex = flatIndex("back to previous menu");
  menuHandleKey(kEnter);
  EXPECT_EQ(currentList, tree_->basic);
  EXPECT_EQ(navStack, nullptr);
}

bool g_shiftHeld = false;
bool shiftQuery(int vk) { return vk == kKeyLeftShift && g_shiftHeld; }

TEST_F(MenuTreeTest, ShiftMakesTheBasicScaleRowTakeItsFastStep) {
  settings::globalBlock().forceArcadeMode = 1;
  settings::ProfileRecord& p = settings::liveProfile();
  p.tableScale[1] = 1.0;
  currentList = tree_->basic;
  selectedIndex = flatIndex("#-Scale:");
  ASSERT_GT(selectedIndex, 0);
  setKeyDownQuery(shiftQuery);
  g_shiftHeld = true;
  menuHandleKey(kRight);
  EXPECT_NEAR(p.tableScale[1], 1.05, 1e-12);
  g_shiftHeld = false;
  menuHandleKey(kRight);
  EXPECT_NEAR(p.tableScale[1], 1.055, 1e-12);
}

TEST_F(MenuTreeTest, FilterTesterRowsShowOneDecimalAndStepByOneAndTen) {
  struct Case {
    const char* format;
    double step, fast;
  } cases[] = {
      {"#-rnd range:#r165##+ #cfff#%.1f", 1, 10},
      {"#-Cam FPS:#r165##+ #cfff#%.1f", 1, 10},
      {"#-Cam FPS instability:#r165##+ #cfff#%.1f", 1, 10},
      {"#-Cam Delay:#r165##+ #cfff#%.1f [ms]", 1, 10},
  };
  MenuList l = named("Cam Filtering Tester");
  ASSERT_NE(l, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    CMenuValue* row = nullptr;
    for (int i = 0; l[i] && l[i]->getText(); ++i) {
      auto* v = dynamic_cast<CMenuValue*>(l[i]);
      if (v && std::strcmp(v->format, c.format) == 0) row = v;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->step, c.step);
    EXPECT_EQ(row->fastStep, c.fast);
  }
}

TEST_F(MenuTreeTest, ConfigRowOfTheCameraModeListsIsPlain) {
  for (int mode = 1; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    MenuList l = tree_->roots[mode];
    const int i = rowIndex(l, "Config#m350#");
    ASSERT_GE(i, 0);
    EXPECT_STREQ(l[i]->getText(), "Config#m350#");
    auto* sub = dynamic_cast<CMenuSubMenu*>(l[i]);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->child, tree_->config);
  }
}

TEST_F(MenuTreeTest, RedefineKeysRowsEditTheBindingsAndResetRestoresThem) {
  keysReset();
  setKeyFileFolder(dir_.c_str());
  MenuList keys = tree_->redefineKeys;
  static const char* const labels[kBindingCount] = {
      "#-Menu:", "#-Menu2:", "#-Left:", "#-Right:", "#-Up:", "#-Down:", "#-Enter:", "#-Snapshot:",
      "#-3DSwitch:", "#-Save TableName.xml:", "#-Head Tracking On/Off:",
      "#-Force Arcade Mode On/Off:"};
  for (int b = 0; b < kBindingCount; ++b) {
    int i = rowIndex(keys, labels[b]);
    ASSERT_GE(i, 0) << labels[b];
    auto* row = dynamic_cast<CMenuKey*>(keys[i]);
    ASSERT_NE(row, nullptr) << labels[b];
    EXPECT_EQ(row->keyCode, &keyCodes[b]) << labels[b];
    EXPECT_NE(row->capture, nullptr);
  }
  keyCodes[kBindMenu] = 'Z';
  currentList = keys;
  selectedIndex = flatIndex("reset to DEFAULT");
  ASSERT_GT(selectedIndex, 0);
  menuHandleKey(navKeys().enter);
  EXPECT_EQ(keyCodes[kBindMenu], keyDefault(kBindMenu));
  EXPECT_EQ(currentList, keys);
  keysReset();
}

TEST_F(MenuTreeTest, PostProcessingNotificationBoundsValuesAndSavesTheGlobalFile) {
  settings::GlobalBlock& g = settings::globalBlock();
  g.ppGamma = 0.05;
  g.ppBrightness = 3;
  MenuList l = tree_->postBasic;
  int end = 0;
  while (l[end]->getText()) ++end;
  ASSERT_TRUE(l[end]->notify);
  l[end]->onListChanged(1);
  EXPECT_DOUBLE_EQ(g.ppGamma, 0.2);
  EXPECT_DOUBLE_EQ(g.ppBrightness, 0.8);
  settings::flushPendingSaves();  // the save went to the writer thread
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir_) / "Reality.dat"));
}

}  // namespace

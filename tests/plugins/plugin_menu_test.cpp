// Menus built by plug-ins through the exported menu functions, driven through the menu's own key
// handling: tracker plug-ins as camera-mode root lists, other plug-ins in the "Plugins" switch,
// submenus, the text store's bounds, the effects plug-in's captured variables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "camera/camera_frame.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "plugins/plugin_loader.h"
#include "plugins/plugin_menu.h"
#include "plugins/plugin_registry.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "zax_plugin.h"
#include "plugin_menu_fixture.h"

namespace {

using namespace menutest;

TEST_F(PluginMenuTest, TrackerPluginsAreCameraModesInLoadOrder) {
  const int cam = load(12, "Cam", "Cam help");
  const int other = load(3, "Second");
  ASSERT_EQ(hud::rootListCount, 7);
  EXPECT_EQ(rec(cam).identifier, 12u);
  EXPECT_EQ(rec(cam).slot, 5);
  EXPECT_EQ(rec(other).slot, 6);
  MenuList list = hud::rootLists[5];
  ASSERT_EQ(rec(cam).items, static_cast<void*>(list));
  EXPECT_EQ(rawTexts(list), std::vector<std::string>{"#c777#Plugin:#r160# #cfff#Cam"});
  EXPECT_STREQ(list[0]->getHelp(), "Cam help");
  EXPECT_EQ(plugins::trackerName(rec(cam).title), "Cam");

  // Right on the last built-in root row goes to the plug-in's mode, and on to the next one.
  show(hud::rootLists[4]);
  hud::menuHandleKey(kRight);
  EXPECT_EQ(settings::liveProfile().cameraMode, 5);
  EXPECT_EQ(hud::currentList, list);
  hud::menuHandleKey(kRight);
  EXPECT_EQ(hud::currentList, hud::rootLists[6]);

  // The home list of a plug-in mode is found through the remembered tracker identifier.
  hud::menuTreeEntries().pluginSlotForTrackerId = plugins::pluginSlotForTrackerId;
  settings::liveProfile().cameraMode = 5;
  settings::liveProfile().trackerId = 3;
  hud::menuInit();
  EXPECT_EQ(settings::liveProfile().cameraMode, 6);
}

TEST_F(PluginMenuTest, MenuCreateIsTakenOnlyOnceFromALoadingPlugin) {
  ZAX_menu_create(20, "outside", "h");  // no plug-in is loading
  EXPECT_EQ(hud::rootListCount, 5);

  const int first = load(20, "First");
  plugins::setLoadingPluginIndex(first);
  ZAX_menu_create(21, "again", "h");  // a second call from the same plug-in
  plugins::setLoadingPluginIndex(-1);
  const int duplicate = load(20, "Same id");
  const int zero = load(0, "Zero");
  const int nulls = load(22, nullptr, nullptr);

  EXPECT_EQ(rec(first).identifier, 20u);
  for (int i : {duplicate, zero}) {
    EXPECT_EQ(rec(i).identifier, 0u) << i;
    EXPECT_EQ(rec(i).items, nullptr) << i;
  }
  ASSERT_EQ(hud::rootListCount, 7);  // "First" and the one with null texts
  EXPECT_EQ(rawTexts(hud::rootLists[6]), std::vector<std::string>{"#c777#Plugin:#r160# #cfff#"});
  EXPECT_STREQ(hud::rootLists[6][0]->getHelp(), "");
  EXPECT_EQ(rec(nulls).slot, 6);
  ZAX_menu_add_info(21, "to nobody");
  EXPECT_EQ(rawTexts(hud::rootLists[5]).size(), 1u);
}

// Each plug-in's whole ZAX_load runs as the loader calls it: while it runs, the menu functions
// reach only that plug-in's own menu and submenus.
template <class Body>
int loadRunning(Body body) {
  const int index = plugins::pluginRegistry().add(plugins::PluginRecord{});
  plugins::setLoadingPluginIndex(index);
  body();
  plugins::setLoadingPluginIndex(-1);
  return index;
}

TEST_F(PluginMenuTest, ARefusedCopyOfAPluginAddsNothingToTheOriginalsPage) {
  for (const unsigned id : {20u, 0x4005u}) {
    SCOPED_TRACE(id);
    plugins::pluginRegistry().clear();
    plugins::resetPluginMenus();
    const int target = static_cast<int>(id);
    static double originalValue = 1, copyValue = 2;
    int sub = 0;
    loadRunning([&] {
      ZAX_menu_create(id, "Original", "h");
      ZAX_menu_add_param(target, "#-Value:#r165##+ #cfff#%.2f", &originalValue, 1, 1, "");
      sub = ZAX_create_submenu();
      ZAX_menu_add_info(sub, "original sub");
    });
    const int copy = loadRunning([&] {
      ZAX_menu_create(id, "Copy", "h");  // refused: the identifier is taken
      ZAX_menu_add_param(target, "#-Copy:#r165##+ #cfff#%.2f", &copyValue, 1, 1, "");
      ZAX_menu_add_info(sub, "copy sub");
      ZAX_set_submenu_cam_info(sub, 1);
      const int own = ZAX_create_submenu();
      ZAX_menu_add_info(own, "copy's own");
      EXPECT_EQ(rawTexts(plugins::submenuList(own)), std::vector<std::string>{"copy's own"});
    });
    // Another plug-in may not write to it either.
    loadRunning([&] {
      ZAX_menu_create(id + 1, "Neighbour", "h");
      ZAX_menu_add_info(target, "neighbour");
    });
    EXPECT_EQ(rec(copy).identifier, 0u);
    MenuList page = static_cast<MenuList>(rec(0).items);
    std::vector<std::string> texts = rawTexts(page);
    for (const std::string& t : texts) {
      EXPECT_EQ(t.find("Copy"), std::string::npos) << t;
      EXPECT_EQ(t.find("neighbour"), std::string::npos) << t;
    }
    EXPECT_EQ(rawTexts(plugins::submenuList(sub)), std::vector<std::string>{"original sub"});
    EXPECT_NE(plugins::submenuList(sub)[0]->overlayKind, 4);
    // After loading, the page's own rows are still reachable (the menu's thread adds nothing, but
    // the rule binds only while a plug-in loads).
    ZAX_menu_add_info(target, "later");
    EXPECT_EQ(rawTexts(page).size(), texts.size() + 1);
  }
}

TEST_F(PluginMenuTest, OtherPluginsAreValuesOfThePluginsSwitchWithTheirRowsInline) {
  hud::MenuTree& tree = hud::buildMenuTree();
  const int a = load(0x4002, "A");
  const int b = load(0x4003, "B");
  EXPECT_EQ(hud::rootListCount, 5);
  EXPECT_EQ(rec(a).slot, 0);
  EXPECT_EQ(rec(b).slot, 1);
  ASSERT_EQ(tree.pluginSwitch->lastIndex, 1);
  EXPECT_STREQ(tree.pluginSwitch->values[0], "A");
  EXPECT_STREQ(tree.pluginSwitch->values[1], "B");

  for (const char* t : {"one", "two", "three"}) ZAX_menu_add_info(0x4002, t);
  EXPECT_EQ(rawTexts(static_cast<MenuList>(rec(a).items)),
            (std::vector<std::string>{"one", "two", "three", "\\-7\\back to previous menu#m350#"}));

  show(tree.plugins, "Plugin:");
  std::vector<std::string> shown = flatTexts(tree.plugins);
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(shown.end() - 4, shown.end()),
            (std::vector<std::string>{"one", "two", "three", "\\-7\\back to previous menu#m350#"}));
  hud::menuHandleKey(kRight);  // "B": nothing added, only its back row
  shown = flatTexts(tree.plugins);
  EXPECT_EQ(shown.back(), "back to previous menu#m350#");
  EXPECT_NE(shown[static_cast<size_t>(hud::selectedIndex)].find("B"), std::string::npos);
}

TEST_F(PluginMenuTest, SubmenusOpenFromPluginRowsAndReportTheirPosition) {
  load(12, "Cam");
  EXPECT_EQ(ZAX_create_submenu(), -1);
  EXPECT_EQ(ZAX_create_submenu(), -2);
  ZAX_menu_add_info(-2, "title x");
  double value = 1.0;
  ZAX_menu_add_param(-2, "#-Value:#r165##+ #cfff#%.2f", &value, 0.5, 5, "a value");
  EXPECT_EQ(rawTexts(plugins::submenuList(-1)), std::vector<std::string>{});
  EXPECT_EQ(rawTexts(plugins::submenuList(-2)).front(), "title x");

  ZAX_menu_add_submenu(12, "Open#m350#", -2, "sub help");
  show(hud::rootLists[5], "Open");
  int menu = 0, row = 0;
  ZAX_get_menu_position(&menu, &row);
  EXPECT_EQ(menu, 12);
  EXPECT_EQ(row, 1);

  hud::menuHandleKey(kEnter);
  ASSERT_EQ(hud::currentList, plugins::submenuList(-2));
  ZAX_get_menu_position(&menu, &row);
  EXPECT_EQ(menu, -2);
  EXPECT_EQ(row, 1);  // the value row, the first selectable one
  hud::menuHandleKey(kRight);
  EXPECT_DOUBLE_EQ(value, 1.5);

  hud::currentList = hud::rootLists[1];  // a built-in list
  ZAX_get_menu_position(&menu, &row);
  EXPECT_EQ(menu, -1);
  EXPECT_EQ(row, -1);
  ZAX_get_menu_position(nullptr, nullptr);
}

TEST_F(PluginMenuTest, SubmenuOverlayKinds) {
  struct Case {
    int type, kind;
  };
  for (const Case& c : {Case{1, 4}, Case{2, 2}, Case{7, 3}, Case{0, 3}, Case{-1, 3}}) {
    const int h = ZAX_create_submenu();
    ZAX_menu_add_info(h, "title");
    ZAX_set_submenu_cam_info(h, c.type);
    EXPECT_EQ(plugins::submenuList(h)[0]->overlayKind, c.kind) << c.type;
  }
  // ZAX_hudCamView: 2 on the first call shows the camera views, 1 on the second the large image.
  static int calls;
  calls = 0;
  const int views = load(12, "Views", "h", [] { return ++calls == 1 ? 2 : 0; });
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(static_cast<MenuList>(rec(views).items)[0]->overlayKind, 2);
  load(13, "Large", "h", [] { return 1; });
  EXPECT_EQ(hud::rootLists[6][0]->overlayKind, 4);

  // A submenu takes the kind of the list it opens from, also before it has rows.
  const int empty = ZAX_create_submenu();
  ZAX_menu_add_submenu(13, "Sub#m350#", empty, nullptr);
  ZAX_menu_add_info(empty, "title");
  EXPECT_EQ(plugins::submenuList(empty)[0]->overlayKind, 4);
  show(plugins::submenuList(empty));
  EXPECT_EQ(hud::menuOverlayKind(), 4);
}

TEST_F(PluginMenuTest, SubmenusThatLeadBackToTheirOwnListAreNotAdded) {
  const int a = ZAX_create_submenu(), b = ZAX_create_submenu(), c = ZAX_create_submenu();
  ZAX_menu_add_submenu(a, "to b", b, nullptr);
  ZAX_menu_add_submenu(b, "to c", c, nullptr);
  ZAX_menu_add_submenu(c, "to a", a, nullptr);  // a -> b -> c -> a
  ZAX_menu_add_submenu(c, "to c", c, nullptr);
  ZAX_menu_add_submenu(a, "to c", c, nullptr);  // a second way down is fine
  EXPECT_EQ(rawTexts(plugins::submenuList(c)), std::vector<std::string>{});
  EXPECT_EQ(rawTexts(plugins::submenuList(a)), (std::vector<std::string>{"to b", "to c"}));
}

TEST_F(PluginMenuTest, EffectsPluginRowsFeedTheBasicMenuAndHideTheManualOnes) {
  load(plugins::kEffectsPluginId, "Effects");
  const char* onOff[] = {"off", "on"};
  const char* modes[] = {"off", "on"};
  const char* types[] = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"};
  int enabled = 0, mode = 0, type = 3;
  double gamma = 0, scale = 0, strength = 0, amount = 0, res = 0, notAParam = 0;
  const int id = static_cast<int>(plugins::kEffectsPluginId);
  ZAX_menu_add_switch(id, "#-Enabled:#r165##+ #cfff#%s", &enabled, onOff, 2, nullptr);
  ZAX_menu_add_param(id, "#-Gamma:#r165##+ #cfff#%.2f", &gamma, 0.1, 1, nullptr);
  ZAX_menu_add_param(id, "#-BlurScale:#r165##+ #cfff#%.2f", &scale, 0.1, 1, nullptr);
  ZAX_menu_add_param(id, "#-BlurStrength:#r165##+ #cfff#%.2f", &strength, 0.1, 1, nullptr);
  ZAX_menu_add_param(id, "#-BlurAmount:#r165##+ #cfff#%.2f", &amount, 0.1, 1, nullptr);
  ZAX_menu_add_info(id, "SSAO - manual");
  ZAX_menu_add_switch(id, "#-Mode:#r165##+ #cfff#%s", &mode, modes, 2, nullptr);
  ZAX_menu_add_switch(id, "#-Type:#r165##+ #cfff#%s", &type, types, 9, nullptr);
  ZAX_menu_add_param(id, "#-Res:#r165##+ #cfff#%.2f", &res, 0.1, 1, nullptr);
  ZAX_menu_add_param_units(id, "#-Gamma:#r165##+ #cfff#%.2f %s", &notAParam, 1, 1, nullptr);
  ZAX_menu_add_info(id, "Enabled: (just a text)");

  hud::PluginEffectVars& v = hud::pluginEffectVars();
  EXPECT_EQ(v.bloomEnabled, &enabled);
  EXPECT_EQ(v.bloomGamma, &gamma);  // the units row with the same word is not a param row
  EXPECT_EQ(v.bloomBlurScale, &scale);
  EXPECT_EQ(v.bloomBlurStrength, &strength);
  EXPECT_EQ(v.bloomBlurAmount, &amount);
  EXPECT_EQ(v.aoMode, &mode);
  EXPECT_EQ(plugins::pluginBridge().aoMode, &mode);
  EXPECT_EQ(v.aoType, &type);

  // Hidden: the manual rows and "Mode:"; the rest stay, ending with the back row.
  std::vector<std::string> visible;
  for (MenuList l = static_cast<MenuList>(rec(0).items); *l && (*l)->getText(); ++l)
    if ((*l)->isVisible()) visible.push_back((*l)->getText());
  ASSERT_EQ(visible.size(), 9u);
  EXPECT_NE(visible[0].find("Enabled:"), std::string::npos);
  EXPECT_NE(visible[5].find("Type:"), std::string::npos);
  EXPECT_EQ(visible[8], "\\-7\\back to previous menu#m350#");

  // The basic menu's "Bloom:" row writes the plug-in's variables ("a lot"), "SSAO:" its type.
  hud::MenuTreeState& s = hud::menuTreeState();
  ASSERT_TRUE(hud::matchBloomPreset());
  s.bloom = 2;
  hud::matchBloomPreset();
  EXPECT_EQ(enabled, 1);
  EXPECT_DOUBLE_EQ(scale, 2.7);
  ASSERT_TRUE(hud::mirrorAmbientOcclusion());
  EXPECT_EQ(s.ssao, 3);

  // "Mode:" follows arcade mode every frame.
  struct Frame {
    bool hostOwnCamera;
    int force, expected;
  };
  int frame = 0;
  for (const Frame& f : {Frame{true, 0, 0}, Frame{false, 0, 1}, Frame{true, 1, 1}, Frame{true, 0, 0}}) {
    menutest::runFrame(++frame, f.hostOwnCamera, f.force);
    EXPECT_EQ(mode, f.expected) << frame;
  }
}

TEST_F(PluginMenuTest, TextStoreAndListsStayBoundedWhenFull) {
  // Other texts: 1024 places. Offer more through submenus of at most kMaxListRows rows each.
  std::vector<int> subs;
  for (int added = 0; added < 5 * (plugins::kMaxListRows + 5);) {
    const int h = ZAX_create_submenu();
    ASSERT_LT(h, 0);
    subs.push_back(h);
    for (int i = 0; i < plugins::kMaxListRows + 5; ++i, ++added)
      ZAX_menu_add_info(h, std::to_string(added).c_str());
  }
  EXPECT_EQ(plugins::storedTexts(plugins::TextKind::Other), plugins::kMaxOtherTexts);
  int rows = 0;
  for (int h : subs) {
    std::vector<std::string> texts = rawTexts(plugins::submenuList(h));
    EXPECT_LE(static_cast<int>(texts.size()), plugins::kMaxListRows - 1);
    rows += static_cast<int>(texts.size());
  }
  EXPECT_EQ(rows, plugins::kMaxOtherTexts);
  EXPECT_EQ(rawTexts(plugins::submenuList(subs[0]))[0], "0");  // nothing overwritten
  // A row without copied texts still fits; one whose format finds no room is left out.
  ZAX_menu_add_back_button(subs.back());
  double v = 0;
  ZAX_menu_add_param(subs.back(), "x", &v, 1, 1, "help");
  EXPECT_EQ(rawTexts(plugins::submenuList(subs.back())).back(), "back to previous menu#m350#");

  // Long texts are cut at the store's text size; submenus stop at their bound.
  plugins::resetPluginMenus();
  const int h = ZAX_create_submenu();
  std::string longText(5000, 'a');
  ZAX_menu_add_info(h, longText.c_str());
  EXPECT_EQ(std::strlen(plugins::submenuList(h)[0]->getText()), plugins::kMaxCopiedText - 1);
  while (plugins::submenuCount() < plugins::kMaxSubmenus) ZAX_create_submenu();
  EXPECT_EQ(ZAX_create_submenu(), 0);

  // Titles: 64 places; helps: 32, after which menus go without help.
  plugins::resetPluginMenus();
  for (unsigned i = 0; i < 70; ++i) load(0x5000 + i, "P");
  EXPECT_EQ(plugins::storedTexts(plugins::TextKind::Help), plugins::kMaxMenuHelps);
  EXPECT_EQ(hud::buildMenuTree().pluginSwitch->lastIndex, hud::kMaxPluginMenus - 1);
  EXPECT_LE(plugins::storedTexts(plugins::TextKind::Title), plugins::kMaxMenuTitles);
}

}  // namespace

// The menu functions a plug-in calls from ZAX_load, each on its own: the checks of targets and
// pointers, the rows each adds and what they do in the menu, the built-in pages and the addresses
// of settings handed out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "plugins/plugin_menu.h"
#include "settings/settings_records.h"
#include "table/table_reader.h"
#include "zax_plugin.h"
#include "plugin_menu_fixture.h"

namespace {

using namespace menutest;
using PluginMenuExports = menutest::PluginMenuTest;

// Each export called with a target that names no menu, or with an unusable argument, must leave
// the fresh submenu empty and the plug-in's page at its single title row.
TEST_F(PluginMenuExports, UnknownTargetsAndBadArgumentsAddNothing) {
  load(12, "Cam");
  const int handle = ZAX_create_submenu();
  const char* values[] = {"a", "b"};
  int sel = 0;
  // These are zero, negative handles never created, an identifier not loaded, an unregistered
  // non-tracker identifier and the most negative int.
  for (int target : {0, -2, -1000, 13, 0x4009, static_cast<int>(0x80000000u)}) {
    ZAX_menu_add_info(target, "x");
    ZAX_menu_add_back_button(target);
    ZAX_menu_add_switch(target, "%s", &sel, values, 2, nullptr);
    ZAX_menu_add_submenu(target, "s", handle, nullptr);
    ZAX_menu_add_cam(target);
    ZAX_set_submenu_cam_info(target, 1);
  }
  // A switch is refused here without a value array, with zero values, or with 1 << 30 values.
  ZAX_menu_add_switch(handle, "%s", &sel, nullptr, 2, nullptr);
  ZAX_menu_add_switch(handle, "%s", &sel, values, 0, nullptr);
  ZAX_menu_add_switch(handle, "%s", &sel, values, 1 << 30, nullptr);
  // The submenu handle -7 was never created, so no row goes onto page 12.
  ZAX_menu_add_submenu(12, "s", -7, nullptr);
  EXPECT_EQ(rawTexts(plugins::submenuList(handle)), std::vector<std::string>{});
  EXPECT_EQ(rawTexts(hud::rootLists[5]).size(), 1u);

  // Null texts and pointers make rows that show "" and edit nothing; none ends the list early.
  ZAX_menu_add_info(handle, nullptr);
  // Each of these rows takes a null text or pointer, yet "last" must still come after them all.
  ZAX_menu_add_param(handle, nullptr, nullptr, 1, 1, nullptr);
  ZAX_menu_add_info3D(handle, nullptr, nullptr, nullptr, nullptr, nullptr);
  ZAX_menu_add_button(handle, nullptr, nullptr);
  ZAX_menu_add_player_position(handle, nullptr, nullptr, 1, 1);
  ZAX_menu_add_info(handle, "last");
  std::vector<std::string> texts = rawTexts(plugins::submenuList(handle));
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts.back(), "last");
  show(plugins::submenuList(handle));
  // Ten presses, alternating Right and Down, edit and activate the rows built from null arguments;
  // the test only needs every press to return.
  for (int i = 0; i < 10; ++i) hud::menuHandleKey(i % 2 ? kDown : kRight);
}

TEST_F(PluginMenuExports, ButtonsCallTheirActionAndBackButtonsLeave) {
  load(12, "Cam");
  // The value is static because a lambda passed as a plain function pointer cannot capture a
  // local.
  static int pressedKey;
  pressedKey = 0;
  const int sub = ZAX_create_submenu();
  ZAX_menu_add_info(sub, "Sub");
  ZAX_menu_add_button(sub, "Do it#m350#", [](int key) { pressedKey = key; });
  ZAX_menu_add_back_button(sub);
  ZAX_menu_add_submenu(12, "Open#m350#", sub, nullptr);

  // The plug-in with identifier 12 owns root list 5, the first after the built-in modes.
  show(hud::rootLists[5], "Open");
  hud::menuHandleKey(kEnter);
  ASSERT_EQ(hud::currentList, plugins::submenuList(sub));
  hud::menuHandleKey(kEnter);
  EXPECT_EQ(pressedKey, kEnter);
  EXPECT_EQ(hud::currentList, plugins::submenuList(sub));  // an action stays in the list
  // Down moves from the button to the back row, and Enter there returns to the list the submenu
  // was opened from.
  hud::menuHandleKey(kDown);
  hud::menuHandleKey(kEnter);
  EXPECT_EQ(hud::currentList, hud::rootLists[5]);
}

TEST_F(PluginMenuExports, BuiltInPagesCamAndPlayerPositionRows) {
  load(12, "Cam");
  hud::MenuTree& tree = hud::buildMenuTree();
  // Row 0 is the page title, so these five calls fill rows 1 to 5 in call order, and opened[]
  // lists their pages in that order.
  ZAX_menu_add_3Points(12);
  ZAX_menu_add_TL(12);
  ZAX_menu_add_Reality(12);
  ZAX_menu_add_StartCalibration(12);
  ZAX_menu_add_CalibrationBoard(12);
  ZAX_menu_add_cam(12);
  double physical[3] = {1, 2, 3};
  ZAX_menu_add_player_position(12, nullptr, physical, 0.1, 1);
  MenuList list = hud::rootLists[5];
  const MenuList opened[] = {tree.threePoints, tree.tableLighting2, tree.config, tree.calibration,
                             tree.calibrationBoard};
  for (int i = 0; i < 5; ++i) {
    show(list);
    // Adding one to the index skips the title row.
    hud::selectedIndex = i + 1;
    hud::menuHandleKey(kEnter);
    EXPECT_EQ(hud::currentList, opened[i]) << list[i + 1]->getText();
  }
  EXPECT_STREQ(list[6]->getText(), "#c777##-Tracked cam position#m350#");
  // The coordinate row reads the tracked point when its text is asked for, so it shows the values
  // set here.
  menutest::setTrackedPoint(1.5, 2.5, 3.5);
  ASSERT_TRUE(list[7]->isVisible());
  EXPECT_STREQ(list[7]->getText(), "#-Cam:#r160##+ #cfff#1.5#r70#,#l5# 2.5#r70#,#l5# 3.5#r70#");
  EXPECT_STREQ(list[7]->getHelp(), "readonly");

  // The player rows edit the physical position and lead the live profile's camera position.
  show(list, "Cam Y:");
  // Right on "Cam Y:" adds the step 0.1 to physical[1], so 2 becomes 2.1.
  hud::menuHandleKey(kRight);
  EXPECT_DOUBLE_EQ(physical[1], 2.1);
  EXPECT_EQ(hud::asValueRealRow(list[9])->hostPosition, settings::liveProfile().camPos);
  EXPECT_EQ(hud::asValueRealRow(list[9])->direction, 2);
}

// With every pointer null, both calls must return without writing anything.
TEST_F(PluginMenuExports, AdditionalDataHandsOutSettingAddresses) {
  ZAX_menu_additional_data(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr);
  ZAX_menu_additional_data2(nullptr, nullptr, nullptr);
  double *tv, *lat, *dist, *ty, *tz, *angle, *fifth, *lat2, *dist2;
  int* units;
  ZAX_menu_additional_data(&tv, &units, &lat, &dist, &ty, &tz, &angle, &fifth, &lat2, &dist2);
  settings::GlobalBlock& g = settings::globalBlock();
  settings::ProfileRecord& p = settings::liveProfile();
  const auto* gb = reinterpret_cast<const char*>(&g);
  const auto* pb = reinterpret_cast<const char*>(&p);
  EXPECT_EQ(reinterpret_cast<const char*>(tv) - gb, 0);
  EXPECT_EQ(reinterpret_cast<const char*>(units) - gb, 8);
  // In the global block, lat lies 8 bytes after dist and units 8 after tv.
  EXPECT_EQ(reinterpret_cast<const char*>(lat) - gb, 64);
  EXPECT_EQ(reinterpret_cast<const char*>(dist) - gb, 56);
  // ty, tz and angle are consecutive doubles of the live profile, 8 bytes apart.
  EXPECT_EQ(reinterpret_cast<const char*>(ty) - pb, 120);
  EXPECT_EQ(reinterpret_cast<const char*>(tz) - pb, 128);
  EXPECT_EQ(reinterpret_cast<const char*>(angle) - pb, 136);
  EXPECT_EQ(fifth, &table::tableValues().fifth);
  // The second latitude and distance pointers alias the first ones.
  EXPECT_EQ(lat2, lat);
  EXPECT_EQ(dist2, dist);
  double *x, *y, *z;
  ZAX_menu_additional_data2(&x, &y, &z);
  EXPECT_EQ(x, &p.camPos[0]);
  EXPECT_EQ(y, &p.camPos[1]);
  EXPECT_EQ(z, &p.camPos[2]);
}

}  // namespace

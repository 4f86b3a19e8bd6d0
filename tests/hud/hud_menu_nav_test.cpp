// Menu navigation: selection over the flattened list, entering and leaving lists, home lists,
// number entry and the fast step.
#include <gtest/gtest.h>

#include <filesystem>

#include "menu_fixture.h"

namespace {

using namespace menu_test;

// Indices: 0 title, 1 A, 2 a section row that cannot be selected, 3 B shown only while g_visible
// holds, 4 C, 5 the terminator; show selects index 1.
TEST_F(Menu, UpAndDownSkipRowsThatCannotBeSelectedAndStopAtTheEnds) {
  double a = 0, b = 0, c = 0;
  CMenuInfo title("Title#m350#");
  CMenuValue r1("#-A:#r165##+ #cfff#%.1f", 'd', &a, 1, 10);
  CMenuInfo section("\\-7#2\\#caaa##-Section#m350#");
  CMenuValue r3("#-B:#r165##+ #cfff#%.1f", 'd', &b, 1, 10);
  r3.visibleWhen = visibleFlag;
  CMenuValue r4("#-C:#r165##+ #cfff#%.1f", 'd', &c, 1, 10);
  CMenuLast end;
  CMenuBase* list[] = {&title, &r1, &section, &r3, &r4, &end};
  show(list, 1);

  menuHandleKey(kUp);  // nothing selectable above the first row
  EXPECT_EQ(selectedIndex, 1);
  menuHandleKey(kDown);
  EXPECT_EQ(selectedIndex, 3);
  g_visible = false;  // hidden rows are skipped but keep their index
  // Up from the now hidden row 3 still reaches row 1, and Down from 1 then skips both 2 and 3.
  menuHandleKey(kUp);
  EXPECT_EQ(selectedIndex, 1);
  menuHandleKey(kDown);
  EXPECT_EQ(selectedIndex, 4);
  menuHandleKey(kDown);  // last selectable row: no wrap-around
  EXPECT_EQ(selectedIndex, 4);
}

// The list ends with an inline switch and no terminator: rows of the chosen sub-list follow it in
// the flattened index, rows 2 and 3 for "Cab" and row 2 alone for "Desktop", and past the
// sub-list's terminator menuRowAt gives nullptr.
TEST_F(Menu, InlineSwitchChangesTheRowsThatFollowIt) {
  int choice = 0;
  double x = 0, y = 0;
  CMenuInfo title("Reality#m350#");
  CMenuValue cabRow("#-Shift-Y:#r165##+ #cfff#%.2f", 'd', &x, 1, 10);
  CMenuBack cabBack("\\-7\\back to previous menu#m350#");
  CMenuLast cabEnd;
  CMenuBase* cab[] = {&cabRow, &cabBack, &cabEnd};
  CMenuValue deskRow("#-TV angle:#r165##+ #cfff#%.1f", 'd', &y, 1, 10);
  CMenuLast deskEnd;
  CMenuBase* desk[] = {&deskRow, &deskEnd};
  const char* values[] = {"Cab", "Desktop"};
  MenuList lists[] = {cab, desk};
  CMenuSwitchSubmenu mode("\\-7#-7\\#-Mode:#r165##+ #cfff#%s", values, 2, &choice, lists);
  CMenuBase* list[] = {&title, &mode};
  show(list, 1);

  EXPECT_EQ(menuRowAt(list, 2), &cabRow);
  EXPECT_EQ(menuRowAt(list, 3), &cabBack);
  EXPECT_EQ(menuRowAt(list, 4), nullptr);
  // Right on the switch selects "Desktop" and swaps the rows after it.
  menuHandleKey(kRight);
  EXPECT_EQ(choice, 1);
  EXPECT_STREQ(mode.getText(), "\\-7#-7\\#-Mode:#r165##+ #cfff#Desktop");
  EXPECT_EQ(menuRowAt(list, 2), &deskRow);
  menuHandleKey(kDown);
  EXPECT_EQ(selectedIndex, 2);
  // Right now edits the desktop row's value by its step of 1.
  menuHandleKey(kRight);
  EXPECT_DOUBLE_EQ(y, 1);
  menuHandleKey(kDown);  // the desktop list has no further row
  EXPECT_EQ(selectedIndex, 2);
}

// The row's value follows the text as it is typed: "1", "12", the point leaves 12, then 12.5,
// minus gives -12.5, and Backspace takes off 5, then the point, then 2, then 1, leaving 0.
TEST_F(Menu, TypedNumberReachesTheRowAsItIsTyped) {
  double v = 3;
  CMenuInfo title("T#m350#");
  CMenuValue row("#-V:#r165##+ #cfff#%.3f", 'd', &v, 1, 10);
  CMenuLast end;
  CMenuBase* list[] = {&title, &row, &end};
  show(list, 1);

  struct Step {
    int key;
    double value;
  } steps[] = {{'1', 1},           {'2', 12},    {kKeyTypedPoint, 12}, {'5', 12.5},
               {kKeyTypedMinus, -12.5}, {kKeyBackspace, -12}, {kKeyBackspace, -12},
               {kKeyBackspace, -1}, {kKeyBackspace, 0}};
  for (const Step& s : steps) {
    menuDispatchKey(s.key);
    EXPECT_DOUBLE_EQ(v, s.value) << "after key " << s.key << " text " << typedText();
  }
  v = 7;  // an empty text: Backspace changes nothing
  menuDispatchKey(kKeyBackspace);
  EXPECT_DOUBLE_EQ(v, 7);
}

// The tenth digit is dropped, so 123456789 stays.
TEST_F(Menu, TenthDigitIsIgnoredAndNavigationStartsANewNumber) {
  double v = 0;
  CMenuInfo title("T#m350#");
  CMenuValue row("#-V:#r165##+ #cfff#%.0f", 'd', &v, 1, 10);
  CMenuLast end;
  CMenuBase* list[] = {&title, &row, &end};
  show(list, 1);
  for (char c : std::string("1234567890")) menuDispatchKey(c);
  EXPECT_DOUBLE_EQ(v, 123456789);
  EXPECT_STREQ(typedText(), "123456789");
  // Each navigation key ends the number being typed, so the next digit starts a fresh text; the
  // Backspace clears it for the next pass.
  for (int nav : {kUp, kDown, kLeft, kRight, kEnter}) {
    menuDispatchKey('7');
    menuDispatchKey(nav);
    menuDispatchKey('4');
    EXPECT_STREQ(typedText(), "4") << nav;
    menuDispatchKey(kKeyBackspace);
  }
}

// A back row with an action runs it and stays in the list; a plain back row returns to the parent
// list and restores the selection of the row that entered it.
TEST_F(Menu, BackRowWithActionStaysAndEnteringRemembersThePlace) {
  // Static so the captureless lambda can reach it, and reset because it outlives a single run.
  static int actions = 0;
  actions = 0;
  CMenuInfo childTitle("Lights#m350#");
  CMenuBack back("back to previous menu#m350#");
  CMenuBack reset("reset to DEFAULT#m350#", [](int) { ++actions; });
  CMenuLast childEnd;
  CMenuBase* child[] = {&childTitle, &back, &reset, &childEnd};
  CMenuInfo title("Home#m350#");
  CMenuInfo info("info");
  CMenuSubMenu sub("#cfff#Lights#m350#", child);
  CMenuLast end;
  CMenuBase* home[] = {&title, &info, &sub, &end};
  show(home, 2);

  // Entering selects the first selectable row after the title and records the entered row in
  // navStack.
  menuHandleKey(kEnter);
  EXPECT_EQ(currentList, child);
  EXPECT_EQ(selectedIndex, 1);
  EXPECT_EQ(navStack, &sub);
  menuHandleKey(kDown);
  menuHandleKey(kEnter);
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(currentList, child);
  menuHandleKey(kUp);
  menuHandleKey(kEnter);
  EXPECT_EQ(currentList, home);
  EXPECT_EQ(selectedIndex, 2);
  EXPECT_EQ(navStack, nullptr);
}

// With no selectable row the title, index 0, is selected.
TEST_F(Menu, EnteringAListWithoutSelectableRowsSelectsTheTitle) {
  CMenuInfo title("Calibration#m350#");
  CMenuLast end;
  CMenuBase* child[] = {&title, &end};
  CMenuSubMenu sub("Calibration#m350#", child);
  CMenuBase* home[] = {&title, &sub, &end};
  show(home, 1);
  menuHandleKey(kEnter);
  EXPECT_EQ(currentList, child);
  EXPECT_EQ(selectedIndex, 0);
}

// In arcade mode menuInit picks the root list of the camera mode. After the menu-type flag
// changes, leaving the configuration list goes to the home list of the new type, basic, clears
// navStack and selects index 0.
TEST_F(Menu, LeavingAfterMenuTypeChangedGoesHomeOfTheNewType) {
  CMenuInfo rootTitle("Future Pinball");
  CMenuLast end;
  CMenuBase* root0[] = {&rootTitle, &end};
  CMenuBase* root1[] = {&rootTitle, &end};
  CMenuInfo basicTitle("ZAX basic menu#m350#");
  CMenuBase* basic[] = {&basicTitle, &end};
  addRootList(root0);
  addRootList(root1);
  menuHomeLists().basic = basic;
  settings::HostView host;
  host.arcadeMode = true;
  settings::setHostView(host);
  settings::liveProfile().cameraMode = 1;
  menuInit();
  ASSERT_EQ(currentList, root1);

  const char* types[] = {"Basic", "Advanced"};
  CMenuInfo cfgTitle("Configuration#m350#");
  CMenuSwitchMenu type("#-Menu type:#r165##+ #cfff#%s", types, 2, &settings::globalBlock().basicMenu);
  CMenuBack back("back to previous menu#m350#");
  CMenuBase* config[] = {&cfgTitle, &type, &back, &end};
  CMenuSubMenu sub("Config#m350#", config);
  CMenuBase* home[] = {&rootTitle, &sub, &end};
  show(home, 1);
  menuHandleKey(kEnter);
  menuHandleKey(kRight);  // "Basic" is the flag's value 1 here
  EXPECT_EQ(settings::globalBlock().basicMenu, 1);
  menuHandleKey(kDown);
  menuHandleKey(kEnter);
  EXPECT_EQ(currentList, basic);
  EXPECT_EQ(navStack, nullptr);
  EXPECT_EQ(selectedIndex, 0);
}

// In arcade mode the home list is the root list of the camera mode, and mode 3 also gives the
// shared title row overlay kind 2; outside arcade mode nonArcade is home.
TEST_F(Menu, HomeListFollowsModeArcadeAndPlugins) {
  CMenuInfo t("t");
  CMenuLast end;
  CMenuBase* roots[6][2];
  for (auto& r : roots) {
    r[0] = &t;
    r[1] = &end;
    addRootList(r);
  }
  CMenuBase* nonArcade[] = {&t, &end};
  menuHomeLists().nonArcade = nonArcade;
  settings::HostView host;
  host.arcadeMode = true;
  settings::setHostView(host);

  settings::liveProfile().cameraMode = 3;
  menuInit();
  EXPECT_EQ(currentList, roots[3]);
  EXPECT_EQ(roots[3][0]->overlayKind, 2);

  settings::liveProfile().cameraMode = 7;  // a plug-in mode whose tracker is not registered
  menuInit();
  // The unregistered plug-in mode falls back to mode 1.
  EXPECT_EQ(settings::liveProfile().cameraMode, 1);
  EXPECT_EQ(currentList, roots[1]);

  // A tracker id with a plug-in slot turns mode 9 into that slot's mode: 0x22 maps to 5.
  menuTreeEntries().pluginSlotForTrackerId = [](int id) { return id == 0x22 ? 5 : -1; };
  settings::liveProfile().cameraMode = 9;
  settings::liveProfile().trackerId = 0x22;
  menuInit();
  EXPECT_EQ(settings::liveProfile().cameraMode, 5);
  EXPECT_EQ(currentList, roots[5]);

  host.arcadeMode = false;
  settings::setHostView(host);
  menuInit();
  EXPECT_EQ(currentList, nonArcade);
}

// The CMenuChange terminator is told the selected index after each key. While the menu is hidden
// the key neither reaches it nor edits the row, so v stays 1, yet the save still runs and the file
// exists once pending saves are flushed.
TEST_F(Menu, NotifyingTerminatorHearsEveryKeyAndKeysWhileHiddenSaveFiles) {
  static int last = -1;
  static int calls = 0;
  last = -1;
  calls = 0;
  double v = 0;
  CMenuInfo title("t");
  CMenuValue row("%.1f", 'd', &v, 1, 1);
  // Statics, reset each run, let the captureless lambda record the calls.
  CMenuChange end([](int index) {
    last = index;
    ++calls;
  });
  CMenuBase* list[] = {&title, &row, &end};
  show(list, 1);
  menuDispatchKey(kRight);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(last, 1);
  menuVisible = false;
  menuDispatchKey(kRight);  // hidden: only the save check runs
  EXPECT_EQ(calls, 1);
  EXPECT_DOUBLE_EQ(v, 1);
  settings::flushPendingSaves();  // the save went to the writer thread
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/Reality.dat"));
}

// The overlay kind of the calibration page follows the list it was entered from: 2 from the
// WiiMote list, 0 from the plain one, even though the page's own title has kind 2.
TEST_F(Menu, OverlayKindOfCalibrationPagesComesFromWhereTheyWereEntered) {
  CMenuLast end;
  CMenuInfo calTitle("Calibration#m350#"), wiiTitle("WiiMote Cam"), plainTitle("Config");
  CMenuBase* calibration[] = {&calTitle, &end};
  CMenuSubMenu toCal("Calibration#m350#", calibration);
  CMenuBase* wii[] = {&wiiTitle, &toCal, &end};
  CMenuBase* plain[] = {&plainTitle, &toCal, &end};
  calTitle.overlayKind = 2;
  wiiTitle.overlayKind = 2;
  show(wii, 1);
  menuHandleKey(kEnter);
  EXPECT_EQ(menuOverlayKind(), 2);
  // menuBack leaves the calibration page before the second list is shown.
  menuBack();
  show(plain, 1);
  menuHandleKey(kEnter);
  EXPECT_EQ(menuOverlayKind(), 0);
}

}  // namespace

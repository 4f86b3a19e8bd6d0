// Menu rows and navigation: selection over the flattened list, entering and leaving lists, home
// lists, number entry, the fast step and the row classes' texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"

using namespace hud;

namespace {

using testsupport::makeTempDir;

constexpr int kUp = 38, kDown = 40, kLeft = 37, kRight = 39, kEnter = 13;

bool g_shift = false;
bool shiftQuery(int vk) { return vk == kKeyLeftShift && g_shift; }

bool g_visible = true;
bool visibleFlag() { return g_visible; }

class Menu : public ::testing::Test {
 protected:
  void SetUp() override {
    menuReset();
    settings::resetStore();
    dir_ = makeTempDir("zax-menu-");
    ASSERT_FALSE(dir_.empty());
    settings::setModuleFolder(dir_.c_str());
    settings::globalBlock().basicMenu = 0;
    settings::globalBlock().forceArcadeMode = 0;
    setKeyDownQuery(shiftQuery);
    g_shift = false;
    g_visible = true;
    menuVisible = true;
  }
  void TearDown() override {
    menuReset();
    settings::resetStore();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
  void show(MenuList list, int index = 0) {
    currentList = list;
    selectedIndex = index;
  }
};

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
  menuHandleKey(kUp);
  EXPECT_EQ(selectedIndex, 1);
  menuHandleKey(kDown);
  EXPECT_EQ(selectedIndex, 4);
  menuHandleKey(kDown);  // last selectable row: no wrap-around
  EXPECT_EQ(selectedIndex, 4);
}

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
  menuHandleKey(kRight);
  EXPECT_EQ(choice, 1);
  EXPECT_STREQ(mode.getText(), "\\-7#-7\\#-Mode:#r165##+ #cfff#Desktop");
  EXPECT_EQ(menuRowAt(list, 2), &deskRow);
  menuHandleKey(kDown);
  EXPECT_EQ(selectedIndex, 2);
  menuHandleKey(kRight);
  EXPECT_DOUBLE_EQ(y, 1);
  menuHandleKey(kDown);  // the desktop list has no further row
  EXPECT_EQ(selectedIndex, 2);
}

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
  for (int nav : {kUp, kDown, kLeft, kRight, kEnter}) {
    menuDispatchKey('7');
    menuDispatchKey(nav);
    menuDispatchKey('4');
    EXPECT_STREQ(typedText(), "4") << nav;
    menuDispatchKey(kKeyBackspace);
  }
}

TEST_F(Menu, ValueRowsStepByTypeAndFasterWithLeftShift) {
  double d = 1.0;
  float f = 1.0f;
  int i = 5;
  unsigned w = 1;
  CMenuValue scale("#-Scale:#r165##+ #cfff#%.3f", 'd', &d, 0.005, 0.05);
  CMenuValue fl("%.2f", 'f', &f, 0.5, 2);
  CMenuValue in("%d", 'i', &i, 1.5, 3);
  CMenuValue un("%d", 'w', &w, 1, 1);
  settings::settingsSaved = true;
  scale.onKey(kRight);
  EXPECT_DOUBLE_EQ(d, 1.005);
  EXPECT_FALSE(settings::settingsSaved);
  g_shift = true;
  scale.onKey(kRight);
  EXPECT_DOUBLE_EQ(d, 1.055);
  EXPECT_STREQ(scale.getText(), "#-Scale:#r165##+ #cfff#1.055");
  g_shift = false;
  fl.onKey(kLeft);
  EXPECT_FLOAT_EQ(f, 0.5f);
  in.onKey(kLeft);  // 3.5 truncates toward zero
  EXPECT_EQ(i, 3);
  EXPECT_STREQ(in.getText(), "3");
  un.onKey(kLeft);
  un.onKey(kLeft);  // an unsigned row does not wrap below zero
  EXPECT_EQ(w, 0u);
}

TEST_F(Menu, BackRowWithActionStaysAndEnteringRemembersThePlace) {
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
  EXPECT_EQ(settings::liveProfile().cameraMode, 1);
  EXPECT_EQ(currentList, roots[1]);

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

TEST_F(Menu, RootRowWalksTheCameraModes) {
  CMenuLast end;
  int mode = 1;
  CMenuRoot r0("#caaa#Mode:#r160# #cfff#OFF", &mode);
  CMenuBase* lists[3][2];
  for (auto& l : lists) {
    l[0] = &r0;
    l[1] = &end;
    addRootList(l);
  }
  show(lists[1], 0);
  menuHandleKey(kRight);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(currentList, lists[2]);
  menuHandleKey(kRight);
  EXPECT_EQ(mode, 2);
  menuHandleKey(kLeft);
  menuHandleKey(kLeft);
  menuHandleKey(kLeft);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(currentList, lists[0]);
}

TEST_F(Menu, SwitchRowsClampAndWrapTheirValues) {
  struct Case {
    const char* values[3];
    int selection;
    const char* text;
    int stored;
  } cases[] = {
      {{"off", "on", "auto"}, 0, "#-S:#cfff#off >", 0},
      {{"off", "on", "auto"}, 1, "#-S:#cfff#< on >", 1},
      {{"off", "on", "auto"}, 9, "#-S:#cfff#< auto", 2},
      {{"off", "on", "auto"}, -3, "#-S:#cfff#off >", -3},
      {{"#cf22#off >", "< on", "< x"}, 1, "#-S:#cfff#< on", 1},
  };
  for (const Case& c : cases) {
    int sel = c.selection;
    CMenuSwitchMenu row("#-S:#cfff#%s", c.values, 3, &sel);
    EXPECT_STREQ(row.getText(), c.text);
    EXPECT_EQ(sel, c.stored);
  }
  // Per-value lists replace the current list on every key.
  int sel = 0;
  CMenuLast end;
  CMenuInfo a("a"), b("b");
  CMenuBase* la[] = {&a, &end};
  CMenuBase* lb[] = {&b, &end};
  MenuList lists[] = {la, lb};
  const char* values[] = {"A", "B"};
  CMenuSwitchMenu row("%s", values, 2, &sel, lists);
  row.onKey(kRight);
  EXPECT_EQ(currentList, lb);
}

TEST_F(Menu, FourFloatRowHighlightsAndEditsTheSelectedComponent) {
  float v[4] = {0.5f, 0.25f, 1.0f, 0.0f};
  CMenuInfo title("t");
  CMenu4F row("#-S:#r100#%.2f#r60#%.2f#r60#%.2f#r60#", v, 0.0, 1.0);
  CMenuLast end;
  CMenuBase* list[] = {&title, &row, &end};
  show(list, 1);
  menu4fComponent = 1;
  std::string text = row.getText();
  EXPECT_EQ(text, "#-S:#r100#0.50#r60##+[0.25]#r60##-1.00#r60#");
  menu4fComponent = 3;  // only three conversions: the last one is highlighted
  text = row.getText();
  EXPECT_EQ(menu4fComponent, 2);
  EXPECT_EQ(text, "#-S:#r100#0.50#r60#0.25#r60##+[1.00]#r60##-");
  g_shift = true;
  row.onKey(kRight);  // clamped to the maximum
  EXPECT_FLOAT_EQ(v[2], 1.0f);
  row.onKey(kLeft);
  EXPECT_FLOAT_EQ(v[2], 0.99f);
  g_shift = false;
  row.onKey(kLeft);
  EXPECT_EQ(menu4fComponent, 1);
}

TEST_F(Menu, AnimationRowsShowEditAndScrollTheSequence) {
  AnimSequence seq;
  seq.keys.push_back({{1, 2, 3, 1, 1, 1, 0, 0, 0, 500}});
  seq.keys.push_back({{4, 5, 6, 1, 1, 1, 0, 0, 0, 1500}});
  CMenuInfo title("Animation 1#m350#");
  CMenuAnim r0(&seq, 0, 3), r1(&seq, 1, 3), r2(&seq, 2, 3);
  CMenuLast end;
  CMenuBase* list[] = {&title, &r0, &r1, &r2, &end};
  show(list, 1);
  animColumn = 1;
  EXPECT_STREQ(r0.getText(), "#- 1:#- TX #+#+[#-#-TY:#+#+ 2.00 ]#r120##-#- TZ SX SY SZ RX RY RZ T");
  EXPECT_STREQ(r2.getText(), "#-#---- End --- Total Time: 2.000 s ---#m350#");
  selectedIndex = 3;
  menuHandleKey(kKeyInsert);  // past the end: appended
  ASSERT_EQ(seq.keys.size(), 3u);
  EXPECT_DOUBLE_EQ(seq.keys[2].v[9], 1000);
  animColumn = 9;
  EXPECT_STREQ(r2.getText(), "#- 3:#- TX TY TZ SX SY SZ RX RY RZ #+#+[#-#-T:#+#+ 1000 ]#r120##-#-");
  menuHandleKey(kDown);  // last visible row with a record after it: scrolls
  EXPECT_EQ(animFirstRow, 1);
  EXPECT_EQ(selectedIndex, 3);
  selectedIndex = 1;
  menuHandleKey(kUp);
  EXPECT_EQ(animFirstRow, 0);
  menuHandleKey(kKeyDelete);
  EXPECT_EQ(seq.keys.size(), 2u);
  EXPECT_DOUBLE_EQ(seq.keys[0].v[0], 4);
}

double toShown(double inches, const char* unit) {
  return std::strstr(unit, "cm") ? inches * 2.54 : inches;
}

TEST_F(Menu, UnitRowsShowAndTakeNumbersInTheChosenUnit) {
  double h = 42;
  CMenuValueUnit row("#-Front Cab Height:#r165##+ #cfff#%.2f %s", 'd', &h, 0.05, 1.0, toShown);
  EXPECT_STREQ(row.getText(), "#-Front Cab Height:#r165##+ #cfff#42.00 #r65##-inch");
  settings::globalBlock().units = 1;
  EXPECT_STREQ(row.getText(), "#-Front Cab Height:#r165##+ #cfff#106.68 #r65##-cm");
  typedValue = 254;
  row.onKey(kKeyZero);
  EXPECT_DOUBLE_EQ(h, 100);
}

void realToFp(const double* s, double* d) {
  d[0] = s[0] * 10;
  d[1] = s[1] * 10;
  d[2] = s[2] * 10 + 500;
}
void fpToReal(const double* s, double* d) {
  d[0] = s[0] / 10;
  d[1] = s[1] / 10;
  d[2] = (s[2] - 500) / 10;
}

TEST_F(Menu, RealRowsKeepHostAndPhysicalPositionsInStep) {
  setCabinetConversions(realToFp, fpToReal);
  double host[3] = {0, 100, 600};
  double phys[3] = {0, 0, 0};
  CMenuValueReal y("#@04#-Cam Y:#r165##+ #cfff#%.2f %s", host, phys, 1, 1, 0.1, 1.0);
  EXPECT_STREQ(y.getText(), "#@04#-Cam Y:#r165##+ #cfff#10.00 #r65##-inch");
  y.onKey(kRight);
  EXPECT_DOUBLE_EQ(phys[1], 10.1);
  EXPECT_DOUBLE_EQ(host[1], 101);
  settings::globalBlock().units = 1;
  typedValue = 2.54;
  y.onKey(kKeyZero);
  EXPECT_DOUBLE_EQ(phys[1], 1.0);
  EXPECT_DOUBLE_EQ(host[1], 10);
  setCabinetConversions(nullptr, nullptr);
}

TEST_F(Menu, NotifyingTerminatorHearsEveryKeyAndKeysWhileHiddenSaveFiles) {
  static int last = -1;
  static int calls = 0;
  last = -1;
  calls = 0;
  double v = 0;
  CMenuInfo title("t");
  CMenuValue row("%.1f", 'd', &v, 1, 1);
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

TEST_F(Menu, FormatsThatDoNotFitTheirValueAreShownAsText) {
  double d = 2;
  int i = 3;
  CMenuValue bad("#-X:%s", 'd', &d, 1, 1);
  EXPECT_STREQ(bad.getText(), "#-X:%s");
  CMenuValue star("%*d", 'i', &i, 1, 1);
  EXPECT_STREQ(star.getText(), "%*d");
  CMenuValue pct("100%% %.0f", 'd', &d, 1, 1);
  EXPECT_STREQ(pct.getText(), "100% 2");
  std::string longFormat(5000, 'a');
  longFormat += "%.1f";
  CMenuValue cut(longFormat.c_str(), 'd', &d, 1, 1);
  EXPECT_EQ(std::strlen(cut.getText()), kRowTextBytes - 1);
}

}  // namespace

namespace {

TEST_F(Menu, BreadcrumbShowsTheEnteredRowsWithoutMarkup) {
  CMenuLast end;
  CMenuInfo t("t");
  CMenuBack back("\\-7\\back to previous menu#m350#");
  CMenuBase* inner[] = {&t, &back, &end};
  CMenuSubMenu toInner("#cfff#Redefine keys#m350#", inner);
  CMenuBase* middle[] = {&t, &toInner, &back, &end};
  CMenuSubMenu options("\\-7#\\#cfff#Options#m350#", middle);
  CMenuBase* home[] = {&t, &options, &end};
  show(home, 1);
  EXPECT_STREQ(menuBreadcrumb(), "");  // no plain back row on the home list
  menuHandleKey(kEnter);
  EXPECT_STREQ(menuBreadcrumb(), "Options");
  menuHandleKey(kEnter);
  EXPECT_STREQ(menuBreadcrumb(), "Options #c077#\x95#c777# Redefine keys");
  CMenuBack actionBack("reset#m350#", [](int) {});
  CMenuBase* noPlainBack[] = {&t, &actionBack, &end};
  currentList = noPlainBack;
  EXPECT_STREQ(menuBreadcrumb(), "");
}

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
  menuBack();
  show(plain, 1);
  menuHandleKey(kEnter);
  EXPECT_EQ(menuOverlayKind(), 0);
}

}  // namespace

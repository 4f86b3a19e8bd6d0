// The row classes: their texts, the steps of value rows, switches that clamp and wrap, the camera
// mode row, the four-float and animation rows, and rows in the chosen unit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "menu_fixture.h"

namespace {

using namespace menu_test;

// CMenuValue takes a format, a type letter, the target, a normal step and a Left-Shift step: the
// double goes 1.0 + 0.005 = 1.005, then + 0.05 = 1.055 with g_shift; the int goes 5 - 1.5 = 3.5,
// stored as 3; the unsigned stops at 0.
TEST_F(Menu, ValueRowsStepByTypeAndFasterWithLeftShift) {
  double d = 1.0;
  float f = 1.0f;
  int i = 5;
  unsigned w = 1;
  CMenuValue scale("#-Scale:#r165##+ #cfff#%.3f", 'd', &d, 0.005, 0.05);
  CMenuValue fl("%.2f", 'f', &f, 0.5, 2);
  CMenuValue in("%d", 'i', &i, 1.5, 3);
  CMenuValue un("%d", 'w', &w, 1, 1);
  // Set first so that clearing it on a change can be seen.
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

// The three root lists share one CMenuRoot row; Left and Right change the camera mode and switch
// to the list registered for it, clamping at 0 and 2 instead of wrapping.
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

// Arrows show on the side where more values lie. A selection of 9 is clamped and written back as
// 2, while -3 is shown as the first value but left stored as -3. The last case shows the value
// text alone, with no arrows added.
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
  // With per-value lists, Right selects "B" and currentList becomes lb.
  CMenuSwitchMenu row("%s", values, 2, &sel, lists);
  row.onKey(kRight);
  EXPECT_EQ(currentList, lb);
}

// The format has three conversions and a range of 0 to 1. The selected component is wrapped in
// "#+[...]" and the text after it gets "#-"; plain Left and Right move between components, while
// Left Shift edits the value in steps of 0.01.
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
  // Without Left Shift the key moves the selection from component 2 to 1 and leaves the value
  // alone.
  row.onKey(kLeft);
  EXPECT_EQ(menu4fComponent, 1);
}

// Each record holds ten values, the last shown as T: 500 + 1500 gives the 2.000 s total on the row
// past the last record. Rows number records from 1, and animColumn picks the value wrapped in
// "#+#+[...]".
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
  // A new record gets T = 1000.
  EXPECT_DOUBLE_EQ(seq.keys[2].v[9], 1000);
  animColumn = 9;
  EXPECT_STREQ(r2.getText(), "#- 3:#- TX TY TZ SX SY SZ RX RY RZ #+#+[#-#-T:#+#+ 1000 ]#r120##-#-");
  menuHandleKey(kDown);  // last visible row with a record after it: scrolls
  EXPECT_EQ(animFirstRow, 1);
  EXPECT_EQ(selectedIndex, 3);
  selectedIndex = 1;
  menuHandleKey(kUp);
  EXPECT_EQ(animFirstRow, 0);
  // Delete removes record 0, so the former second record, with TX 4, comes first.
  menuHandleKey(kKeyDelete);
  EXPECT_EQ(seq.keys.size(), 2u);
  EXPECT_DOUBLE_EQ(seq.keys[0].v[0], 4);
}

// Inches are shown in centimetres when the unit text holds "cm": 42 inches show as 106.68.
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
  // The typed number is in the shown unit and is stored in inches: 254 / 2.54 = 100.
  row.onKey(kKeyZero);
  EXPECT_DOUBLE_EQ(h, 100);
}

// Physical inches to host units: times 10, with 500 added on the third axis; fpToReal below is the
// exact inverse.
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
  // Cleared so later tests run without conversions.
  setCabinetConversions(nullptr, nullptr);
}

// A format whose conversion does not fit the row's type, or uses "*", is shown as it stands; "%%"
// still becomes "%", and an over-long result is cut to kRowTextBytes - 1.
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

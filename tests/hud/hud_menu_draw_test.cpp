// The drawing of the current list: the breadcrumb of the entered rows.
#include <gtest/gtest.h>

#include "menu_fixture.h"

namespace {

using namespace menu_test;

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

}  // namespace

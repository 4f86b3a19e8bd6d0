// Player Tracking and the Cam Filtering Tester it leads to.
#include <gtest/gtest.h>

#include <cstring>

#include "menu_tree_fixture.h"

namespace {

using namespace menu_tree_test;

// Each tester row is found by its exact format string, with the last match winning. Every row must
// step by 1, take 10 on the fast step, and show one decimal through %.1f.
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

}  // namespace

// The cabinet preview: fitted to its rectangle, left out where the cabinet cannot be drawn, its
// view chosen by the selected row's code and turned to over half a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "hud/hud_markup.h"
#include "hud/hud_overlay.h"
#include "hud/hud_overlay_preview.h"
#include "overlay_fixture.h"

namespace {

using namespace overlay_test;

TEST_F(Overlay, CabinetPreviewFitsItsRectangle) {
  settings::globalBlock().tvSize = 42;
  staticCamAt(0, 600, 300);
  hud::hudBeginFrame();
  EXPECT_TRUE(hud::drawCabinetPreview(0));
  hud::hudEndFrame();
  auto px = ctx_->readPixels();
  int minX = 1080, maxX = -1, minY = 810, maxY = -1;
  for (int y = 0; y < 810; ++y)
    for (int x = 0; x < 1080; ++x)
      if (px[(static_cast<size_t>(y) * 1080 + x) * 4 + 3] != 0 ||
          px[(static_cast<size_t>(y) * 1080 + x) * 4] != 0) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  ASSERT_GE(maxX, 0);
  EXPECT_GE(minX, 399);
  EXPECT_LE(maxX, 1041);
  EXPECT_GE(minY, 99);
  EXPECT_LE(maxY, 631);
  // Fitted: it touches the rectangle on two opposite sides.
  EXPECT_TRUE((minX <= 402 && maxX >= 1037) || (minY <= 102 && maxY >= 627));
}

TEST_F(Overlay, CabinetWhoseSlopeExceedsTheDisplayDrawsNoPreview) {
  auto& gb = settings::globalBlock();
  gb.tvSize = 42;
  gb.cabMode = 0;
  gb.frontCabHeight = 30;
  gb.rearCabHeight = 80;  // 50 inches of rise on a display about 25 inches high
  hud::hudBeginFrame();
  EXPECT_FALSE(hud::drawCabinetPreview(0));
  hud::hudEndFrame();
  EXPECT_EQ(gBegins, 0);
  // The rest of the menu is drawn as usual.
  showMenuPage(3);  // a page without a picture: what the menu alone draws
  frame();
  const int menuOnly = gBegins;
  gBegins = 0;
  showMenuPage(1);
  frame();
  EXPECT_GT(gCallLists, 0);  // the menu's row
  EXPECT_EQ(gBegins, menuOnly);
}

TEST_F(Overlay, TvSizeOneWithKindZeroDrawsNoPreview) {
  showMenuPage(3);  // a page without a picture: what the menu alone draws
  frame();
  const int menuOnly = gBegins;
  gBegins = 0;
  showMenuPage(0);
  settings::globalBlock().tvSize = 1.0;
  frame();
  EXPECT_EQ(gBegins, menuOnly);
  settings::globalBlock().tvSize = 42;
  gBegins = 0;
  frame();
  EXPECT_GT(gBegins, menuOnly);
}

TEST_F(Overlay, PreviewCodeIsConsumedOnce) {
  staticCamAt(0, 600, 300);
  hud::previewCode[0] = '2';
  hud::previewCode[1] = '1';
  hud::previewCodeChanged = true;
  hud::hudBeginFrame();
  hud::drawCabinetPreview(0);
  hud::hudEndFrame();
  EXPECT_FALSE(hud::previewCodeChanged);
  EXPECT_EQ(hud::previewViewState().target.y, 0.8);
  hud::hudBeginFrame();
  hud::drawCabinetPreview(10);
  hud::hudEndFrame();
  EXPECT_EQ(hud::previewViewState().target.x, 1.0);  // no change flag: "00", the side view
}

TEST(Preview, SelectionByCode) {
  struct Case {
    char a, b;
    int view;
    bool head, camera, three, table;
    int dim;
  } cases[] = {
      {'0', '0', 0, true, true, false, true, -1}, {'2', '1', 2, false, false, false, true, -1},
      {'1', '2', 1, false, false, true, true, -1}, {'0', '3', 0, false, true, false, true, 2},
      {'0', '4', 0, false, true, false, true, 1},  {'2', '5', 2, false, true, false, true, 0},
      {'x', '?', 0, true, true, false, true, -1},
  };
  for (const auto& c : cases) {
    auto s = hud::previewSelection(c.a, c.b);
    EXPECT_EQ(s.view, c.view) << c.a << c.b;
    EXPECT_EQ(s.head, c.head) << c.a << c.b;
    EXPECT_EQ(s.camera, c.camera) << c.a << c.b;
    EXPECT_EQ(s.threePoints, c.three) << c.a << c.b;
    EXPECT_EQ(s.table, c.table) << c.a << c.b;
    EXPECT_EQ(s.dimension, c.dim) << c.a << c.b;
  }
}

TEST(Preview, ViewTransitionTakesHalfASecond) {
  hud::PreviewViewState st;
  const double model[9] = {};
  const hud::PreviewVec side{1, 0, 0}, front{0, 0.8, 0.5};
  hud::advancePreviewView(st, side, model, 0);
  hud::advancePreviewView(st, side, model, 1000);
  auto d = hud::advancePreviewView(st, front, model, 2000);  // t floors at 0.032
  EXPECT_NEAR(d.x, 1 - 0.032, 1e-9);
  d = hud::advancePreviewView(st, front, model, 2250);
  EXPECT_NEAR(d.x, 0.5, 1e-9);
  EXPECT_NEAR(d.y, 0.4, 1e-9);
  d = hud::advancePreviewView(st, front, model, 2500);
  EXPECT_EQ(d.x, 0);
  EXPECT_EQ(d.y, 0.8);
  const double moved[9] = {1};
  d = hud::advancePreviewView(st, front, moved, 3000);  // a moved cabinet restarts the transition
  EXPECT_TRUE(st.moving);
}

TEST(Preview, NothingToShowStillFits) {
  hud::PreviewScene scene;
  scene.sphereCount = 1;
  scene.spheres[0] = {{5, 5, 5}, 0.0, 0, false, {255, 255, 255, 255}};
  auto fit = hud::fitPreview(scene, {1, 0, 0});
  EXPECT_TRUE(std::isfinite(fit.scale));
  double x, y;
  fit.project({5, 5, 5}, x, y);
  EXPECT_NEAR(x, 720, 1e-6);
  EXPECT_NEAR(y, 365, 1e-6);
}

}  // namespace

// The full-screen calibration checkerboard: its grid, the cells' colours, the record of its corners
// for the trackers, and the disc modes.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstddef>

#include "hud/hud_overlay.h"
#include "overlay_fixture.h"

namespace {

using namespace overlay_test;

TEST_F(Overlay, CheckerboardModeTwo) {
  showMenuPage(3);
  settings::globalBlock().tvSize = 42;
  EXPECT_EQ(hud::showCheckerboard(2), 2);
  int grid[5][5][2];
  hud::checkerboardGrid(2, grid);
  EXPECT_EQ(grid[0][0][1], 120);
  EXPECT_EQ(grid[4][0][1], 700);
  const int row0[5] = {100, 246, 540, 833, 980};
  const int row4[5] = {144, 276, 540, 804, 936};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(grid[0][c][0], row0[c]);
    EXPECT_EQ(grid[4][c][0], row4[c]);
  }
  for (int r = 0; r < 4; ++r) EXPECT_LT(grid[r][0][1], grid[r + 1][0][1]);
  frame();
  EXPECT_EQ(gCallLists, 0);  // the board replaces the menu: no row text
  const hud::CheckerboardRecord& rec = hud::checkerboard();
  EXPECT_EQ(rec.hud[0][0], grid[1][1][0]);
  EXPECT_EQ(rec.hud[0][1], grid[1][1][1]);
  EXPECT_EQ(rec.hud[3][0], grid[3][3][0]);
  EXPECT_NEAR(rec.metres[0][0] / rec.hud[0][0], 0.000484, 0.0000005);
  EXPECT_NEAR(rec.metres[0][1] / rec.hud[0][1], 0.000484, 0.0000005);
  EXPECT_EQ(rec.mode, 2);
  // Cell (0, 0) is black, cell (0, 1) white.
  auto px = ctx_->readPixels();
  auto at = [&](int x, int y) { return px[(static_cast<size_t>(y) * 1080 + x) * 4]; };
  EXPECT_EQ(at((grid[0][0][0] + grid[1][1][0]) / 2, (grid[0][0][1] + grid[1][1][1]) / 2), 0);
  EXPECT_EQ(at((grid[0][1][0] + grid[1][2][0]) / 2, (grid[0][1][1] + grid[1][2][1]) / 2), 255);
}

TEST_F(Overlay, CheckerboardDiscModes) {
  showMenuPage(3);
  struct Case {
    int mode;
    uint8_t r, g, b;
    double s;
  } cases[] = {{3, 255, 0, 0, 0.9}, {4, 0, 255, 0, 0.9}, {5, 0, 0, 255, 0.9}};
  for (const auto& c : cases) {
    hud::showCheckerboard(c.mode);
    glClear(GL_COLOR_BUFFER_BIT);
    frame();
    const auto& rec = hud::checkerboard();
    PixelBox disc = find(c.r, c.g, c.b);
    ASSERT_GT(disc.count, 0) << c.mode;
    // Four discs: two of radius 100, two of 100 s; the box spans the first two.
    EXPECT_NEAR(disc.minX, rec.hud[0][0] - 100, 2) << c.mode;
    EXPECT_NEAR(disc.maxX + 1, rec.hud[1][0] + 100, 2) << c.mode;
    EXPECT_NEAR(disc.count, M_PI * 1e4 * (2 + 2 * c.s * c.s), 0.05 * disc.count) << c.mode;
  }
  // Far discs: the board is larger than the screen, the first two discs are on it.
  hud::showCheckerboard(7);
  glClear(GL_COLOR_BUFFER_BIT);
  frame();
  PixelBox far = find(0, 255, 0);
  EXPECT_NEAR(far.minY, hud::checkerboard().hud[0][1] - 100, 2);
}

}  // namespace

// The full-screen calibration checkerboard that trackers measure the screen with.
#include <cmath>

#include "hud/hud_gl.h"
#include "platform/platform_gl.h"
#include "hud/hud_markup.h"
#include "hud/hud_overlay.h"
#include "settings/settings_records.h"

namespace hud {

namespace {

CheckerboardRecord gBoard{};

bool isNear(int mode) { return mode >= 2 && mode <= 5; }

}  // namespace

CheckerboardRecord& checkerboard() { return gBoard; }

int showCheckerboard(int mode) {
  gBoard.mode = mode;
  return mode;
}

void checkerboardGrid(int mode, int grid[5][5][2]) {
  const bool near = isNear(mode);
  const double s = near ? 0.9 : 0.3;
  const int y0 = near ? 120 : 300;
  const int E = near ? 800 : 1600;
  // Column widths 0.5, 1, 1, 0.5 of 880 / 3 units; row 4 is row 0 scaled by s and centred.
  const double cumulative[5] = {0.0, 0.5, 1.5, 2.5, 3.0};
  const double start4 = (1080.0 - 880.0 * s) / 2.0;
  int row0[5], row4[5];
  for (int c = 0; c < 5; ++c) {
    // The small bias keeps exact grid lines such as 540 from truncating to 539.
    row0[c] = static_cast<int>(100.0 + 880.0 * cumulative[c] / 3.0 + 1e-9);
    row4[c] = static_cast<int>(start4 + 880.0 * s * cumulative[c] / 3.0 + 1e-9);
  }
  const int y4 = E - 100;
  // Rows 1-3 follow the perspective of a board tilted away: spacing grows by s^(1/4) per row.
  const double f = std::pow(s, 0.25);
  const double l = f / 2 + f * f + f * f * f + f * f * f * f / 2;
  const double frac[5] = {0.0, (f / 2) / l, (f / 2 + f * f) / l, (f / 2 + f * f + f * f * f) / l,
                          1.0};
  for (int r = 0; r < 5; ++r) {
    const double a = frac[r];
    for (int c = 0; c < 5; ++c) {
      if (r == 0) {
        grid[r][c][0] = row0[c];
        grid[r][c][1] = y0;
      } else if (r == 4) {
        grid[r][c][0] = row4[c];
        grid[r][c][1] = y4;
      } else {
        grid[r][c][0] = static_cast<int>(row0[c] * (1 - a) + row4[c] * a);
        grid[r][c][1] = static_cast<int>(y0 * (1 - a) + y4 * a);
      }
    }
  }
}

void drawCheckerboard() {
  const int mode = gBoard.mode;
  if (mode <= 0) return;
  platform::RealPointers& g = platform::real();
  const bool near = isNear(mode);
  const double s = near ? 0.9 : 0.3;
  const int E = near ? 800 : 1600;
  g.glColor4ub(255, 255, 255, 255);
  hudFillQuad(0, 0, 1080, 0, 1080, static_cast<float>(E), 0, static_cast<float>(E));

  int grid[5][5][2];
  checkerboardGrid(mode, grid);
  // Inner corners, in the order the trackers expect them.
  const int refs[4][2] = {{1, 1}, {1, 3}, {3, 1}, {3, 3}};
  // A 16:9 display whose long side spans 1920 HUD units.
  const double metresPerUnit =
      settings::globalBlock().tvSize * 0.0254 * std::sqrt(256.0 / 337.0) / 1920.0;
  for (int i = 0; i < 4; ++i) {
    const int* v = grid[refs[i][0]][refs[i][1]];
    gBoard.hud[i][0] = v[0];
    gBoard.hud[i][1] = v[1];
    gBoard.metres[i][0] = v[0] * metresPerUnit;
    gBoard.metres[i][1] = v[1] * metresPerUnit;
  }

  if (mode >= 3 && mode <= 8) {
    const int colour = (mode - 3) % 3;
    g.glColor4ub(colour == 0 ? 255 : 0, colour == 1 ? 255 : 0, colour == 2 ? 255 : 0, 255);
    constexpr double kTwoPi = 6.283185307179586;
    for (int i = 0; i < 4; ++i) {
      const double r = i < 2 ? 100.0 : 100.0 * s;
      g.glBegin(glc::kTriangleFan);
      for (int k = 0; k < 32; ++k) {
        const double t = kTwoPi * k / 32;
        g.glVertex2f(static_cast<float>(gBoard.hud[i][0] + r * std::cos(t)),
                   static_cast<float>(gBoard.hud[i][1] + r * std::sin(t)));
      }
      g.glEnd();
    }
    return;
  }
  g.glColor4ub(0, 0, 0, 255);
  const int cells[8][2] = {{0, 0}, {0, 2}, {1, 1}, {1, 3}, {2, 0}, {2, 2}, {3, 1}, {3, 3}};
  for (const auto& cell : cells) {
    const int r = cell[0], c = cell[1];
    hudFillQuad(grid[r][c][0], grid[r][c][1], grid[r][c + 1][0], grid[r][c + 1][1],
                grid[r + 1][c + 1][0], grid[r + 1][c + 1][1], grid[r + 1][c][0],
                grid[r + 1][c][1]);
  }
}

}  // namespace hud

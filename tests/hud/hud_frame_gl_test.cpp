// The overlay's frame: the host's OpenGL state given back, the turned and flipped overlay, and the
// stereo offset of odd frames.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "hud/hud_markup.h"
#include "hud_gl_fixture.h"

namespace {

using hud_gl_test::HudGl;
using testsupport::PixelBox;

// Checks the overlay's frame in a real OpenGL context. hudBeginFrame must switch blending on,
// lighting and culling off and the depth test to always, and hudEndFrame must give back the host's
// matrices, stack depths, matrix mode and those switches. A quarter-turned host screen and each
// flipMenu value must put drawn pixels where the HUD-to-pixel mapping says, while measured widths
// stay the same. stereoOffset must move odd frames by one unit, in a direction chosen by mode,
// split, direction and rotation, and leave even frames and mode 3 alone.
TEST_F(HudGl, FrameGivesTheHostItsStateBack) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1, 2, 3);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  float proj[16], mv[16];
  glGetFloatv(GL_PROJECTION_MATRIX, proj);
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  GLint depthMv = 0, depthP = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthMv);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depthP);

  hud::hudBeginFrame();
  GLint func = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &func);
  EXPECT_EQ(func, GL_ALWAYS);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  // Text and a menu row are drawn inside the frame, so hudEndFrame has to undo whatever these
  // calls change as well as what hudBeginFrame set.
  hud::hudPrint(10, 10, 1.5f, true, "#cfff#%d rows", 3);
  hud::hudDrawMenuLine(0, "row", 0xFFFFFF, true);
  hud::hudEndFrame();

  float proj2[16], mv2[16];
  glGetFloatv(GL_PROJECTION_MATRIX, proj2);
  glGetFloatv(GL_MODELVIEW_MATRIX, mv2);
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(proj2[i], proj[i]) << i;
    EXPECT_FLOAT_EQ(mv2[i], mv[i]) << i;
  }
  GLint depthMv2 = 0, depthP2 = 0, mode = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthMv2);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depthP2);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(depthMv2, depthMv);
  EXPECT_EQ(depthP2, depthP);
  EXPECT_EQ(mode, GL_MODELVIEW);
  glGetIntegerv(GL_DEPTH_FUNC, &func);
  EXPECT_EQ(func, GL_LESS);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  // An unbalanced push or pop of a matrix stack inside the frame would show up here as a GL error.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(HudGl, RotatedOverlayTurnsWithTheHostAndMeasuresTheSame) {
  hud::hudBeginFrame();
  const double flat = hud::hudMeasureRun(3.0f, "Rotate", 6);
  hud::hudEndFrame();
  // The host's window stays 1080 x 810; a quarter turn makes the HUD space 810 wide, 1440 high.
  hud::setHostScreen(1080, 810, 1);
  // 1080 × 1080 / 810 = 1440.
  EXPECT_NEAR(hud::hudHeight(), 1440, 1e-9);
  hud::hudBeginFrame();
  const double turned = hud::hudMeasureRun(3.0f, "Rotate", 6);
  hud::hudDrawMarkup(540, 300, 3.0f, false, "#cfff#Rotate#m0#");
  hud::hudEndFrame();
  // Widths are in HUD units, so turning the screen may not change them by more than 1%.
  EXPECT_NEAR(turned, flat, 0.01 * flat);
  // (x, y) -> (y, -x) in device space: HUD (540, 300) lands at pixel (225, 405) and the text runs
  // down the window.
  PixelBox box = find(255, 255, 255);
  ASSERT_GT(box.count, 0);
  EXPECT_NEAR(box.minX, 225, 1.5);
  EXPECT_NEAR((box.minY + box.maxY + 1) / 2.0, 405, 1.5);
  // A box taller than it is wide shows that the glyphs were laid out down the window.
  EXPECT_GT(box.maxY - box.minY, box.maxX - box.minX);
}

TEST_F(HudGl, FlipMenuTurnsTheOverlay) {
  struct Case {
    int flip;
    double px, py;  // where HUD (100, 50) lands, in pixels (HUD height 810)
  } cases[] = {{0, 100, 50}, {1, 1080 - 50, 100}, {2, 50, 810 - 100}};
  for (const auto& c : cases) {
    settings::globalBlock().flipMenu = c.flip;
    // Each case clears the buffer, so find sees only this case's quad.
    glClear(GL_COLOR_BUFFER_BIT);
    hud::hudBeginFrame();
    glColor4ub(255, 255, 255, 255);
    // A 2 × 2 quad centred on HUD (100, 50), so its pixel box centre is the mapped point.
    hud::hudFillQuad(99, 49, 101, 49, 101, 51, 99, 51);
    hud::hudEndFrame();
    PixelBox box = find(255, 255, 255);
    ASSERT_GT(box.count, 0) << c.flip;
    // maxX is the last lit pixel, so (minX + maxX + 1) / 2 is the centre of the span.
    EXPECT_NEAR((box.minX + box.maxX + 1) / 2.0, c.px, 1.0) << c.flip;
    EXPECT_NEAR((box.minY + box.maxY + 1) / 2.0, c.py, 1.0) << c.flip;
  }
}

TEST_F(HudGl, OddStereoFramesMoveOnePixel) {
  settings::globalBlock().stereoMode = 1;
  settings::globalBlock().split = 0;
  settings::globalBlock().direction = 1;
  // The offset depends on the settings and on stereo3DActive, and the frame number's parity picks
  // the frame that moves.
  camera::frameCamera().stereo3DActive = 1;
  double xs[2];
  for (int frame = 0; frame < 2; ++frame) {
    camera::frameCamera().frameNumber = frame;
    glClear(GL_COLOR_BUFFER_BIT);
    hud::hudBeginFrame();
    glColor4ub(255, 255, 255, 255);
    hud::hudFillQuad(500, 500, 510, 500, 510, 510, 500, 510);
    hud::hudEndFrame();
    xs[frame] = find(255, 255, 255).minX;
  }
  EXPECT_EQ(xs[1] - xs[0], -1);  // split 0, direction "< -": one pixel to the left
}

// Calls stereoOffset directly, without drawing. A 1080 × 1080 host screen makes each offset
// exactly ±1 or 0: for example, rotate 1 turns the (1, 0) of the first case into (0, −1).
TEST(OverlayFrame, StereoOffsetDirections) {
  struct Case {
    int mode, split, direction;
    uint32_t rotate;
    int frame;
    double dx, dy;
  } cases[] = {
      {1, 0, 0, 0, 1, 1, 0},   {1, 0, 1, 0, 1, -1, 0}, {2, 1, 0, 0, 1, 0, 1},
      {2, 1, 1, 0, 1, 0, -1},  {1, 0, 0, 1, 1, 0, -1}, {1, 0, 0, 2, 1, -1, 0},
      {1, 0, 0, 3, 1, 0, 1},   {1, 0, 0, 0, 2, 0, 0},  {3, 0, 0, 0, 1, 0, 0},
  };
  // This test has no fixture, so it sets the defaults itself.
  settings::globalBlock() = settings::defaultGlobalBlock();
  for (const auto& c : cases) {
    hud::setHostScreen(1080, 1080, c.rotate);  // one pixel is one HUD unit
    settings::globalBlock().stereoMode = c.mode;
    settings::globalBlock().split = c.split;
    settings::globalBlock().direction = c.direction;
    double dx, dy;
    hud::stereoOffset(c.frame, true, dx, dy);
    EXPECT_DOUBLE_EQ(dx, c.dx) << c.mode << c.split << c.direction << c.rotate;
    EXPECT_DOUBLE_EQ(dy, c.dy) << c.mode << c.split << c.direction << c.rotate;
    // With the second argument false, dx is 0 in every case.
    hud::stereoOffset(c.frame, false, dx, dy);
    EXPECT_EQ(dx, 0);
  }
  // Puts back the host screen and settings that the fixture's TearDown would have restored.
  hud::setHostScreen(1024, 768, 0);
  settings::globalBlock() = settings::defaultGlobalBlock();
}

}  // namespace

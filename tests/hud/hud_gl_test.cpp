// Marked-up text drawn with a real OpenGL context (Mesa) and a host-style glyph font whose lists
// advance by known widths; positions are read back from the pixels.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "gl_test_context.h"
#include "camera/camera_frame.h"
#include "hud/hud_frame.h"
#include "hud/hud_markup.h"
#include "hud/hud_overlay.h"
#include "settings/settings_records.h"

namespace {

using testsupport::findColour;
using testsupport::GlTestContext;
using testsupport::PixelBox;

// Draws marked-up text, menu rows and help through the overlay into a real OpenGL framebuffer and
// reads positions back from the lit pixels. runWidth predicts a run's width from the test font's
// glyph advances, scaled by size × 0.75 × 1024 / screenWidth. The HudGl fixture builds a context
// per begin call, loads the font, sets the host screen and resets settings and camera. Tests then
// draw between hudBeginFrame and hudEndFrame and call find. With the default 1080 × 810 window and
// host screen, HUD x and y read directly as pixels.
double runWidth(const char* s, float size, double screenWidth) {
  double w = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
    w += testsupport::glyphAdvance(*p);
  // For example, "Hello" at size 2 on a 1080-wide screen is its advance sum × 1.5 × 1024 / 1080 ≈
  // sum × 1.422.
  return w * size * 0.75 * 1024.0 / screenWidth;
}

class HudGl : public ::testing::Test {
 protected:
  void SetUp() override { begin(1080, 810, 1080, 810, 0); }
  // Any earlier context is destroyed before the next is made, so the test font is built while the
  // new context exists.
  void begin(int fbW, int fbH, uint32_t hostW, uint32_t hostH, uint32_t rotate) {
    ctx_.reset();
    ctx_ = std::make_unique<GlTestContext>(fbW, fbH);
    ASSERT_TRUE(ctx_->ok()) << ctx_->error();
    ASSERT_TRUE(testsupport::buildTestFont());
    hud::setHostScreen(hostW, hostH, rotate);
    // Settings and camera are reset on every begin, so a flipMenu, stereo or frame number change
    // from one case does not carry into the next.
    settings::globalBlock() = settings::defaultGlobalBlock();
    camera::resetFrameCamera();
  }
  // On failure the framebuffer is saved as hud_gl_<test name>.ppm. The host screen is reset to
  // 1024 × 768, unturned, whether or not the test failed.
  void TearDown() override {
    if (HasFailure() && ctx_ && ctx_->ok()) {
      const std::string name =
          std::string("hud_gl_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
          ".ppm";
      ctx_->savePpm(name);
    }
    hud::setHostScreen(1024, 768, 0);
  }
  // Returns the box and count of pixels of exactly this colour over the whole framebuffer.
  PixelBox find(uint8_t r, uint8_t g, uint8_t b) {
    return findColour(ctx_->readPixels(), ctx_->width(), ctx_->height(), r, g, b);
  }
  std::unique_ptr<GlTestContext> ctx_;
};

TEST_F(HudGl, GreyMessageIsCentredOnItsX) {
  hud::hudBeginFrame();
  // #caaa# doubles each digit to (170, 170, 170), and #m0# centres the text on x = 540 itself.
  hud::hudDrawMarkup(540, 300, 3.0f, true, "#caaa#Stereo 3D is ON#m0#");
  hud::hudEndFrame();
  PixelBox grey = find(170, 170, 170);
  ASSERT_GT(grey.count, 0);
  EXPECT_NEAR((grey.minX + grey.maxX + 1) / 2.0, 540.0, 1.0);
  // The grey box's width must match the predicted run width to within 2 pixels.
  EXPECT_NEAR(grey.maxX + 1 - grey.minX, runWidth("Stereo 3D is ON", 3.0f, 1080), 2.0);
  EXPECT_NEAR(grey.minY, 300, 1);
  // The shadow sits one unit right and up, in black, under the text.
  PixelBox any = find(0, 0, 0);
  // Only the presence of the black shadow pixels is checked.
  EXPECT_GT(any.count, 0);
}

TEST_F(HudGl, CamRowFieldsEndThreeHundredEightyUnitsOn) {
  // "#-Cam:#r160##+ #cfff#%.1f#r70#,#l5# %.1f#r70#,#l5# %.1f#r70#" after formatting, with a green
  // start and a red marker drawn where x ends.
  const double x0 = 100, y0 = 400;
  const float size = 1.665f;
  char row[256];
  std::snprintf(row, sizeof row, "#c0f0##-Cam:#r160##+ #cfff#%.1f#r70#,#l5# %.1f#r70#,#l5# %.1f#r70##cf00#|",
                12.5, 3.0, -7.2);
  hud::hudBeginFrame();
  hud::hudDrawMarkup(x0, y0, size, false, row);
  hud::hudEndFrame();
  PixelBox cam = find(0, 255, 0);
  ASSERT_GT(cam.count, 0);
  EXPECT_NEAR(cam.maxX + 1, x0 + 160, 1.0);  // right-aligned to x + 160
  EXPECT_NEAR(cam.minY, y0 + 2, 1.0);        // two units higher
  EXPECT_NEAR(cam.maxX + 1 - cam.minX, runWidth("Cam:", size * 0.75f, 1080), 1.5);
  const double blank = runWidth(" ", size, 1080);
  PixelBox end = find(255, 0, 0);
  ASSERT_GT(end.count, 0);
  // The fields add up to 160 + 70 + 5 + 70 + 5 + 70 = 380. The full-size blank after #+ shifts
  // everything that follows, so the red marker starts at 480 + blank.
  EXPECT_NEAR(end.minX, x0 + 380 + blank, 1.0);
  PixelBox numbers = find(255, 255, 255);
  EXPECT_NEAR(numbers.maxX + 1, x0 + 380 + blank, 1.0);  // the last number ends its field
}

TEST_F(HudGl, ColourStaysForLaterStringsAndSurvivesTheShadow) {
  hud::hudBeginFrame();
  hud::hudDrawMarkup(10, 10, 1.0f, true, "#c2a2#a");
  hud::hudDrawMarkup(10, 40, 1.0f, true, "b");
  float c[4];
  // The colour is read after the second string and its black shadow are drawn, so the #c2a2# green
  // must have been restored after the shadow.
  glGetFloatv(GL_CURRENT_COLOR, c);
  hud::hudEndFrame();
  EXPECT_NEAR(c[0] * 255, 34, 0.5);
  EXPECT_NEAR(c[1] * 255, 170, 0.5);
  EXPECT_NEAR(c[2] * 255, 34, 0.5);
  EXPECT_NEAR(c[3] * 255, 255, 0.5);
  EXPECT_GT(find(34, 170, 34).count, 0);
}

TEST_F(HudGl, MeasureMatchesDrawAndLeavesNoMark) {
  hud::hudBeginFrame();
  const double m = hud::hudMeasureRun(2.0f, "Hello", 5);
  const double d = hud::hudDrawRun(-1, -1, 2.0f, false, "Hello", 5);  // (-1, -1) measures
  hud::hudEndFrame();
  EXPECT_NEAR(m, runWidth("Hello", 2.0f, 1080), 0.05 * m);
  EXPECT_DOUBLE_EQ(m, d);
  // Measuring, whether through hudMeasureRun or hudDrawRun at (−1, −1), must light no pixel.
  EXPECT_EQ(find(255, 255, 255).count, 0);
  hud::hudBeginFrame();
  const double drawn = hud::hudDrawRun(100, 100, 2.0f, false, "Hello", 5);
  hud::hudEndFrame();
  // Drawing for real returns the same width, within 5%.
  EXPECT_NEAR(drawn, m, 0.05 * m);
}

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

  // Host state set above: a frustum projection, a translated modelview, lighting and culling on, a
  // depth test of GL_LESS, and blending off.
  hud::hudBeginFrame();
  GLint func = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &func);
  EXPECT_EQ(func, GL_ALWAYS);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  hud::hudPrint(10, 10, 1.5f, true, "#cfff#%d rows", 3);
  hud::hudDrawMenuLine(0, "row", 0xFFFFFF, true);
  hud::hudEndFrame();

  float proj2[16], mv2[16];
  glGetFloatv(GL_PROJECTION_MATRIX, proj2);
  glGetFloatv(GL_MODELVIEW_MATRIX, mv2);
  // Every element of both matrices must come back. The streamed index names an element that
  // differs.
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
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(HudGl, RotatedOverlayTurnsWithTheHostAndMeasuresTheSame) {
  hud::hudBeginFrame();
  const double flat = hud::hudMeasureRun(3.0f, "Rotate", 6);
  hud::hudEndFrame();
  // The host's window stays 1080 x 810; a quarter turn makes the HUD space 810 wide, 1440 high.
  hud::setHostScreen(1080, 810, 1);
  // The host window keeps 1080 × 810 and only the HUD space turns.
  EXPECT_NEAR(hud::hudHeight(), 1440, 1e-9);
  hud::hudBeginFrame();
  const double turned = hud::hudMeasureRun(3.0f, "Rotate", 6);
  hud::hudDrawMarkup(540, 300, 3.0f, false, "#cfff#Rotate#m0#");
  hud::hudEndFrame();
  EXPECT_NEAR(turned, flat, 0.01 * flat);
  // (x, y) -> (y, -x) in device space: HUD (540, 300) lands at pixel (225, 405) and the text runs
  // down the window.
  PixelBox box = find(255, 255, 255);
  ASSERT_GT(box.count, 0);
  EXPECT_NEAR(box.minX, 225, 1.5);
  EXPECT_NEAR((box.minY + box.maxY + 1) / 2.0, 405, 1.5);
  // A taller-than-wide box means the run goes down the window, not across it.
  EXPECT_GT(box.maxY - box.minY, box.maxX - box.minX);
}

TEST_F(HudGl, FlipMenuTurnsTheOverlay) {
  struct Case {
    int flip;
    double px, py;  // where HUD (100, 50) lands, in pixels (HUD height 810)
  } cases[] = {{0, 100, 50}, {1, 1080 - 50, 100}, {2, 50, 810 - 100}};
  for (const auto& c : cases) {
    settings::globalBlock().flipMenu = c.flip;
    // Without clearing, the previous flip's quad would widen the box.
    glClear(GL_COLOR_BUFFER_BIT);
    hud::hudBeginFrame();
    glColor4ub(255, 255, 255, 255);
    hud::hudFillQuad(99, 49, 101, 49, 101, 51, 99, 51);
    hud::hudEndFrame();
    PixelBox box = find(255, 255, 255);
    ASSERT_GT(box.count, 0) << c.flip;
    EXPECT_NEAR((box.minX + box.maxX + 1) / 2.0, c.px, 1.0) << c.flip;
    EXPECT_NEAR((box.minY + box.maxY + 1) / 2.0, c.py, 1.0) << c.flip;
  }
}

// Draws the same quad on frame 0 and frame 1 and compares the left edges.
TEST_F(HudGl, OddStereoFramesMoveOnePixel) {
  settings::globalBlock().stereoMode = 1;
  settings::globalBlock().split = 0;
  settings::globalBlock().direction = 1;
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

TEST_F(HudGl, MenuRowsOnFourThreeAndSixteenNine) {
  struct Case {
    int fbW, fbH;
    uint32_t w, h;
    int row0, row1;
    float size;
  } cases[] = {{1080, 810, 1024, 768, 580, 561, 1.71125f}, {1080, 608, 1920, 1080, 540, 522, 1.85f}};
  for (const auto& c : cases) {
    // Each case rebuilds the context at its own framebuffer size.
    begin(c.fbW, c.fbH, c.w, c.h, 0);
    hud::hudBeginFrame();
    hud::hudDrawMenuLine(0, "#c0f0#A", 0xFFFFFF, false);
    hud::hudDrawMenuLine(1, "#cf00#B", 0xFFFFFF, false);
    hud::hudEndFrame();
    // HUD height is 1080 × h / w, which is 810 for 4:3 and 607.5 for 16:9. For 16:9 this gives 608
    // / 607.5 ≈ 1.0008 pixels per unit.
    const double scaleY = c.fbH / (1080.0 * c.h / c.w);
    PixelBox a = find(0, 255, 0), b = find(255, 0, 0);
    ASSERT_GT(a.count, 0);
    ASSERT_GT(b.count, 0);
    EXPECT_NEAR(a.minY / scaleY, c.row0, 1.0) << c.w;
    EXPECT_NEAR(b.minY / scaleY, c.row1, 1.0) << c.w;
    EXPECT_NEAR(a.minX, 15, 1.0);
    // For 4:3: 12 × 1.71125 × 0.75 × 640 / 768 ≈ 12.8 units. For 16:9: 12 × 1.85 × 0.75 × 640 /
    // 1080 ≈ 9.9 units.
    const double glyphH = 12 * c.size * 0.75 * 640.0 / c.h;
    EXPECT_NEAR((a.maxY + 1 - a.minY) / scaleY, glyphH, 1.0) << c.w;
  }
}

TEST_F(HudGl, RowPrefixMovesMenuTopAndCentresTheField) {
  hud::hudBeginFrame();
  hud::hudDrawMenuLine(0, "\\-7#2\\#caaa##-Table#m350#", 0xFFFFFF, false);
  const int after = hud::menuTop;
  hud::hudEndFrame();
  // menuTop is read before hudEndFrame, while the row's change still holds.
  EXPECT_EQ(after, 580 - 7 + 2);
  PixelBox grey = find(170, 170, 170);
  ASSERT_GT(grey.count, 0);
  EXPECT_NEAR((grey.minX + grey.maxX + 1) / 2.0, 15 + 175, 1.0);
  // The row sits at 580 − 7 = 573, and the #- text is raised two units, giving 575.
  EXPECT_NEAR(grey.minY, 573 + 2, 1.0);
}

TEST_F(HudGl, SelectedRowIsHighlightedAndAloneSetsThePreviewCode) {
  // Starts from a known code "00" with no change flagged.
  hud::previewCode[0] = hud::previewCode[1] = '0';
  hud::previewCodeChanged = false;
  hud::hudBeginFrame();
  hud::hudDrawMenuLine(0, "title", 0xFFFFFF, false);
  hud::hudDrawMenuLine(1, "#@21#-TV size:#r165##+ #cfff#42.0", 0xDFDFDF, false);
  // An unselected row's #@21# code does not set the preview code.
  EXPECT_FALSE(hud::previewCodeChanged);
  hud::hudDrawMenuLine(2, "#@12#-Shift-Y:", 0xDFDFDF, true);
  EXPECT_FALSE(hud::lineSelected);
  hud::hudEndFrame();
  // The change flag is seen only after hudEndFrame, and it holds the selected row's "12".
  EXPECT_TRUE(hud::previewCodeChanged);
  EXPECT_EQ(std::string(hud::previewCode, 2), "12");
  PixelBox bar = find(160, 160, 160);
  ASSERT_GT(bar.count, 0);
  EXPECT_EQ(bar.minX, 10);
  // The highlight bar covers pixels 10 through 417.
  EXPECT_EQ(bar.maxX + 1, 418);
  EXPECT_GT(find(255, 255, 40).count, 0);  // the selected row's text
}

TEST_F(HudGl, FormattedTextIsCutToItsBuffer) {
  std::string longText(3000, 'x');
  hud::hudBeginFrame();
  // 3000 characters overflow the formatting buffer, so only what fits is drawn.
  hud::hudPrint(0, 100, 0.2f, false, "#cfff#%s", longText.c_str());
  hud::hudEndFrame();
  PixelBox box = find(255, 255, 255);
  // 1023 bytes minus the six of the colour code.
  EXPECT_NEAR(box.maxX + 1, runWidth(std::string(1017, 'x').c_str(), 0.2f, 1080), 1.0);
}

TEST_F(HudGl, ThreeLineHelpStartsAtTop84) {
  // Three lines start at 84, a two-line help with #- on its second line at 58, and no help at 40.
  EXPECT_EQ(hud::helpTop("one\ntwo\nthree"), 84);
  EXPECT_EQ(hud::helpTop("one\n#-two"), 58);
  EXPECT_EQ(hud::helpTop(nullptr), 40);
  hud::hudBeginFrame();
  hud::drawInfoAndHelp("one\ntwo\nthree");
  hud::hudEndFrame();
  PixelBox help = find(192, 192, 192);
  ASSERT_GT(help.count, 0);
  // 4:3: pitch -19, so the lines sit at 65, 46 and 27.
  EXPECT_NEAR(help.minY, 27, 1.0);
  // The first line's top: 65 + 12 × 1.665 × 0.75 × 640 / 810 ≈ 65 + 11.8.
  EXPECT_NEAR(help.maxY + 1, 65 + 12 * 1.665 * 0.75 * 640 / 810, 1.0);
  EXPECT_NEAR(help.minX, 12, 1.0);
}

}  // namespace

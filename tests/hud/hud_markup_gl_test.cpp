// Marked-up text drawn with a real OpenGL context (Mesa) and a host-style glyph font whose lists
// advance by known widths; positions are read back from the pixels.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <string>

#include "hud/hud_markup.h"
#include "hud/hud_overlay.h"
#include "hud_gl_fixture.h"

namespace {

using hud_gl_test::HudGl;
using hud_gl_test::runWidth;
using testsupport::PixelBox;

// "#caaa#" sets grey 170,170,170 (0xaa = 170), and "#m0#" centres the run on x = 540, so the grey
// box must straddle 540 and be as wide as the font's run at size 3 on the 1080-unit width.
TEST_F(HudGl, GreyMessageIsCentredOnItsX) {
  hud::hudBeginFrame();
  hud::hudDrawMarkup(540, 300, 3.0f, true, "#caaa#Stereo 3D is ON#m0#");
  hud::hudEndFrame();
  PixelBox grey = find(170, 170, 170);
  ASSERT_GT(grey.count, 0);
  // maxX is an inclusive pixel index, hence the + 1: a box from 480 to 599 has its centre at (480
  // + 600) / 2 = 540.
  EXPECT_NEAR((grey.minX + grey.maxX + 1) / 2.0, 540.0, 1.0);
  EXPECT_NEAR(grey.maxX + 1 - grey.minX, runWidth("Stereo 3D is ON", 3.0f, 1080), 2.0);
  EXPECT_NEAR(grey.minY, 300, 1);
  // The shadow sits one unit right and up, in black, under the text.
  PixelBox any = find(0, 0, 0);
  EXPECT_GT(any.count, 0);
}

// "#-" draws "Cam:" at three-quarter size two units up, "#r160#" right-aligns it to x0 + 160, and
// "#+" restores the size before the blank. Each "#r70#" and "#l5#" field leaves x at its start
// plus its width, so x ends at x0 + 160 + blank + 70 + 5 + 70 + 5 + 70 = x0 + 380 + blank, where
// the red "|" begins.
TEST_F(HudGl, CamRowFieldsEndThreeHundredEightyUnitsOn) {
  // "#-Cam:#r160##+ #cfff#%.1f#r70#,#l5# %.1f#r70#,#l5# %.1f#r70#" after formatting, with a green
  // start and a red marker drawn where x ends.
  const double x0 = 100, y0 = 400;
  const float size = 1.665f;
  char row[256];
  // Only "Cam:" is green, the numbers and commas are white and the closing "|" is red, so each
  // part can be found by its colour.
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
  // The blank is measured at full size because "#+" comes before it.
  const double blank = runWidth(" ", size, 1080);
  PixelBox end = find(255, 0, 0);
  ASSERT_GT(end.count, 0);
  EXPECT_NEAR(end.minX, x0 + 380 + blank, 1.0);
  PixelBox numbers = find(255, 255, 255);
  EXPECT_NEAR(numbers.maxX + 1, x0 + 380 + blank, 1.0);  // the last number ends its field
}

// "#c2a2#" doubles each digit: 0x22 = 34 and 0xaa = 170. The GL colour is read inside the frame
// after both shadowed draws, so it shows whether drawing the black shadow put the chosen colour
// back; the second string has no colour code and must still come out green.
TEST_F(HudGl, ColourStaysForLaterStringsAndSurvivesTheShadow) {
  hud::hudBeginFrame();
  hud::hudDrawMarkup(10, 10, 1.0f, true, "#c2a2#a");
  hud::hudDrawMarkup(10, 40, 1.0f, true, "b");
  float c[4];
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
  // The measuring call leaves no white pixel behind.
  EXPECT_EQ(find(255, 255, 255).count, 0);
  hud::hudBeginFrame();
  const double drawn = hud::hudDrawRun(100, 100, 2.0f, false, "Hello", 5);
  hud::hudEndFrame();
  // A real draw at (100, 100) returns the measured width within 5%.
  EXPECT_NEAR(drawn, m, 0.05 * m);
}

// Each case pairs a framebuffer with host dimensions of the same shape: 1080x810 for 1024x768 and
// 1080x608 for 1920x1080.
TEST_F(HudGl, MenuRowsOnFourThreeAndSixteenNine) {
  struct Case {
    int fbW, fbH;
    uint32_t w, h;
    int row0, row1;
    float size;
  } cases[] = {{1080, 810, 1024, 768, 580, 561, 1.71125f}, {1080, 608, 1920, 1080, 540, 522, 1.85f}};
  for (const auto& c : cases) {
    begin(c.fbW, c.fbH, c.w, c.h, 0);
    hud::hudBeginFrame();
    hud::hudDrawMenuLine(0, "#c0f0#A", 0xFFFFFF, false);
    hud::hudDrawMenuLine(1, "#cf00#B", 0xFFFFFF, false);
    hud::hudEndFrame();
    // scaleY turns pixel rows back into units of a 1080-wide screen: 810 / (1080 * 768 / 1024) = 1
    // for 4:3, and 608 / 607.5 for 16:9.
    const double scaleY = c.fbH / (1080.0 * c.h / c.w);
    PixelBox a = find(0, 255, 0), b = find(255, 0, 0);
    ASSERT_GT(a.count, 0);
    ASSERT_GT(b.count, 0);
    EXPECT_NEAR(a.minY / scaleY, c.row0, 1.0) << c.w;
    EXPECT_NEAR(b.minY / scaleY, c.row1, 1.0) << c.w;
    EXPECT_NEAR(a.minX, 15, 1.0);
    // For 4:3 the expected height is 12 * 1.71125 * 0.75 * 640 / 768, about 12.83 units.
    const double glyphH = 12 * c.size * 0.75 * 640.0 / c.h;
    EXPECT_NEAR((a.maxY + 1 - a.minY) / scaleY, glyphH, 1.0) << c.w;
  }
}

// The prefix "\\-7#2\\" moves menuTop by -7 before the row and by +2 after it, so menuTop read
// before the frame ends is 575; the grey "#-" text sits at 573 plus the two units of "#-", and
// "#m350#" centres it in a 350-wide field starting at the 15-unit margin.
TEST_F(HudGl, RowPrefixMovesMenuTopAndCentresTheField) {
  hud::hudBeginFrame();
  hud::hudDrawMenuLine(0, "\\-7#2\\#caaa##-Table#m350#", 0xFFFFFF, false);
  const int after = hud::menuTop;
  hud::hudEndFrame();
  EXPECT_EQ(after, 580 - 7 + 2);
  PixelBox grey = find(170, 170, 170);
  ASSERT_GT(grey.count, 0);
  EXPECT_NEAR((grey.minX + grey.maxX + 1) / 2.0, 15 + 175, 1.0);
  EXPECT_NEAR(grey.minY, 573 + 2, 1.0);
}

// The row drawn with selected true takes the highlight: a 160-grey bar from x 10 to 418 and text
// in 255,255,40 instead of the passed 0xDFDFDF. Its "#@12#" code is the one that lands in
// previewCode; row 1's "#@21#" is parsed unselected and leaves the flag false.
TEST_F(HudGl, SelectedRowIsHighlightedAndAloneSetsThePreviewCode) {
  hud::previewCode[0] = hud::previewCode[1] = '0';
  hud::previewCodeChanged = false;
  hud::hudBeginFrame();
  hud::hudDrawMenuLine(0, "title", 0xFFFFFF, false);
  hud::hudDrawMenuLine(1, "#@21#-TV size:#r165##+ #cfff#42.0", 0xDFDFDF, false);
  EXPECT_FALSE(hud::previewCodeChanged);
  hud::hudDrawMenuLine(2, "#@12#-Shift-Y:", 0xDFDFDF, true);
  // lineSelected is already false again once the selected row has been drawn.
  EXPECT_FALSE(hud::lineSelected);
  hud::hudEndFrame();
  EXPECT_TRUE(hud::previewCodeChanged);
  EXPECT_EQ(std::string(hud::previewCode, 2), "12");
  PixelBox bar = find(160, 160, 160);
  ASSERT_GT(bar.count, 0);
  EXPECT_EQ(bar.minX, 10);
  EXPECT_EQ(bar.maxX + 1, 418);
  EXPECT_GT(find(255, 255, 40).count, 0);  // the selected row's text
}

// 3000 bytes overflow the formatting buffer, so only the first 1017 'x' reach the screen and the
// white run's right edge matches their width.
TEST_F(HudGl, FormattedTextIsCutToItsBuffer) {
  std::string longText(3000, 'x');
  hud::hudBeginFrame();
  hud::hudPrint(0, 100, 0.2f, false, "#cfff#%s", longText.c_str());
  hud::hudEndFrame();
  PixelBox box = find(255, 255, 255);
  // 1023 bytes minus the six of the colour code.
  EXPECT_NEAR(box.maxX + 1, runWidth(std::string(1017, 'x').c_str(), 0.2f, 1080), 1.0);
}

}  // namespace

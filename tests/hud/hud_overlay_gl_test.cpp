// The overlay of a frame with a real OpenGL context: messages, debug texts, the checkerboard, the
// cabinet preview and the order of the menu's steps.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_frame.h"
#include "camera/camera_three_point.h"
#include "gl_test_context.h"
#include "hud/hud_frame.h"
#include "hud/hud_gl.h"
#include "platform/platform_gl.h"
#include "hud/hud_markup.h"
#include "hud/hud_menu_items.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_overlay.h"
#include "hud/hud_overlay_clock.h"
#include "hud/hud_overlay_preview.h"
#include "platform/platform_screen_messages.h"
#include "settings/settings_records.h"
#include "table/table_data.h"
#include "tracking/tracking_filter_tester.h"
#include "tracking/tracking_manager.h"

namespace {

using testsupport::findColour;
using testsupport::GlTestContext;
using testsupport::PixelBox;

double gNow = 0;
uint32_t gTimer = 0;

// Counts the glyph-list and primitive calls while passing them on to GL.
int gCallLists = 0, gBegins = 0;
std::vector<std::string> gTexts;  // the glyph strings drawn
platform::RealPointers gPlain;
void countCallLists(int32_t n, uint32_t type, const void* lists) {
  ++gCallLists;
  if (lists && n > 0) gTexts.emplace_back(static_cast<const char*>(lists), static_cast<size_t>(n));
  gPlain.glCallLists(n, type, lists);
}
void countBegin(uint32_t mode) {
  ++gBegins;
  gPlain.glBegin(mode);
}

// A menu page of one row, drawn in white; its picture kind is the page's.
hud::CMenuInfo gRow{"#cfff#Row"};
hud::CMenuLast gEnd;
hud::CMenuBase* gPage[] = {&gRow, &gEnd};

void showMenuPage(int overlayKind) {
  gRow.overlayKind = overlayKind;
  hud::currentList = gPage;
  hud::selectedIndex = 0;
  hud::menuVisible = true;
}

// The Static Cam at eye: the head position the overlay's marker and preview show.
void staticCamAt(double x, double y, double z) {
  const double cam[3] = {x, y, z};
  settings::liveProfile() = settings::newDefaultProfile(cam, false);
  settings::liveProfile().cameraMode = 2;
  tracking::resetTrackerManager();
  camera::resetFrameCamera();
}

class Overlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = std::make_unique<GlTestContext>(1080, 810);
    ASSERT_TRUE(ctx_->ok()) << ctx_->error();
    ASSERT_TRUE(testsupport::buildTestFont());
    hud::setHostScreen(1080, 810, 0);
    settings::globalBlock() = settings::defaultGlobalBlock();
    hud::overlayEntries() = hud::OverlayEntries{};
    hud::menuVisible = false;
    hud::currentList = nullptr;
    tracking::testerSettings() = {};
    tracking::dotQueue().clear();
    staticCamAt(0, 500, 0);
    hud::setOverlayClocks([] { return gNow; }, [] { return gTimer; });
    platform::clearMessages();
    platform::clearDebugLog();
    platform::clearFrameDebugText();
    hud::showCheckerboard(0);
    hud::setMarkedPosition(nullptr);
    gPlain = platform::systemGl();
    platform::real() = gPlain;
    platform::real().glCallLists = countCallLists;
    platform::real().glBegin = countBegin;
    gCallLists = gBegins = 0;
    gTexts.clear();
    gNow = 1000;
  }
  void TearDown() override {
    if (HasFailure() && ctx_ && ctx_->ok()) {
      ctx_->savePpm(std::string("overlay_") +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ppm");
    }
    platform::real() = platform::systemGl();
    hud::setOverlayClocks(nullptr, nullptr);
    hud::overlayEntries() = hud::OverlayEntries{};
    hud::menuVisible = false;
    hud::currentList = nullptr;
    hud::setHostScreen(1024, 768, 0);
  }
  void frame() {
    hud::hudBeginFrame();
    hud::drawOverlay();
    hud::hudEndFrame();
  }
  PixelBox find(uint8_t r, uint8_t g, uint8_t b) {
    return findColour(ctx_->readPixels(), ctx_->width(), ctx_->height(), r, g, b);
  }
  std::unique_ptr<GlTestContext> ctx_;
};

TEST_F(Overlay, MessageWithDurationZeroIsNeverDrawn) {
  platform::hudMessage(540, 300, 3.0f, true, 0, "#cfff#gone#m0#");
  platform::hudMessage(540, 200, 3.0f, true, 500, "#cfff#%s#m0#", "stays");
  frame();
  EXPECT_EQ(platform::messageCount(), 1);
  EXPECT_EQ(gCallLists, 3);  // the live message only: measured for "#m0#", shadow, text
  gNow += 500;               // expiry is not later than now: removed, not drawn
  gCallLists = 0;
  frame();
  EXPECT_EQ(platform::messageCount(), 0);
  EXPECT_EQ(gCallLists, 0);
}

TEST_F(Overlay, MessageQueueHoldsAHundred) {
  for (int i = 0; i < 101; ++i) platform::hudMessage(540, 300, 1.0f, false, 1000, "m%d", i);
  EXPECT_EQ(platform::messageCount(), 100);
  platform::hudMessage(540, 300, 1.0f, false, 1000, nullptr);
  EXPECT_EQ(platform::messageCount(), 100);
  frame();
  EXPECT_EQ(gCallLists, 100);
  platform::clearMessages();
  EXPECT_EQ(platform::messageCount(), 0);
}

TEST_F(Overlay, ExpiredMessagesLeaveTheOthersInOrder) {
  platform::hudMessage(100, 100, 1.0f, false, 10, "#c0f0#a");
  platform::hudMessage(100, 200, 1.0f, false, 1000, "#cf00#b");
  platform::hudMessage(100, 300, 1.0f, false, 10, "#c00f#c");
  platform::hudMessage(100, 400, 1.0f, false, 1000, "#cfff#d");
  gNow += 20;
  frame();
  EXPECT_EQ(platform::messageCount(), 2);
  EXPECT_EQ(find(0, 255, 0).count, 0);
  EXPECT_EQ(find(0, 0, 255).count, 0);
  EXPECT_NEAR(find(255, 0, 0).minY, 200, 1);
  EXPECT_NEAR(find(255, 255, 255).minY, 400, 1);
}

// Two messages queued at one place in one frame (an error and the message of the missing engine,
// say) are both readable: the second is drawn below the first, whose place stays; a message
// elsewhere keeps its own.
TEST_F(Overlay, MessagesAtOnePlaceAreStackedNotDrawnOverEachOther) {
  platform::hudMessage(540, 300, 3.0f, true, 1000, "#cf00#Sequence error in line 2#m0#");
  platform::hudMessage(540, 300, 3.0f, true, 1000, "#c0f0#Rendering engine missing#m0#");
  platform::hudMessage(540, 600, 3.0f, true, 1000, "#c00f#Elsewhere#m0#");
  frame();
  const PixelBox first = find(255, 0, 0), second = find(0, 255, 0), third = find(0, 0, 255);
  ASSERT_GT(first.count, 0);
  ASSERT_GT(second.count, 0);
  EXPECT_NEAR(first.minY, 300, 1) << "the first message keeps its place";
  EXPECT_LT(second.maxY, first.minY) << "the second is below the first, apart from it";
  EXPECT_GT(second.maxY, first.minY - 60) << "and just below it";
  EXPECT_NEAR(third.minY, 600, 1);
}

TEST_F(Overlay, HiddenMenuDrawsMessagesAndPluginOverlaysButKeepsTheDebugText) {
  static int osd = 0;
  osd = 0;
  hud::overlayEntries().pluginOSD = [] { ++osd; };
  camera::threePointPage().pointsTaken = 2;
  platform::hudDebugAppend("#cfff#debug");
  platform::hudMessage(540, 300, 3.0f, false, 1000, "#cf00#msg#m0#");
  frame();
  EXPECT_EQ(osd, 1);
  EXPECT_EQ(camera::threePointPage().pointsTaken, 0);  // the three-point page starts again
  EXPECT_GT(find(255, 0, 0).count, 0);
  EXPECT_EQ(find(255, 255, 255).count, 0);
  EXPECT_STREQ(platform::frameDebugText(), "#cfff#debug");
}

TEST_F(Overlay, ShownMenuRunsItsStepsInOrder) {
  static std::string order;
  order.clear();
  auto& h = hud::overlayEntries();
  showMenuPage(3);
  h.pluginOSD = [] { order += "osd "; };
  h.pluginHudDisplay = [] { order += "plugins "; };
  platform::hudDebugAppend("frame text");
  frame();
  EXPECT_EQ(order, "osd plugins ");
  EXPECT_GT(find(255, 255, 255).count, 0);  // the menu's row
  EXPECT_STREQ(platform::frameDebugText(), "");  // shown and emptied
  // The head marker: a red diamond at the centre of the HUD for an eye over the table's centre.
  PixelBox red = find(255, 0, 0);
  ASSERT_GT(red.count, 0);
  EXPECT_NEAR((red.minX + red.maxX + 1) / 2.0, 540, 1);
  EXPECT_NEAR((red.minY + red.maxY + 1) / 2.0, 405, 1);
}

TEST_F(Overlay, FilterDotsAreDrawnThenTheQueueIsEmptied) {
  tracking::testerSettings().showDots = true;
  tracking::dotQueue().clear();
  // A top view: x across, z down the HUD, 0.81 HUD units per table unit (810 / L0).
  tracking::QueueDot(100, 0, 100, {0, 255, 0, 255});
  showMenuPage(3);
  frame();
  const PixelBox dot = find(0, 255, 0);
  ASSERT_GT(dot.count, 0);
  EXPECT_NEAR((dot.minX + dot.maxX + 1) / 2.0, 540 + 81, 1);
  EXPECT_NEAR((dot.minY + dot.maxY + 1) / 2.0, 405 - 81, 1);
  EXPECT_EQ(tracking::dotQueue().size(), 0);
  // The queue never fills up while the dots are shown.
  for (int i = 0; i < 2 * tracking::DotQueue::kCapacity; ++i) {
    tracking::QueueDot(0, 0, 0, {0, 255, 0, 255});
    if (i % 100 == 0) frame();
  }
  frame();
  EXPECT_EQ(tracking::dotQueue().size(), 0);
  tracking::testerSettings().showDots = false;
}

TEST_F(Overlay, InformationLinesNameThePhysicsSource) {
  const std::string script =
      "Dim x\n'<?xml version=\"1.0\" encoding=\"utf-8\"?>\n'<document>\n'</document>\n";
  table::ExtractScriptPhysics(script.data(), script.size());
  showMenuPage(3);
  frame();
  table::resetTableData();
  auto drawn = [](const char* text) {
    for (const std::string& t : gTexts)
      if (t.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(drawn("Physics xml: from VBS script"));
  gTexts.clear();
  frame();  // no physics document: the credit and version lines only
  EXPECT_FALSE(drawn("Physics xml"));
  EXPECT_TRUE(drawn("ZAX v1.2"));
}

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
    hud::stereoOffset(c.frame, false, dx, dy);
    EXPECT_EQ(dx, 0);
  }
  hud::setHostScreen(1024, 768, 0);
  settings::globalBlock() = settings::defaultGlobalBlock();
}

}  // namespace

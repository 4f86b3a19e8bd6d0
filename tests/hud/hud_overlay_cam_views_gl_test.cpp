// The camera pictures of the menu with a real OpenGL context: the two camera views of the Wiimote
// pages (mirrored images, frames, IR dots, the figures of the pair) and the large image of a
// plug-in page, read back by pixels at their places in a 1080 x 810 HUD (one unit a pixel).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gl_test_context.h"
#include "hud/hud_frame.h"
#include "hud/hud_menu_items.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_overlay.h"
#include "hud/hud_overlay_clock.h"
#include "platform/platform_gl.h"
#include "settings/settings_records.h"
#include "tracking/tracking_cam_figures.h"
#include "tracking/tracking_cam_images.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_manager.h"

namespace {

using testsupport::GlTestContext;

std::vector<std::string> gTexts;  // the glyph strings drawn
platform::RealPointers gPlain;
void recordCallLists(int32_t n, uint32_t type, const void* lists) {
  if (lists && n > 0) gTexts.emplace_back(static_cast<const char*>(lists), static_cast<size_t>(n));
  gPlain.glCallLists(n, type, lists);
}

hud::CMenuInfo gRow{"#cfff#Row"};
hud::CMenuLast gEnd;
hud::CMenuBase* gPage[] = {&gRow, &gEnd};

// Image n: columns left of `split` in colour a, the rest in b; the top `band` rows green.
void paint(int n, int split, const uint8_t (&a)[3], const uint8_t (&b)[3], int band) {
  uint8_t* p = tracking::camImageBuffer(n);
  const int w = tracking::camImageWidth(n), h = tracking::camImageHeight(n);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* px = p + 4 * (y * w + x);
      const uint8_t* c = x < split ? a : b;
      px[0] = y < band ? 0 : c[0];
      px[1] = y < band ? 255 : c[1];
      px[2] = y < band ? 0 : c[2];
      px[3] = 255;
    }
  }
  tracking::camImageUpdateCompleted(n);
}

constexpr uint8_t kRed[3] = {255, 0, 0}, kBlue[3] = {0, 0, 255}, kYellow[3] = {255, 255, 0};

class CamViews : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = std::make_unique<GlTestContext>(1080, 810);
    ASSERT_TRUE(ctx_->ok()) << ctx_->error();
    ASSERT_TRUE(testsupport::buildTestFont());
    hud::setHostScreen(1080, 810, 0);
    settings::globalBlock() = settings::defaultGlobalBlock();
    const double cam[3] = {0, 500, 0};
    settings::liveProfile() = settings::newDefaultProfile(cam, false);
    tracking::resetTrackerManager();
    hud::overlayEntries() = hud::OverlayEntries{};
    hud::setOverlayClocks([] { return 1000.0; }, [] { return 1000u; });
    gPlain = platform::systemGl();
    platform::real() = gPlain;
    platform::real().glCallLists = recordCallLists;
    gTexts.clear();
    savedRoot_ = hud::rootLists[tracking::kModeWiiMoteCam];

    // Plain uploads, so one upload shows the image.
    platform::RealPointers& g = platform::real();
    g.glGenBuffers = nullptr;
    g.glBindBuffer = nullptr;
    g.glBufferData = nullptr;
    g.glMapBuffer = nullptr;
    g.glUnmapBuffer = nullptr;
    g.glDeleteBuffers = nullptr;
    tracking::CreateCamImageTextures();
    paint(0, 160, kRed, kBlue, 30);
    paint(2, 320, kRed, kYellow, 0);
    tracking::UploadCamImages();

    // Camera 1 sees one dot in the middle of its picture; camera 0 none.
    const double none[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    const double one[8] = {508, 380, -1, -1, -1, -1, -1, -1};
    tracking::handleIrReport(none, 0, one, 1);
    tracking::CamFigures f;
    f.connected[0] = f.connected[1] = true;
    f.batteryPercent[0] = 87;
    f.batteryPercent[1] = 42;
    const uint8_t id0[8] = {1, 2, 3, 4, 9, 9, 9, 9}, id1[8] = {0xaa, 0xbb, 0xcc, 0xdd, 0, 0, 0, 0};
    std::copy(id0, id0 + 8, f.identity[0]);
    std::copy(id1, id1 + 8, f.identity[1]);
    f.dotSize[0][0] = 2;
    f.dotSize[1][0] = 1;
    tracking::publishCamFigures(f);
    tracking::stereoCalibration().quality = 0.25;
  }
  void TearDown() override {
    if (HasFailure() && ctx_ && ctx_->ok()) {
      ctx_->savePpm(std::string("camviews_") +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ppm");
    }
    tracking::ReleaseCamImages();
    tracking::publishCamFigures({});
    tracking::stereoCalibration().quality = 0;
    tracking::resetTrackerManager();
    hud::rootLists[tracking::kModeWiiMoteCam] = savedRoot_;
    platform::real() = platform::systemGl();
    hud::setOverlayClocks(nullptr, nullptr);
    hud::menuVisible = false;
    hud::currentList = nullptr;
    hud::setHostScreen(1024, 768, 0);
  }
  void showPage(int kind, int cameraMode) {
    gRow.overlayKind = kind;
    settings::liveProfile().cameraMode = cameraMode;
    hud::currentList = gPage;
    hud::selectedIndex = 0;
    hud::menuVisible = true;
    hud::hudBeginFrame();
    hud::drawOverlay();
    hud::hudEndFrame();
    pixels_ = ctx_->readPixels();
  }
  const uint8_t* at(int x, int y) const { return &pixels_[4 * (y * ctx_->width() + x)]; }
  bool is(int x, int y, const uint8_t (&c)[3]) const {
    const uint8_t* p = at(x, y);
    return std::abs(p[0] - c[0]) <= 2 && std::abs(p[1] - c[1]) <= 2 && std::abs(p[2] - c[2]) <= 2;
  }
  // The frame's cyan over whatever lies below it, within [x0, x1).
  testsupport::PixelBox frameBox(int x0, int x1) const {
    testsupport::PixelBox box;
    box.minX = box.minY = 1 << 30;
    for (int y = 0; y < ctx_->height(); ++y) {
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = at(x, y);
        if (p[0] >= 20 || p[1] <= 60 || p[2] <= 60) continue;
        ++box.count;
        box.minX = std::min(box.minX, x);
        box.maxX = std::max(box.maxX, x);
        box.minY = std::min(box.minY, y);
        box.maxY = std::max(box.maxY, y);
      }
    }
    return box;
  }
  bool drawn(const std::string& text) const {
    for (const std::string& t : gTexts)
      if (t == text) return true;
    return false;
  }
  std::unique_ptr<GlTestContext> ctx_;
  std::vector<uint8_t> pixels_;
  hud::MenuList savedRoot_ = nullptr;
};

TEST_F(CamViews, CameraViewsShowTheMirroredImageTheFramesAndTheDots) {
  showPage(2, tracking::kModeStaticCam);
  // Camera 0's picture spans x 427.6-732.4, y 396-624; its image is mirrored left to right, so its
  // red left half is on the right, and its first rows (green) are at the top.
  EXPECT_TRUE(is(650, 500, kRed));
  EXPECT_TRUE(is(470, 500, kBlue));
  const uint8_t green[3] = {0, 255, 0};
  EXPECT_TRUE(is(470, 615, green));
  EXPECT_TRUE(is(650, 600, green));
  EXPECT_FALSE(is(650, 590, green));
  EXPECT_FALSE(is(650, 640, green));  // above the picture
  // The frames of both cameras.
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    const testsupport::PixelBox f = frameBox(c == 0 ? 400 : 735, c == 0 ? 735 : 1080);
    EXPECT_GT(f.count, 800);
    EXPECT_NEAR(f.minX, c == 0 ? 427 : 738, 2);
    EXPECT_NEAR(f.maxX, c == 0 ? 732 : 1043, 2);
    EXPECT_NEAR(f.minY, 396, 2);
    EXPECT_NEAR(f.maxY, 624, 2);
  }
  // Camera 1's dot at pixel (508, 380): a diamond 15 units across at (890.8, 510), half-transparent
  // yellow over camera 1's black picture.
  const testsupport::PixelBox dot =
      testsupport::findColour(pixels_, ctx_->width(), ctx_->height(), 78, 78, 25, 3);
  ASSERT_GT(dot.count, 50);
  EXPECT_NEAR((dot.minX + dot.maxX + 1) / 2.0, 890.8, 1);
  EXPECT_NEAR((dot.minY + dot.maxY + 1) / 2.0, 510, 1);
  EXPECT_NEAR(dot.maxX - dot.minX + 1, 15, 2);
}

TEST_F(CamViews, TheWiimoteModesOwnPageShowsNoImages) {
  hud::rootLists[tracking::kModeWiiMoteCam] = gPage;
  showPage(2, tracking::kModeWiiMoteCam);
  EXPECT_FALSE(is(650, 500, kRed));
  EXPECT_FALSE(is(470, 500, kBlue));
  EXPECT_GT(frameBox(400, 735).count, 800);
}

TEST_F(CamViews, FiguresOfThePairAreShownInTheWiimoteModeOnly) {
  struct Case {
    int mode;
    bool wiimote;
  };
  const char* const wiimoteTexts[] = {"Battery 87%", "Battery 42%", "Picture Quality: 50%", "CamID: 4030201",
                                      "CamID: ddccbbaa"};
  for (const Case& c : {Case{tracking::kModeWiiMoteCam, true}, Case{tracking::kModeStaticCam, false}}) {
    SCOPED_TRACE(c.mode);
    gTexts.clear();
    showPage(2, c.mode);
    EXPECT_TRUE(drawn("Calibration Quality: 0.250"));
    for (const char* t : wiimoteTexts) EXPECT_EQ(drawn(t), c.wiimote) << t;
  }
}

TEST_F(CamViews, LargeImageShowsImageTwoMirroredInItsFrame) {
  showPage(4, tracking::kModeStaticCam);
  // Image 2 spans x 525-941 (u from 1 to 0), y 307-619: its red left half is on the right.
  EXPECT_TRUE(is(850, 460, kRed));
  EXPECT_TRUE(is(600, 460, kYellow));
  EXPECT_FALSE(is(960, 460, kRed));
  const testsupport::PixelBox f = frameBox(0, 1080);
  EXPECT_GT(f.count, 1000);
  EXPECT_NEAR(f.minX, 524, 2);
  EXPECT_NEAR(f.maxX, 941, 2);
  EXPECT_NEAR(f.minY, 306, 2);
  EXPECT_NEAR(f.maxY, 619, 2);
}

}  // namespace

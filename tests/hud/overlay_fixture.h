#pragma once
// The overlay of a frame with a real OpenGL context (a 1080 x 810 window): the clocks the test
// sets, the glyph-list and primitive calls counted, a menu page of one row, the Static Cam.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_frame.h"
#include "gl_test_context.h"
#include "hud/hud_frame.h"
#include "hud/hud_menu_items.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_overlay.h"
#include "hud/hud_overlay_clock.h"
#include "platform/platform_gl.h"
#include "platform/platform_screen_messages.h"
#include "settings/settings_records.h"
#include "tracking/tracking_filter_tester.h"
#include "tracking/tracking_manager.h"

namespace overlay_test {

using testsupport::findColour;
using testsupport::GlTestContext;
using testsupport::PixelBox;

inline double gNow = 0;
inline uint32_t gTimer = 0;

// Counts the glyph-list and primitive calls while passing them on to GL.
inline int gCallLists = 0, gBegins = 0;
inline std::vector<std::string> gTexts;  // the glyph strings drawn
inline platform::RealPointers gPlain;
inline void countCallLists(int32_t n, uint32_t type, const void* lists) {
  ++gCallLists;
  if (lists && n > 0) gTexts.emplace_back(static_cast<const char*>(lists), static_cast<size_t>(n));
  gPlain.glCallLists(n, type, lists);
}
inline void countBegin(uint32_t mode) {
  ++gBegins;
  gPlain.glBegin(mode);
}

// A menu page of one row, drawn in white; its picture kind is the page's.
inline hud::CMenuInfo gRow{"#cfff#Row"};
inline hud::CMenuLast gEnd;
inline hud::CMenuBase* gPage[] = {&gRow, &gEnd};

inline void showMenuPage(int overlayKind) {
  gRow.overlayKind = overlayKind;
  hud::currentList = gPage;
  hud::selectedIndex = 0;
  hud::menuVisible = true;
}

// The Static Cam at eye: the head position the overlay's marker and preview show.
inline void staticCamAt(double x, double y, double z) {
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

}  // namespace overlay_test

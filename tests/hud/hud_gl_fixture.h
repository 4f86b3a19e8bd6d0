#pragma once
// The overlay drawn with a real OpenGL context (Mesa) and a host-style glyph font whose lists
// advance by known widths: a 1080 x 810 window, default settings; positions are read back from the
// pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "camera/camera_frame.h"
#include "gl_test_context.h"
#include "hud/hud_frame.h"
#include "settings/settings_records.h"

namespace hud_gl_test {

using testsupport::findColour;
using testsupport::GlTestContext;
using testsupport::PixelBox;

// The width of a run of glyphs drawn at size on a host screen screenWidth wide.
inline double runWidth(const char* s, float size, double screenWidth) {
  double w = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
    w += testsupport::glyphAdvance(*p);
  return w * size * 0.75 * 1024.0 / screenWidth;
}

class HudGl : public ::testing::Test {
 protected:
  void SetUp() override { begin(1080, 810, 1080, 810, 0); }
  void begin(int fbW, int fbH, uint32_t hostW, uint32_t hostH, uint32_t rotate) {
    ctx_.reset();
    ctx_ = std::make_unique<GlTestContext>(fbW, fbH);
    ASSERT_TRUE(ctx_->ok()) << ctx_->error();
    ASSERT_TRUE(testsupport::buildTestFont());
    hud::setHostScreen(hostW, hostH, rotate);
    settings::globalBlock() = settings::defaultGlobalBlock();
    camera::resetFrameCamera();
  }
  void TearDown() override {
    if (HasFailure() && ctx_ && ctx_->ok()) {
      const std::string name =
          std::string("hud_gl_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
          ".ppm";
      ctx_->savePpm(name);
    }
    hud::setHostScreen(1024, 768, 0);
  }
  PixelBox find(uint8_t r, uint8_t g, uint8_t b) {
    return findColour(ctx_->readPixels(), ctx_->width(), ctx_->height(), r, g, b);
  }
  std::unique_ptr<GlTestContext> ctx_;
};

}  // namespace hud_gl_test

// The print, debug and message-box exports that plug-ins call (plugin_text_exports.cpp), with a real
// OpenGL context.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gl_test_context.h"
#include "camera/camera_frame.h"
#include "hud/hud_frame.h"
#include "hud/hud_gl.h"
#include "platform/platform_gl.h"
#include "hud/hud_overlay.h"
#include "platform/platform_dialog.h"
#include "platform/platform_screen_messages.h"
#include "settings/settings_records.h"
#include "zax_plugin.h"

namespace {

int gCallLists = 0;
platform::RealPointers gPlain;
void countCallLists(int32_t n, uint32_t type, const void* lists) {
  ++gCallLists;
  gPlain.glCallLists(n, type, lists);
}

std::string gBoxTitle, gBoxText;
int gBoxes = 0;

class PluginPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = std::make_unique<testsupport::GlTestContext>(1080, 810);
    ASSERT_TRUE(ctx_->ok()) << ctx_->error();
    ASSERT_TRUE(testsupport::buildTestFont());
    hud::setHostScreen(1080, 810, 0);
    settings::globalBlock() = settings::defaultGlobalBlock();
    camera::resetFrameCamera();
    platform::clearFrameDebugText();
    platform::clearDebugLog();
    gPlain = platform::systemGl();
    platform::real() = gPlain;
    platform::real().glCallLists = countCallLists;
    gCallLists = 0;
    gBoxes = 0;
    platform::setMessageBoxHandler([](const char* title, const char* text) {
      ++gBoxes;
      gBoxTitle = title;
      gBoxText = text;
    });
  }
  void TearDown() override {
    platform::real() = platform::systemGl();
    platform::setMessageBoxHandler(nullptr);
    hud::setHostScreen(1024, 768, 0);
  }
  testsupport::PixelBox white() {
    return testsupport::findColour(ctx_->readPixels(), ctx_->width(), ctx_->height(), 255, 255, 255);
  }
  std::unique_ptr<testsupport::GlTestContext> ctx_;
};

TEST_F(PluginPrint, PrintsOnlyWhileTheOverlayFrameIsOpen) {
  ZAX_printf(540, 300, 3.0, 1, "#cfff#%s#m0#", "plug-in");
  EXPECT_EQ(gCallLists, 0);  // before the frame: no HUD space to draw in
  EXPECT_EQ(white().count, 0);

  hud::hudBeginFrame();
  ZAX_printf(540, 300, 3.0, 1, "#cfff#%s#m0#", "plug-in");
  hud::hudEndFrame();
  EXPECT_EQ(gCallLists, 3);  // measured for the centring, shadow, text
  const testsupport::PixelBox box = white();
  ASSERT_GT(box.count, 0);
  EXPECT_NEAR((box.minX + box.maxX) / 2.0, 540, 3);  // HUD x 540 of 1080 units on 1080 pixels

  gCallLists = 0;
  ZAX_printf(540, 300, 3.0, 1, "late");
  ZAX_printf2(540, 300, 3.0, 1, "late");
  EXPECT_EQ(gCallLists, 0);
}

TEST_F(PluginPrint, PrintTwoDrawsTheTextUnformatted) {
  hud::hudBeginFrame();
  ZAX_printf2(100, 300, 2.0, 0, "#cfff#100%d");  // no arguments are read: "%d" is drawn as it stands
  ZAX_printf2(100, 300, 2.0, 0, nullptr);
  ZAX_printf(100, 300, 2.0, 0, nullptr);
  hud::hudEndFrame();
  EXPECT_EQ(gCallLists, 1);
}

TEST_F(PluginPrint, DebugTextsAreFormattedAndCutToTheirPieces) {
  ZAX_hudDebug("a=%d ", 5);
  ZAX_hudDebug2("%s");
  ZAX_hudDebug2(nullptr);
  ZAX_hudDebug(nullptr);
  EXPECT_STREQ(platform::frameDebugText(), "a=5 %s");

  platform::clearFrameDebugText();
  const std::string longText(5000, 'x');
  ZAX_hudDebug("%s", longText.c_str());
  EXPECT_EQ(std::string(platform::frameDebugText()).size(), 1999u);  // one piece of the debug text

  ZAX_hudDebugLong("line %d\n", 1);
  ZAX_hudDebugLong2("line 2\n");
  EXPECT_STREQ(platform::debugLogText(), "line 1\nline 2\n");
  platform::clearDebugLog();
  ZAX_hudDebugLong("%s", longText.c_str());
  EXPECT_EQ(std::string(platform::debugLogText()).size(), 2047u);  // the export's own buffer is smaller
}

TEST_F(PluginPrint, MessageBoxesCarryTheDebugTitle) {
  ZAX_MessageBox("detour %s: %x", "err", 0x57);
  EXPECT_EQ(gBoxes, 1);
  EXPECT_EQ(gBoxTitle, "dbg::MessageBox");
  EXPECT_EQ(gBoxText, "detour err: 57");
  ZAX_MessageBox2("100% as written %d");
  EXPECT_EQ(gBoxText, "100% as written %d");
  ZAX_MessageBox2(nullptr);
  ZAX_MessageBox(nullptr);
  EXPECT_EQ(gBoxes, 2);
}

}  // namespace

// The end of each window's frame and the host's frame-rate line, with the recording OpenGL.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../camera/recording_gl.h"
#include "camera/camera_frame.h"
#include "filters/filter_pipeline.h"
#include "host/host_frame.h"
#include "host/host_lifecycle.h"
#include "platform/platform_contexts.h"
#include "platform/platform_gl.h"
#include "render/render_draw.h"
#include "settings/settings_host.h"
#include "settings/settings_records.h"

namespace {
constexpr uint32_t kGlQuads = 0x0007, kGlTriangles = 0x0004, kGlUnsignedShort = 0x1403;

using camera::HookOrtho;

class HostFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    testgl::install();
    host::resetLifecycle();
    camera::resetFrameCamera();
    settings::setHostSettings(settings::HostSettings{});
    settings::globalBlock() = settings::defaultGlobalBlock();
    render::rendererState() = render::RendererState{};
  }
  void TearDown() override { render::rendererState() = render::RendererState{}; }
};

using testgl::twoWindowsWithCurrent;

// The backbox drawn and swapped in the middle of the main window's frame: the main window's
// context comes back for the rest of its frame, with its depth buffer as the host left it, even
// when the host draws on.
TEST_F(HostFrame, ABackboxSwappedMidFrameLeavesTheMainWindowsDepth) {
  twoWindowsWithCurrent(0);
  HookOrtho(0, 1024, 0, 768, 1, 10000);
  twoWindowsWithCurrent(1);
  testgl::state().calls.clear();
  host::EndOfFrame(platform::contextTable().dc[1]);
  EXPECT_EQ(testgl::state().swaps, 1);
  EXPECT_EQ(testgl::state().lastMakeCurrentDc, platform::contextTable().dc[0]);
  host::OnBegin(kGlQuads);
  EXPECT_TRUE(testgl::callsNamed("glClear").empty());
}

// After the main window's swap, a backbox's swap makes the main window's context current and its
// depth buffer is cleared before the host draws there again: before its first drawing call in
// that context, by whichever call it is; not at all when the host's own clear takes the depth
// buffer, nor for drawing in another context or by the rendering engine, nor when the main window
// swaps undrawn.
TEST_F(HostFrame, TheMainWindowsDepthIsClearedBeforeTheHostDrawsThereAgain) {
  const uint32_t list = 7;
  const char* fps = "Fps: 60";
  struct Case {
    const char* what;
    std::function<void()> next;
    std::vector<uint32_t> clears;  // the masks of glClear, in order
  } cases[] = {
      {"glBegin", [] { host::OnBegin(kGlQuads); }, {gl::kDepthBufferBit}},
      {"glCallList", [&] { host::OnCallList(list); }, {gl::kDepthBufferBit}},
      {"glCallLists", [&] { host::OnCallLists(7, gl::kUnsignedByte, fps); }, {gl::kDepthBufferBit}},
      {"glDrawArrays", [] { host::OnDrawArrays(kGlTriangles, 0, 3); }, {gl::kDepthBufferBit}},
      {"glDrawElements", [] { host::OnDrawElements(kGlTriangles, 0, kGlUnsignedShort, nullptr); },
       {gl::kDepthBufferBit}},
      {"the rendering engine's glDrawElements", [] {
         const platform::OwnDrawing engine;
         host::OnDrawElements(kGlTriangles, 0, kGlUnsignedShort, nullptr);
       }, {}},
      {"colour clear", [] { host::OnClear(gl::kColorBufferBit); }, {gl::kDepthBufferBit, gl::kColorBufferBit}},
      {"full clear", [] { host::OnClear(gl::kColorBufferBit | gl::kDepthBufferBit),
                          host::OnBegin(kGlQuads); }, {gl::kColorBufferBit | gl::kDepthBufferBit}},
      {"another context", [] { twoWindowsWithCurrent(1), host::OnBegin(kGlQuads); }, {}},
      {"a second draw", [] { host::OnBegin(kGlQuads), host::OnBegin(kGlQuads); }, {gl::kDepthBufferBit}},
      {"the main swap", [] { host::EndOfFrame(platform::contextTable().dc[0]), host::OnBegin(kGlQuads); }, {}},
  };
  for (const Case& c : cases) {
    twoWindowsWithCurrent(0);
    host::EndOfFrame(platform::contextTable().dc[0]);
    twoWindowsWithCurrent(1);
    host::EndOfFrame(platform::contextTable().dc[1]);
    ASSERT_EQ(testgl::state().lastMakeCurrentDc, platform::contextTable().dc[0]) << c.what;
    testgl::state().calls.clear();
    c.next();
    std::vector<uint32_t> clears;
    for (const auto& call : testgl::callsNamed("glClear")) clears.push_back(call.args[0]);
    EXPECT_EQ(clears, c.clears) << c.what;
  }
}

TEST_F(HostFrame, FrameRateLineCarriesTheStatusSuffix) {
  std::strcpy(filters::statusSuffix, " [hello]");
  render::rendererState().setUp = true;
  const char* ten = "Fps: 60.01";
  host::OnCallLists(10, gl::kUnsignedByte, ten);
  const char* line = "Fps: 60.0 (17ms)";
  host::OnCallLists(16, gl::kUnsignedByte, line);
  camera::enterSwap();
  host::OnCallLists(16, gl::kUnsignedByte, line);
  camera::leaveSwap();
  render::rendererState().setUp = false;
  host::OnCallLists(16, gl::kUnsignedByte, line);
  const auto& texts = testgl::state().callLists;
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "Fps: 60.01");
  EXPECT_EQ(texts[1], "Fps: 60.0 (17ms) [hello]");
  EXPECT_EQ(texts[2], line);
  EXPECT_EQ(texts[3], line);
  // A line that cannot take the suffix within the buffer goes on unextended.
  render::rendererState().setUp = true;
  std::string longLine = "Fps: " + std::string(1015, 'x');
  host::OnCallLists(int(longLine.size()), gl::kUnsignedByte, longLine.c_str());
  EXPECT_EQ(testgl::state().callLists.back(), longLine);
}

}  // namespace

// The eye rules of the stereo output, without a GL context.
#include <gtest/gtest.h>

#include <vector>

#include "camera/camera_frame.h"
#include "render/render_stereo.h"
#include "render/render_stereo_format.h"
#include "render/render_stereo_gl.h"
#include "platform/platform_gl.h"
#include "settings/settings_records.h"

namespace {

class StereoRules : public ::testing::Test {
 protected:
  void SetUp() override {
    settings::globalBlock() = settings::defaultGlobalBlock();
    render::resetStereoOutput();
  }
};

// Which eye a frame is for: parity, inverted on a quad-buffered window (the shutter output runs
// there whatever the mode setting), again for the swapped sequence, again for swapped eyes; and the
// sign of the shift that follows from it.
TEST_F(StereoRules, CurrentEyeFollowsParitySequenceAndSwap) {
  struct Case {
    int mode, stereoWindow, sequence, swap, frame;
    bool eye;
  } cases[] = {
      {1, 0, 0, 0, 1, true},  {1, 0, 0, 0, 2, false}, {1, 0, 0, 1, 1, false}, {1, 0, 1, 0, 1, true},
      {3, 0, 0, 0, 4, false}, {4, 1, 0, 0, 1, false}, {4, 1, 1, 0, 1, true},  {4, 1, 0, 1, 1, true},
      {4, 1, 1, 1, 1, false}, {4, 1, 1, 1, 2, true},  {3, 1, 0, 0, 1, false}, {0, 1, 0, 1, 1, true},
  };
  camera::frameCamera().stereo3DActive = 1;
  for (const Case& c : cases) {
    settings::GlobalBlock& g = settings::globalBlock();
    g.stereoMode = c.mode;
    g.shutterSequence = c.sequence;
    g.swapEyes = c.swap;
    render::recordPixelFormat(nullptr, c.stereoWindow != 0);
    camera::frameCamera().frameNumber = c.frame;
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " stereo window " << c.stereoWindow << " sequence "
                                    << c.sequence << " swap " << c.swap << " frame " << c.frame);
    EXPECT_EQ(render::currentEye(), c.eye);
    EXPECT_EQ(render::eyeShiftSign(), c.eye ? 1 : -1);
  }
}

TEST_F(StereoRules, NoEyeShiftWithout3D) {
  settings::GlobalBlock& g = settings::globalBlock();
  camera::frameCamera().frameNumber = 1;
  camera::frameCamera().stereo3DActive = 1;
  g.stereoMode = 0;
  EXPECT_EQ(render::eyeShiftSign(), 0);
  g.stereoMode = 4;  // shutter mode on a window without a stereo format, though the device offers one
  render::stereoFormatAvailable = 1;
  EXPECT_EQ(render::eyeShiftSign(), 0);
  g.stereoMode = 3;
  EXPECT_NE(render::eyeShiftSign(), 0);
  render::switchStereoOff();
  EXPECT_EQ(render::eyeShiftSign(), 0);
}

#ifndef _WIN32  // the fake draw buffer replaces an entry of the native stereo GL table
// On a quad-buffered window each frame goes to the back buffer of the eye it was drawn for: the
// left buffer gets the frames shifted to the left (-1), the right one those shifted to the right,
// for the shutter setting and for any other 3D mode chosen in the menu since the start. "Swap
// Eyes" exchanges what the two eyes see.
std::vector<uint32_t> g_drawBuffers;
void ZAX_APIENTRY recordDrawBuffer(gl::GLenum buffer) { g_drawBuffers.push_back(buffer); }
int ZAX_APIENTRY noSwap(void*) { return 1; }

TEST_F(StereoRules, ShutterFramesGoToTheBufferOfTheirEye) {
  render::StereoGl& sgl = render::nativeStereoGl();
  const render::StereoGl saved = sgl;
  sgl.drawBuffer = recordDrawBuffer;
  const auto savedSwap = platform::real().SwapBuffers;
  platform::real().SwapBuffers = noSwap;
  constexpr uint32_t kLeft = 0x0402, kRight = 0x0403;
  for (int mode : {4, 3})
    for (int swap : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " swap " << swap);
      settings::GlobalBlock& g = settings::globalBlock();
      g.stereoMode = mode;
      g.swapEyes = swap;
      render::recordPixelFormat(nullptr, true);
      camera::frameCamera().stereo3DActive = 1;
      camera::frameCamera().frameNumber = 0;
      g_drawBuffers.clear();
      int seen[2] = {0, 0};
      for (int f = 0; f < 6; ++f) {
        const int sign = render::eyeShiftSign();
        if (!g_drawBuffers.empty()) {
          const uint32_t want = (sign < 0) != (swap == 1) ? kLeft : kRight;
          EXPECT_EQ(g_drawBuffers.back(), want) << "frame " << f << " shifted " << sign;
          ++seen[sign > 0];
        }
        ++camera::frameCamera().frameNumber;
        render::PresentFrame(nullptr);
      }
      EXPECT_GT(seen[0], 0);
      EXPECT_GT(seen[1], 0);
    }
  sgl = saved;
  platform::real().SwapBuffers = savedSwap;
}
#endif

}  // namespace

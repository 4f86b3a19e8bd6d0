#include "hud/hud_frame.h"

#include "camera/camera_frame.h"
#include "hud/hud_gl.h"
#include "platform/platform_gl.h"
#include "settings/settings_records.h"

namespace hud {

namespace {
HostScreen gScreen;
}

void setHostScreen(uint32_t width, uint32_t height, uint32_t rotateDegrees) {
  // A zero size would divide by zero everywhere the HUD space is derived; keep the last good one.
  if (width != 0 && height != 0) {
    gScreen.width = width;
    gScreen.height = height;
  }
  gScreen.rotate = rotateDegrees & 3;
}

const HostScreen& hostScreen() { return gScreen; }

double hudHeight() {
  return 1080.0 * static_cast<double>(gScreen.logicalHeight()) /
         static_cast<double>(gScreen.logicalWidth());
}

void stereoOffset(int32_t frameNumber, bool stereoOn, double& dx, double& dy) {
  dx = dy = 0.0;
  const settings::GlobalBlock& gb = settings::globalBlock();
  const bool splitOrInterlaced = gb.stereoMode == 1 || gb.stereoMode == 2;
  if (!stereoOn || !splitOrInterlaced || (frameNumber & 1) == 0) return;
  double u = 0, v = 0;
  const double sign = gb.direction == 0 ? 1.0 : -1.0;
  if (gb.split == 0) {
    u = sign;
  } else {
    v = sign;
  }
  double tu = u, tv = v;
  switch (gScreen.rotate) {
    case 1: tu = v; tv = -u; break;
    case 2: tu = -u; tv = -v; break;
    case 3: tu = -v; tv = u; break;
    default: break;
  }
  const double pixel = 1080.0 / static_cast<double>(gScreen.logicalWidth());
  dx = tu * pixel + 0.0;
  dy = tv * pixel + 0.0;
}

namespace {
bool gFrameOpen = false;
}  // namespace

bool hudFrameOpen() { return gFrameOpen; }

void hudBeginFrame() {
  platform::RealPointers& g = platform::real();
  gFrameOpen = true;
  g.glPushAttrib(glc::kAllAttribBits);
  g.glMatrixMode(glc::kProjection);
  g.glPushMatrix();
  g.glMatrixMode(glc::kModelview);
  g.glPushMatrix();

  g.glDisable(glc::kLighting);
  g.glDepthFunc(glc::kAlways);
  g.glEnable(glc::kBlend);
  g.glBlendFunc(glc::kSrcAlpha, glc::kOneMinusSrcAlpha);
  g.glDisable(glc::kAlphaTest);
  g.glDisable(glc::kCullFace);
  g.glDisable(glc::kTexture2D);

  g.glMatrixMode(glc::kProjection);
  g.glLoadIdentity();
  g.glMatrixMode(glc::kModelview);
  // The host's screen rotation turns the whole overlay in device space.
  float r[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  switch (gScreen.rotate) {
    case 1: r[0] = 0; r[1] = -1; r[4] = 1; r[5] = 0; break;   // (x, y) -> (y, -x)
    case 2: r[0] = -1; r[5] = -1; break;                      // (x, y) -> (-x, -y)
    case 3: r[0] = 0; r[1] = 1; r[4] = -1; r[5] = 0; break;   // (x, y) -> (-y, x)
    default: break;
  }
  g.glLoadMatrixf(r);
  const double H = hudHeight();
  g.glOrtho(0.0, 1080.0, 0.0, H, -1.0, 1.0);

  // The second picture of split-screen and interlaced stereo is one pixel off; so is the overlay.
  const int32_t frame = camera::frameNumber();
  const bool stereoOn = camera::frameCamera().stereo3DActive != 0;
  double dx, dy;
  stereoOffset(frame, stereoOn, dx, dy);
  g.glTranslatef(static_cast<float>(dx), static_cast<float>(dy), 0.0f);

  // "Flip ZAX menu": a quarter turn for monitors mounted on their side.
  const int32_t flip = settings::globalBlock().flipMenu;
  if (flip == 1) {
    const float f[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1080, 0, 0, 1};  // (1080 - y, x)
    g.glMultMatrixf(f);
  } else if (flip == 2) {
    const float f[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, static_cast<float>(H), 0, 1};  // (y, H - x)
    g.glMultMatrixf(f);
  }
}

void hudEndFrame() {
  platform::RealPointers& g = platform::real();
  gFrameOpen = false;
  g.glEnable(glc::kLighting);
  g.glMatrixMode(glc::kModelview);
  g.glPopMatrix();
  g.glMatrixMode(glc::kProjection);
  g.glPopMatrix();
  g.glPopAttrib();  // also gives back the host's matrix mode
}

}  // namespace hud

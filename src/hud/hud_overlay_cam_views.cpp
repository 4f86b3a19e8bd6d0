// The camera pictures of the Wiimote pages: each camera's image, frame and IR dots side by side
// with its battery and the pair's quality figures, and the single large image of a plug-in page.
#include <cstring>

#include "hud/hud_gl.h"
#include "hud/hud_markup.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_overlay.h"
#include "platform/platform_gl.h"
#include "settings/settings_records.h"
#include "tracking/tracking_cam_figures.h"
#include "tracking/tracking_cam_images.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_manager.h"

namespace hud {
namespace {

constexpr double kViewScale = 0.3;
constexpr double kLargeScale = 0.65;

// Camera c's view: a frame point (u, v) and a camera pixel (x, y, y downwards) in HUD units.
double viewOffset(int c) { return c * 1036.0 - 900.0; }
float frameX(int c, double u) { return static_cast<float>((u + viewOffset(c)) * kViewScale + 850.0); }
float frameY(double v) { return static_cast<float>((v + 200.0) * kViewScale + 450.0); }
float pixelX(int c, double x) { return static_cast<float>((x + viewOffset(c) - 508.0) * kViewScale + 850.0); }
float pixelY(double y) { return static_cast<float>((580.0 - y) * kViewScale + 450.0); }

// Images are drawn opaque over the menu: the depth test passes, alpha test and blending are off.
void beginImages() {
  platform::RealPointers& g = platform::real();
  g.glDepthFunc(glc::kAlways);
  g.glDisable(glc::kAlphaTest);
  g.glDisable(glc::kBlend);
  g.glEnable(glc::kTexture2D);
  g.glColor4ub(255, 255, 255, 120);
}

void endImages() {
  platform::RealPointers& g = platform::real();
  g.glBindTexture(glc::kTexture2D, 0);
  g.glDisable(glc::kTexture2D);
  g.glEnable(glc::kBlend);
  g.glBlendFunc(glc::kSrcAlpha, glc::kOneMinusSrcAlpha);
}

// A textured quad from (x0, y0) at texture (0, 0) to (x1, y1) at texture (1, 1); nothing before
// the images have their textures.
void imageQuad(uint32_t texture, float x0, float y0, float x1, float y1) {
  if (texture == 0) return;
  platform::RealPointers& g = platform::real();
  g.glBindTexture(glc::kTexture2D, texture);
  g.glBegin(glc::kQuads);
  g.glTexCoord2f(0, 0);
  g.glVertex2f(x0, y0);
  g.glTexCoord2f(1, 0);
  g.glVertex2f(x1, y0);
  g.glTexCoord2f(1, 1);
  g.glVertex2f(x1, y1);
  g.glTexCoord2f(0, 1);
  g.glVertex2f(x0, y1);
  g.glEnd();
}

void lineLoop(const float (&xy)[4][2]) {
  platform::RealPointers& g = platform::real();
  g.glBegin(glc::kLineLoop);
  for (const auto& p : xy) g.glVertex2f(p[0], p[1]);
  g.glEnd();
}

void cameraImage(int c) {
  const float left = pixelX(c, 0), top = pixelY(0);
  // Texture u = 0 at the right edge: the image is mirrored left to right.
  imageQuad(tracking::camImageTexture(c), left + static_cast<float>(1016 * kViewScale), top, left,
            top - static_cast<float>(760 * kViewScale));
}

void cameraFrameAndDots(int c, const double* points) {
  platform::RealPointers& g = platform::real();
  g.glColor4ub(0, 155, 155, 155);
  const float frame[4][2] = {{frameX(c, -509), frameY(-381)},
                             {frameX(c, 509), frameY(-381)},
                             {frameX(c, 509), frameY(381)},
                             {frameX(c, -509), frameY(381)}};
  lineLoop(frame);
  g.glColor4ub(155, 155, 50, 128);
  for (int i = 0; i < 4; ++i) {
    const double x = points[2 * i], y = points[2 * i + 1];
    if (x == -1 && y == -1) continue;  // absent
    g.glBegin(glc::kPolygon);
    g.glVertex2f(pixelX(c, x), pixelY(y - 25));
    g.glVertex2f(pixelX(c, x + 25), pixelY(y));
    g.glVertex2f(pixelX(c, x), pixelY(y + 25));
    g.glVertex2f(pixelX(c, x - 25), pixelY(y));
    g.glEnd();
  }
}

uint32_t identityNumber(const uint8_t (&id)[8]) {
  return static_cast<uint32_t>(id[0]) | static_cast<uint32_t>(id[1]) << 8 | static_cast<uint32_t>(id[2]) << 16 |
         static_cast<uint32_t>(id[3]) << 24;
}

}  // namespace

void DrawCamViews() {
  platform::RealPointers& g = platform::real();
  const bool wiimoteMode = settings::liveProfile().cameraMode == tracking::kModeWiiMoteCam;
  const tracking::IrInput ir = tracking::irInput();
  const tracking::CamFigures figures = tracking::camFigures();
  // The Wiimote Cam mode's own page shows the dots without the images.
  const bool images = !(currentList && currentList == rootLists[tracking::kModeWiiMoteCam]);
  if (images) {
    beginImages();
    for (int c = 0; c < 2; ++c) cameraImage(c);
    endImages();
  }
  for (int c = 0; c < 2; ++c) {
    cameraFrameAndDots(c, c == 0 ? ir.points1 : ir.points2);
    if (wiimoteMode) {
      g.glColor4ub(224, 224, 224, 160);
      hudPrint(c * 310 + 440, 370, 1.8f, true, "Battery %d%%", static_cast<int>(figures.batteryPercent[c]));
    }
  }
  g.glColor4ub(160, 160, 160, 160);
  if (wiimoteMode) {
    hudPrint(440, 350, 1.8f, true, "Picture Quality: %d%%", static_cast<int>(tracking::pictureQuality(figures) * 100));
  }
  hudPrint(750, 350, 1.8f, true, "Calibration Quality: %.3f", tracking::stereoCalibration().quality);
  if (wiimoteMode) {
    hudPrint(440, 340, 1.0f, true, "CamID: %x", identityNumber(figures.identity[0]));
    hudPrint(750, 340, 1.0f, true, "CamID: %x", identityNumber(figures.identity[1]));
  }
}

void drawLargeCamImage() {
  platform::RealPointers& g = platform::real();
  beginImages();
  imageQuad(tracking::camImageTexture(2), 941, 619, 525, 307);
  endImages();
  g.glColor4ub(0, 155, 155, 155);
  auto x = [](double u) { return static_cast<float>((u - 180) * kLargeScale + 850); };
  auto y = [](double v) { return static_cast<float>((v + 20) * kLargeScale + 450); };
  const float frame[4][2] = {{x(-321), y(-241)}, {x(321), y(-241)}, {x(321), y(241)}, {x(-321), y(241)}};
  lineLoop(frame);
  g.glColor4ub(160, 160, 160, 160);
}

}  // namespace hud

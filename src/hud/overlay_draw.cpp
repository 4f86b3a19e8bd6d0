// The overlay of one frame, the information lines and the markers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "hud/hud_frame.h"
#include "hud/hud_gl.h"
#include "hud/hud_markup.h"
#include "hud/overlay.h"
#include "hud/overlay_clock.h"
#include "platform/platform_clock.h"
#include "settings/settings_records.h"

namespace hud {

const char* const kCreditLine = "#cff3#ZAX - head tracking and rendering for Future Pinball#r0#";
const char* const kVersionLine = "ZAX v1.2-115 (2016/01/08 22:40:03)#r0#";

namespace {

// A null clock means the platform clock is used; see overlayNowMs and overlayTimerMs.
double (*gNowMs)() = nullptr;
uint32_t (*gTimerMs)() = nullptr;
const double* gMarked = nullptr;

}  // namespace

double overlayNowMs() { return gNowMs ? gNowMs() : platform::perfCounterMs(); }
uint32_t overlayTimerMs() { return gTimerMs ? gTimerMs() : platform::timerMs(); }
void setOverlayClocks(double (*nowMs)(), uint32_t (*timerMs)()) {
  gNowMs = nowMs;
  gTimerMs = timerMs;
}

OverlayHooks& overlayHooks() {
  static OverlayHooks hooks;
  return hooks;
}

// Only the pointer is kept, not the values, so the caller's array must outlive its use by the
// overlay.
void setMarkedPosition(const double* position) { gMarked = position; }
const double* markedPosition() { return gMarked; }

// With no hook set, the fields keep TableGeometry's defaults. The hook's return value is ignored.
TableGeometry tableGeometry() {
  TableGeometry t;
  if (overlayHooks().tableGeometry) overlayHooks().tableGeometry(t);
  return t;
}

// L is the length along the glass, the hypotenuse of length and the B-A rise. The scale fits the
// table into the logical screen, then converts to the 1080-wide HUD. Example: length 40, B-A 30
// gives L 50; width 20 on a 1920x1080 screen gives min(1080/50, 1920/20) = 21.6, and
// 21.6*1080/1920 = 12.15. A non-positive L or width returns 0, which puts every marker on the
// centre point.
double overlayScale() {
  const TableGeometry t = tableGeometry();
  const double L = std::sqrt(t.length * t.length + (t.glassB - t.glassA) * (t.glassB - t.glassA));
  const HostScreen& hs = hostScreen();
  const double w = hs.logicalWidth(), h = hs.logicalHeight();
  if (L <= 0 || t.width <= 0) return 0.0;
  return std::min(h / L, w / t.width) * 1080.0 / w;
}

namespace {

// Draws a diamond in the current colour whose corners lie r units left, above, right and below (x,
// y).
void fillDiamond(double x, double y, double r) {
  HudGl& g = hudGl();
  g.Begin(glc::kPolygon);
  g.Vertex2f(static_cast<float>(x - r), static_cast<float>(y));
  g.Vertex2f(static_cast<float>(x), static_cast<float>(y + r));
  g.Vertex2f(static_cast<float>(x + r), static_cast<float>(y));
  g.Vertex2f(static_cast<float>(x), static_cast<float>(y - r));
  g.End();
}

}  // namespace

void drawHeadMarker(double x, double y) {
  hudGl().Color4ub(255, 0, 0, 255);
  fillDiamond(x, y, 15);
}

// Draws only when both showDots and dots exist and showDots() returns true. At most 1001 dots are
// drawn. clearDots runs after every pass that gets past that first check, even when the hook
// returned no dots.
void DrawDots() {
  const OverlayHooks& h = overlayHooks();
  if (!h.showDots || !h.showDots() || !h.dots) return;
  const OverlayDot* dots = nullptr;
  int n = h.dots(&dots);
  if (dots && n > 0) {
    const HostScreen& hs = hostScreen();
    const double f = overlayScale();
    // This is half the HUD height in HUD units. For a 1920x1080 screen: 1080/1920*1080*0.5 =
    // 303.75.
    const double centreY = 1080.0 / hs.logicalWidth() * hs.logicalHeight() * 0.5;
    n = std::min(n, 1001);
    for (int i = 0; i < n; ++i) {
      const OverlayDot& d = dots[i];
      hudGl().Color4ub(d.rgba[0], d.rgba[1], d.rgba[2], d.rgba[3]);
      fillDiamond(d.x * f + 540.0, centreY - d.z * f, 15);  // top view: y is not shown
    }
  }
  if (h.clearDots) h.clearDots();
}

// Starts at 40 and adds 22 for each newline, or 18 when the line after it begins with "#-".
// Example: "a\n#-b\nc" gives 40+18+22 = 80. When p[1] is the terminator the && stops before p[2]
// is read.
int helpTop(const char* help) {
  int top = 40;
  if (!help) return top;
  for (const char* p = std::strchr(help, '\n'); p; p = std::strchr(p + 1, '\n')) {
    top += (p[1] == '#' && p[2] == '-') ? 18 : 22;
  }
  return top;
}

void drawInfoAndHelp(const char* help) {
  char name[261] = {};
  const PhysicsSource src = overlayHooks().physicsSource
                                ? overlayHooks().physicsSource(name, sizeof name)
                                : PhysicsSource::None;
  // Ensures termination even if the hook filled all 261 bytes.
  name[sizeof name - 1] = '\0';
  // With no physics line, the credit and version lines drop one 20-unit row into the freed bottom
  // row.
  if (src == PhysicsSource::None) {
    hudPrintText(1050, 43, 1.5f, false, kCreditLine);
    hudPrintText(1050, 23, 1.5f, false, kVersionLine);
  } else {
    hudPrintText(1050, 63, 1.5f, false, kCreditLine);
    hudPrintText(1050, 43, 1.5f, false, kVersionLine);
    if (src == PhysicsSource::Script) {
      hudPrintText(1050, 23, 1.5f, false, "#cbbb#Physics xml: from VBS script#r0#");
    } else {
      hudPrint(1050, 23, 1.5f, false, "#cbbb#Physics xml: %s#r0#", name);
    }
  }
  if (help) {
    hudGl().Color4ub(192, 192, 192, 255);
    hudDrawTextBlock(helpTop(help), help);
  }
}

namespace {

// Kind 0 draws the cabinet preview only when tvSize is above 1.0, and kind 3 draws nothing. The
// calibration and three-point sequences run only for kinds 2 and 4. When neither list is current,
// the point counter is reset.
void drawPagePicture(const OverlayHooks& h) {
  const int kind = h.overlayKind ? h.overlayKind() : 0;
  const uint32_t timer = overlayTimerMs();
  switch (kind) {
    case 0:
      if (settings::globalBlock().tvSize > 1.0) drawCabinetPreview(timer);
      break;
    case 2:
      if (h.drawCamViews) h.drawCamViews();
      break;
    case 3:
      break;
    case 4:
      if (h.drawLargeCamImage) h.drawLargeCamImage();
      break;
    default:  // 1, 5 and above
      drawCabinetPreview(timer);
      break;
  }
  const bool calibration = h.onCalibrationList && h.onCalibrationList();
  const bool threePoints = h.onThreePointList && h.onThreePointList();
  if (kind == 2 || kind == 4) {
    if (calibration && h.calibrationSequence) h.calibrationSequence();
    if (threePoints && h.threePointSequence) h.threePointSequence();
  }
  if (!calibration && !threePoints && h.resetPointCounter) h.resetPointCounter();
}

}  // namespace

void drawOverlay() {
  HudGl& g = hudGl();
  const OverlayHooks& h = overlayHooks();
  // 1-2. Messages and the plug-ins' own overlays are drawn whether or not the menu is shown.
  drawMessages(overlayNowMs());
  if (h.pluginOSD) h.pluginOSD();
  // 3.
  if (!h.menuVisible || !h.menuVisible()) {
    // With the menu hidden, the point counter is reset on every frame.
    if (h.resetPointCounter) h.resetPointCounter();
    return;
  }
  // 4.
  g.Clear(glc::kDepthBufferBit);
  g.Disable(glc::kStencilTest);
  g.Disable(glc::kDepthTest);
  g.Disable(glc::kAlphaTest);
  // 5. The checkerboard replaces the whole menu.
  if (checkerboard().mode > 0) {
    drawCheckerboard();
    return;
  }
  // 6. Menu background.
  g.Color4ub(0, 0, 80, 120);
  hudFillQuad(0, 15, 1080, 15, 1080, 640, 0, 640);
  // 7.
  if (h.menuDraw) h.menuDraw();
  // 8.
  drawPagePicture(h);
  // 9.
  g.Color4ub(160, 160, 160, 255);
  drawDebugBlock(640, frameDebugText());
  // The frame debug text is emptied after each draw; the log text is kept.
  clearFrameDebugText();
  drawDebugBlock(480, debugLogText());
  // 10-11.
  if (h.pluginHudDisplay) h.pluginHudDisplay();
  if (h.stereoNotice) h.stereoNotice();
  // 12. Head marker: a top view of the eye over the table.
  double eye[3];
  if (h.eyePosition && h.eyePosition(eye)) {
    const double k = overlayScale();
    // Uses the same top-view mapping as DrawDots: x goes right from 540, z goes up from half of
    // hudHeight, and both are scaled by overlayScale.
    drawHeadMarker(540.0 + k * eye[0], hudHeight() / 2 - k * eye[2]);
  }
  // 13.
  DrawDots();
  // 14.
  g.Enable(glc::kDepthTest);
  g.Clear(glc::kDepthBufferBit);
}

}  // namespace hud

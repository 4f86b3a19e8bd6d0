// The overlay of one frame, the information lines and the markers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "camera/camera_three_point.h"
#include "hud/hud_frame.h"
#include "hud/hud_gl.h"
#include "platform/platform_gl.h"
#include "hud/hud_markup.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_overlay.h"
#include "hud/hud_overlay_calibration.h"
#include "hud/hud_overlay_clock.h"
#include "platform/platform_clock.h"
#include "platform/platform_screen_messages.h"
#include "settings/settings_records.h"
#include "table/table_data.h"
#include "tracking/tracking_filter_tester.h"
#include "zax_version.h"

namespace hud {

// The release's version stands in the credit line; the version line beside it keeps the interface
// level that table scripts see.
const char* const kCreditLine = "#cff3#ZAX " ZAX_RELEASE_VERSION " - head tracking and rendering for Future Pinball#r0#";
const char* const kVersionLine = "ZAX v1.2-115 (2016/01/08 22:40:03)#r0#";

namespace {

uint32_t (*gTimerMs)() = nullptr;
const double* gMarked = nullptr;

}  // namespace

double overlayNowMs() { return platform::messageNowMs(); }
uint32_t overlayTimerMs() { return gTimerMs ? gTimerMs() : platform::timerMs(); }
void setOverlayClocks(double (*nowMs)(), uint32_t (*timerMs)()) {
  platform::setMessageClock(nowMs);
  gTimerMs = timerMs;
}

OverlayEntries& overlayEntries() {
  static OverlayEntries entries;
  return entries;
}

void setMarkedPosition(const double* position) { gMarked = position; }
const double* markedPosition() { return gMarked; }

TableGeometry tableGeometry() {
  const camera::TableDimensions& d = camera::tableDimensions();
  TableGeometry t;
  t.width = d.W0;
  t.length = d.L0;
  t.glassB = d.B;
  t.glassA = d.A;
  return t;
}

double overlayScale() {
  const TableGeometry t = tableGeometry();
  const double L = std::sqrt(t.length * t.length + (t.glassB - t.glassA) * (t.glassB - t.glassA));
  const HostScreen& hs = hostScreen();
  const double w = hs.logicalWidth(), h = hs.logicalHeight();
  if (L <= 0 || t.width <= 0) return 0.0;
  return std::min(h / L, w / t.width) * 1080.0 / w;
}

namespace {

void fillDiamond(double x, double y, double r) {
  platform::RealPointers& g = platform::real();
  g.glBegin(glc::kPolygon);
  g.glVertex2f(static_cast<float>(x - r), static_cast<float>(y));
  g.glVertex2f(static_cast<float>(x), static_cast<float>(y + r));
  g.glVertex2f(static_cast<float>(x + r), static_cast<float>(y));
  g.glVertex2f(static_cast<float>(x), static_cast<float>(y - r));
  g.glEnd();
}

}  // namespace

void drawHeadMarker(double x, double y) {
  platform::real().glColor4ub(255, 0, 0, 255);
  fillDiamond(x, y, 15);
}

void DrawDots() {
  tracking::DotQueue& queue = tracking::dotQueue();
  if (tracking::testerSettings().showDots) {
    const HostScreen& hs = hostScreen();
    const double f = overlayScale();
    const double centreY = 1080.0 / hs.logicalWidth() * hs.logicalHeight() * 0.5;
    const int n = std::min(queue.size(), tracking::DotQueue::kCapacity);
    for (int i = 0; i < n; ++i) {
      const tracking::Dot& d = queue.at(i);
      platform::real().glColor4ub(d.colour.r, d.colour.g, d.colour.b, d.colour.a);
      fillDiamond(d.x * f + 540.0, centreY - d.z * f, 15);  // top view: y is not shown
    }
  }
  queue.clear();  // drawn or not, the next frame starts an empty queue
}

int helpTop(const char* help) {
  int top = 40;
  if (!help) return top;
  for (const char* p = std::strchr(help, '\n'); p; p = std::strchr(p + 1, '\n')) {
    top += (p[1] == '#' && p[2] == '-') ? 18 : 22;
  }
  return top;
}

void drawInfoAndHelp(const char* help) {
  char physics[1024];
  if (!table::formatPhysicsInfoLine(physics, sizeof physics)) {
    hudPrintText(1050, 43, 1.5f, false, kCreditLine);
    hudPrintText(1050, 23, 1.5f, false, kVersionLine);
  } else {
    hudPrintText(1050, 63, 1.5f, false, kCreditLine);
    hudPrintText(1050, 43, 1.5f, false, kVersionLine);
    hudPrintText(1050, 23, 1.5f, false, physics);
  }
  if (help) {
    platform::real().glColor4ub(192, 192, 192, 255);
    hudDrawTextBlock(helpTop(help), help);
  }
}

namespace {

void drawPagePicture(const OverlayEntries& h) {
  const int kind = menuOverlayKind();
  const uint32_t timer = overlayTimerMs();
  switch (kind) {
    case 0:
      if (settings::globalBlock().tvSize > 1.0) drawCabinetPreview(timer);
      break;
    case 2:
      DrawCamViews();
      break;
    case 3:
      break;
    case 4:
      drawLargeCamImage();
      break;
    default:  // 1, 5 and above
      drawCabinetPreview(timer);
      break;
  }
  const MenuHomeLists& home = menuHomeLists();
  const bool calibration = currentList && currentList == home.wiimoteCalibration;
  const bool threePoints = currentList && currentList == home.threePoints;
  if (kind == 2 || kind == 4) {
    if (calibration) CalibrationSequence();
    if (threePoints) drawThreePointPrompts(overlayTimerMs());
  }
  if (!calibration && !threePoints) camera::resetPointCounter();
}

}  // namespace

void drawOverlay() {
  platform::RealPointers& g = platform::real();
  const OverlayEntries& h = overlayEntries();
  // Messages and the plug-ins' own overlays are drawn whether or not the menu is shown.
  drawMessages(overlayNowMs());
  if (h.pluginOSD) h.pluginOSD();
  // Hidden menu: nothing more, and the three-point page starts again when it is next shown.
  if (!menuVisible) {
    camera::resetPointCounter();
    return;
  }
  // The menu is drawn over everything.
  g.glClear(glc::kDepthBufferBit);
  g.glDisable(glc::kStencilTest);
  g.glDisable(glc::kDepthTest);
  g.glDisable(glc::kAlphaTest);
  // The checkerboard replaces the whole menu.
  if (checkerboard().mode > 0) {
    drawCheckerboard();
    return;
  }
  // Menu background.
  g.glColor4ub(0, 0, 80, 120);
  hudFillQuad(0, 15, 1080, 15, 1080, 640, 0, 640);
  // The rows with the information lines and help, the page's picture, the debug texts.
  menuDraw();
  drawPagePicture(h);
  g.glColor4ub(160, 160, 160, 255);
  drawDebugBlock(640, platform::frameDebugText());
  platform::clearFrameDebugText();
  drawDebugBlock(480, platform::debugLogText());
  // What plug-ins and the stereo output add to the menu.
  if (h.pluginHudDisplay) h.pluginHudDisplay();
  drawStereoNotice();
  // Head marker: a top view of the eye over the table.
  double eye[3];
  camera::RequestHeadPosition(eye);
  {
    const double k = overlayScale();
    drawHeadMarker(540.0 + k * eye[0], hudHeight() / 2 - k * eye[2]);
  }
  // The filter tester's dots, then the host gets its depth test back.
  DrawDots();
  g.glEnable(glc::kDepthTest);
  g.glClear(glc::kDepthBufferBit);
}

}  // namespace hud

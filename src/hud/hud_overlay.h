#pragma once
// What the overlay draws each frame over the host's picture: timed messages, plug-in overlays and,
// while the menu is shown, the menu with its information lines and help, the page's picture (the
// cabinet preview or the camera views), the debug texts, the head marker and the filter dots; or,
// instead of the menu, the calibration checkerboard. Rendering thread only.
#include <cstddef>
#include <cstdint>

namespace hud {

// --- Messages and debug texts (queued in platform_screen_messages) ---
// Draws the live messages and removes the expired ones; nowMs on the message clock.
void drawMessages(double nowMs);
// Draws text line by line from y = top - 13 downwards (80 characters a row, at most 220 rows).
void drawDebugBlock(int top, const char* text);

// --- Checkerboard ---
// The reference points of the last checkerboard drawn, followed by the mode. The metre points are
// what ZAX_get_checerboard_points hands out.
struct CheckerboardRecord {
  double hud[4][2];
  double metres[4][2];
  int32_t mode;
};
CheckerboardRecord& checkerboard();
// 0 none; 1 board far; 2 board near; 3-5 red/green/blue discs near; 6-8 the same far; other
// positive values draw like 1.
int showCheckerboard(int mode);
// The 5 x 5 vertex grid of a mode (HUD units, integers).
void checkerboardGrid(int mode, int grid[5][5][2]);
void drawCheckerboard();

// --- The shutter-glasses notice of the menu (the stereo output's state) ---
void drawStereoNotice();

// --- Markers ---
void drawHeadMarker(double x, double y);
void DrawDots();
// The three-point page's prompts and the mark of the next point (nowMs on the multimedia clock).
void drawThreePointPrompts(uint32_t nowMs);

// --- Camera pictures of the Wiimote pages and of plug-in camera pages ---
// The two camera views (images, frames, IR dots) with battery, picture and calibration quality.
void DrawCamViews();
// The single large image (camera image 2) of a plug-in page.
void drawLargeCamImage();

// --- Information lines and help of the selected menu row ---
void drawInfoAndHelp(const char* help);
// Top of a help text block: 40, raised by 18 for each line starting "#-" and 22 for any other.
int helpTop(const char* help);

// The credit and version lines.
extern const char* const kCreditLine;
extern const char* const kVersionLine;

// --- The menu's marked position (a host-space position shown in the cabinet preview) ---
void setMarkedPosition(const double* position);
const double* markedPosition();

// --- Table facts the overlay needs ---
struct TableGeometry {
  double width = 1;      // W0
  double length = 1000;  // L0
  double glassB = 0;     // B
  double glassA = 0;     // A
};

// Entry points of the plug-ins, above the overlay, that it calls. Each stays null, and its step is
// skipped, until the module's assembly fills it.
struct OverlayEntries {
  void (*pluginOSD)() = nullptr;         // CallPluginOSD
  void (*pluginHudDisplay)() = nullptr;  // CallPluginHudDisplay
};
OverlayEntries& overlayEntries();

// HUD units per table unit: min(logicalHeight / L, logicalWidth / W0) x 1080 / logicalWidth.
double overlayScale();
TableGeometry tableGeometry();

// --- Cabinet preview ---
// Draws the preview for this frame (timerMs on the multimedia clock). Returns false when nothing
// could be drawn (for a cabinet whose glass and heights do not fit the display).
bool drawCabinetPreview(uint32_t timerMs);

}  // namespace hud

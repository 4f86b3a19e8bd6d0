#pragma once
// The overlay frame: what the end of every main-window frame calls, in this order, inside the
// buffer-swap interception with the host's context current:
//
//   hud::hudBeginFrame();   // save the host's state, set up the HUD space
//   pollKeys                // key polling and dispatch (the key bindings' entry)
//   hud::drawOverlay();     // messages, plug-in overlays, menu, pictures
//   ... renderer per-frame step ...
//   hud::hudEndFrame();     // give the host's state back (the frame counter is the pipeline's)
//
// The host calls them in that order from host::EndOfFrame (src/host/host_frame.cpp).
// The HUD space is 1080 units wide, y upwards from the bottom edge, HUD height H tall (see
// hudHeight). Everything here runs on the host's rendering thread.
#include <cstdint>

namespace hud {

void hudBeginFrame();
void hudEndFrame();
void drawOverlay();
// True between hudBeginFrame and hudEndFrame: drawing in HUD space is possible only then.
bool hudFrameOpen();

// --- Facts the frame reads from the host attachment and the camera pipeline ---

// The host's configured screen ("Width", "Height" in pixels, "RotateDegrees" in quarter turns),
// refreshed whenever the host's settings are imported. Zero sizes keep the previous values.
void setHostScreen(uint32_t width, uint32_t height, uint32_t rotateDegrees);

struct HostScreen {
  uint32_t width = 1024;
  uint32_t height = 768;
  uint32_t rotate = 0;  // 0..3
  // Rotation applied: the screen as the overlay sees it.
  uint32_t logicalWidth() const { return (rotate & 1) ? height : width; }
  uint32_t logicalHeight() const { return (rotate & 1) ? width : height; }
};
const HostScreen& hostScreen();

// HUD height H = 1080 x logicalHeight / logicalWidth.
double hudHeight();

// The one-pixel stereo offset of the overlay in HUD units for this frame (zero unless stereo output
// is on in split-screen or interlaced mode and the frame number is odd). Exposed for tests.
void stereoOffset(int32_t frameNumber, bool stereoOn, double& dx, double& dy);

}  // namespace hud

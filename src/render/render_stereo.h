#pragma once
// Post-processing and stereo 3D output. The host renders one eye per frame; the camera asks which
// eye the current frame is for, and at the end of every main-window frame PresentFrame decides what
// is shown: the plain frame, the frame through the colour post-process, or a composition of the
// last two frames (split screen, interlaced, anaglyph, shutter glasses). Runs on the host's
// rendering thread.
#include <cstdint>

namespace render {

// The one-time start with a current context: the eye offset vector, the two eye textures, every
// full-screen program, and the 3D active flag from "On start 3D is". Without framebuffer objects
// nothing is created and only the mono present works.
void StartStereoOutput();
// The main window's context is going away: its eye textures go with it.
void ReleaseStereoTextures();

// Which eye the current frame is for (true: the eye that gets the offset added).
bool currentEye();
// +1 / -1 for the eye shift of the current frame, 0 when no shift applies (3D off, mode 0, or
// shutter mode without a stereo context). The tracker manager's eye-shift source.
int eyeShiftSign();

// The end of the frame: composes and calls the real SwapBuffers when a picture is to be shown.
// Always true (the swap is this function's business, even when nothing is shown).
bool PresentFrame(void* dc);

// A snapshot of the main window at the start of its swap, before the overlay: the picture the
// player is shown. In split screen, interlaced and anaglyph output that picture is made of two
// frames: the first eye's frame is kept as it ends, and at the second's the composition is drawn
// off screen and read. False while the first eye is still to come (the snapshot waits a frame);
// true with `bgr` (w x h, rows bottom-up, 3 bytes a pixel, tightly packed) filled: the back buffer
// itself in the other modes, or when the composition cannot be drawn.
bool stereoSnapshotPicture(int w, int h, unsigned char* bgr);
// A snapshot waiting for its second eye gives up what it kept.
void dropStereoSnapshot();

// Remembers and applies the eye viewport; (-1, -1, -1, -1) applies the remembered one again.
void stereoViewport(int x, int y, int w, int h);

// An outside program started the tracking system: no stereo pictures for it.
void switchStereoOff();
// The stereo pages changed a value: the next frame starts unconfined.
void stereoSettingsChanged();
// Whether the main window got a quad-buffered pixel format (the menu's shutter-glasses notice).
bool mainWindowStereo();

// What the stereo output asks the renderer above it (null: the renderer is not running).
struct StereoEntries {
  // The New Renderer draws this frame with settings of the current layout: its own
  // post-processing stage replaces the full-screen one.
  bool (*rendererPostProcesses)() = nullptr;
};
StereoEntries& stereoEntries();

// --- For tests and benchmarks ---
struct StereoPrograms {
  uint32_t postProcess = 0, interlacedH = 0, interlacedV = 0, anaglyph[6] = {}, shutterLeft = 0,
           shutterRight = 0;
  uint32_t anaglyphRed = 0;  // half colour and optimised, red alone (drawn over the right eye)
};
const StereoPrograms& stereoPrograms();
const uint32_t* stereoTextures();  // two texture names (0 when not created)
// Draws `program` over the whole window from the eye textures with the current settings (the
// full-screen pass of every composition).
void drawFullScreenPass(uint32_t program);
// The same from two other textures (left, right).
void drawFullScreenPassFrom(uint32_t program, const uint32_t eyes[2]);
// The progress screen's background: the window's picture (copied first when capture is set) drawn
// dimmed and grey through the post-process program. False without that program.
bool drawDimmedPicture(bool capture);
void resetStereoOutput();

}  // namespace render

#pragma once
// The frame pipeline: recognises the host's view set-up in its intercepted OpenGL calls, replaces
// its arcade camera with the system's camera, places light 0, and runs the end of each frame.
// Everything here runs on the host's rendering thread, inside its OpenGL calls.
#include <cstdint>

namespace camera {

// Frame camera state.
struct FrameCamera {
  int32_t frameNumber = -1;
  double hostTranslation[3] = {};
  float hostMatrix[16] = {};
  float expectedArcadeOrientation[16] = {};
  int32_t cameraFrame = -1;
  uint8_t hostOwnCamera = 0;
  int32_t hostViewSign = 0;
  float savedViewMatrix[16] = {};
  double hostOrtho[4] = {};
  int32_t forcedProjectionFrame = -1;
  int32_t hostCameraFrame = -1;
  double hostCameraPosition[3] = {};

  double lastTranslatedY = 0;  // y of the host's last glTranslated (backbox placement)
  // Last head position the projection could use; replaces one on the glass plane (y = 0).
  double lastUsableHead[3] = {0, 500, 650};
  uint8_t insideSwap = 0;
  // The main window has loaded a projection since its last swap: its frame is being drawn.
  uint8_t mainFrameOpen = 0;

  // Kick effect.
  double ballAlong = 1.0, ballAcross = 0.0;
  double kickV = 0, kickH = 0;
  int32_t kickFrame = -1;

  // Pose of the last head-tracked build: translation x y z, scale x y z, rotation x y z (degrees).
  double tableTransform[9] = {0, 0, 0, 1, 1, 1, 0, 0, 0};

  // Backbox placement: the activation in which the translation / scale was last replaced.
  uint32_t backboxTranslateActivation = 0;
  uint32_t backboxScaleActivation = 0;
  uint8_t backboxSeen = 0;
  int32_t backboxSeenFrame = 0;

  // Lights.
  uint8_t lightCapturePending = 1;
  float lightAttenuation[8][2] = {};  // per light: (inverse constant, combined falloff)

  // Stereo output facts (set by the stereo output).
  uint8_t stereo3DActive = 0;
  int32_t eyeViewport[4] = {-1, 0, 0, 0};  // none while x is -1
  // Set while the stereo output confines the frame to one eye's part of the window (eyeViewport).
  uint8_t eyeConfined = 0;
  // Set while the renderer is set up, for the frame-rate line.
};

FrameCamera& frameCamera();
int32_t frameNumber();
void resetFrameCamera();

// --- The frame's course, as the host's end of frame moves it ---
void enterSwap();           // the end of a window's frame begins (inside its SwapBuffers)
void leaveSwap();
bool insideSwap();
bool mainFrameOpen();       // the main window loaded a projection since its last swap
void closeMainFrame();      // the main window's frame ends at its swap
void advanceFrame();        // the next main-window frame

// --- Changes the stereo output, the keys and the renderer make ---
bool stereoActive();
void setStereoActive(bool on);
// The eye's part of the window the stereo output draws into; none after clearEyeViewport.
void setEyeViewport(int32_t x, int32_t y, int32_t w, int32_t h);
void clearEyeViewport();
// Set while the stereo output confines the frame to the eye's viewport.
void setEyeConfined(bool confined);
// The host's current matrix as the interception records it (the renderer puts it back after the
// matrices it draws with itself, and sets it for a rotation it recognises as the ball's).
void setHostMatrix(const float m[16]);

// --- Operations offered to the rest of the system ---
int BuildCamera();  // 0: drop the host's pending view call, 1: pass it on
void ComputeExpectedArcadeOrientation();
void ScreenMapping(float M[16]);
void OrthoLookAtBuild(const double p[3]);
void HeadTrackedBuild(const double p[3]);
const double* tableTransform();
// The screen and cabinet the tracker manager measures positions against (set by every head
// request; an outside program that uses the module as a tracker gets them at its start).
void publishTrackingFacts();
// The head position of this frame, in table units.
void RequestHeadPosition(double p[3]);
// Ball inputs of the kick effect, set by the renderer every frame.
void setBallInputs(double ballAlong, double ballAcross);
// The "Force Arcade Mode" key: toggles the global setting unless the host itself is in arcade
// mode (forcing does nothing then).
enum class ForceArcadeToggle { On, Off, HostInArcadeMode };
// Whether the host draws with its own arcade camera, by the sign of its last view calls (each
// question counts the sign on; past ten asks the own-camera flag decides).
bool hostInArcadeView();
ForceArcadeToggle ToggleForceArcadeMode();
// "reset to DEFAULT" of Table & Lighting: the table's translation and scale back to their
// defaults, and the camera state derived from the profile computed again.
void reapplyProfile();
// The backbox settings changed: the next translation and scale are placed again.
void updateBackboxPlacement();
// The backbox rows of the menu show while this is true (clears the mark when it has expired).
bool backboxRecentlySeen();

// --- Hook bodies (camera_gl_hooks.cpp; the Win32 hooks and the renderer's replays call them, and
// each calls the real function as needed) ---
void HookMultMatrixf(const float* m);
void HookTranslated(double x, double y, double z);
void HookTranslatef(float x, float y, float z);
void HookScalef(float x, float y, float z);
void HookRotatef(float a, float x, float y, float z);
void HookOrtho(double l, double r, double b, double t, double n, double f);
void HookFrustum(double l, double r, double b, double t, double n, double f);
void HookLightfv(uint32_t light, uint32_t pname, const float* params);
void HookMatrixMode(uint32_t mode);
void HookPushMatrix();
void HookPopMatrix();
void HookLoadIdentity();
void HookNewList(uint32_t list, uint32_t mode);
void HookEndList();
void HookMaterialfv(uint32_t face, uint32_t pname, const float* values);
void HookClipPlane(uint32_t plane, const double* equation);

// Light attenuation pair for the shaders: (inverse constant, falloff).
void attenuationPair(double constant, double linear, double quadratic, float out[2]);

}  // namespace camera

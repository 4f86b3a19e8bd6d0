#pragma once
// The tracker manager: where the head position comes from, the latest raw points of every source,
// the pushes that feed the sample history and the tracker plug-in that runs. The hold modes are in
// tracking_hold_mode.h, the outside program's interface in tracking_bt.h.
#include <cstdint>
#include <string>

#include "tracking/tracking_types.h"

namespace tracking {

// Built-in tracker identifiers.
constexpr int32_t kWiiMoteCamId = 0x8001;
constexpr int32_t kZovevUvuId = 0x8002;

// Camera modes.
enum CameraMode : int32_t {
  kModeOff = 0,
  kModeFuturePinball = 1,
  kModeStaticCam = 2,
  kModeWiiMoteCam = 3,
  kModeZovevUvu = 4,
  kFirstPluginMode = 5,
};

// --- Camera-to-world transform W (row-major, affine; translation in the fourth column) ---
struct CameraToWorld {
  double m[16];
  bool valid;
};
// Set by the three-point setup and the calibration files.
void setCameraToWorld(const double rowMajor[16], bool valid);
CameraToWorld cameraToWorld();
// W . (x, y, z, 1), first three results; the origin while W is not valid.
Vec3 applyCameraToWorld(const CameraToWorld& w, Vec3 p);

// --- Real-world-to-world transform: the cabinet's conversion from real positions (inches, the
// room: x right, y up, z level towards the player; the "NEW Camera real world position" rows) to
// table units, row-major like W. The camera
// publishes it on the frame thread (publishRealToWorld below); pushes of real positions from other
// threads apply this copy, so they never run the cabinet computation themselves. ---
void setRealToWorld(const double rowMajor[16], bool valid);
CameraToWorld realToWorld();
// Asks the camera to publish the current transform (the hook below); runs on the frame thread
// before each head computation and before a tracker plug-in is started.
void publishRealToWorld();

// --- Tracking input ---
TrackingInput trackingInputSnapshot();
// The filtered position shown as "Tracked cam position".
void setTrackedWorldPoint(Vec3 p);

// --- Pushes (any thread). Identifier rule: a push for another tracker than the current mode's
// returns the current tracker's identifier (-1 when the mode has none) and changes nothing. ---
int pushRawXYZ(int32_t id, Vec3 p, const double* sourceTime);
int pushRawXYZ2Eyes(int32_t id, Vec3 p1, Vec3 p2, const double* sourceTime);
int pushRawCam(const double* points1, int count1, const double* points2, int count2);
int testingSetCamXYZ(Vec3 p);
// A real-world head position (inches) with its source time, for trackers that measure the head in
// the cabinet's own frame and need no three-point setup. The identifier rule as above; a position
// or time that is not finite is ignored and gives kPushRejected.
constexpr int kPushRejected = -2;
int pushRealXYZ(int32_t id, Vec3 real, double sourceTime);
// The same with both eyes (real-world inches): the head is their middle, and in stereo the eye
// axis follows the line between them, as with the raw two-eye pushes.
int pushRealXYZ2Eyes(int32_t id, Vec3 first, Vec3 second, double sourceTime);

// --- IR input of the two-Wiimote tracker ---
struct IrInput {
  double points1[8];  // four (x, y) pixel pairs, (-1, -1) when absent
  int count1;
  double points2[8];
  int count2;
};
// The two steps of every IR input: the stereo calibration's frame capture (CaptureStep) and the
// head location (LocateHead). They run under the tracking-input lock (so two read threads never
// run them at once) and may update the input (raw point, eyes, twoEyeMs, lastUpdateMs, world
// point). Tests and benchmarks put a stand-in in place of a step; null puts the module's own step
// back, as resetTrackerManager does for both.
using IrStepFn = void (*)(const IrInput& ir, TrackingInput& input, double trackingNow);
void setIrCaptureStep(IrStepFn fn);
void setIrHeadComputation(IrStepFn fn);
// The Wiimote report handler: stores the IR input and runs the two steps; pushes no sample.
void handleIrReport(const double* points1, int count1, const double* points2, int count2);
IrInput irInput();

// --- Tracker plug-ins ---
// Identifier of the current camera mode's tracker plug-in, -1 when it has none.
int32_t currentTrackerId();
// Starts the tracker plug-in of the current camera mode (stopping the previous one) when it changed.
void ActivateModeTracker();
// Registry index of the tracker plug-in started last, -1 for none.
int activePluginIndex();
// ZAX_PluginStop of the active tracker plug-in (if it has one); none is active afterwards, so the
// next ActivateModeTracker starts the current mode's tracker again.
void stopActiveTrackerPlugin();

// What the manager asks of subsystems above it: the steps of the tracking-system start and stop
// that belong to them (Wiimote connection, settings and calibration loading, menu, stereo output,
// camera images) and the stereo output's eye. Each may be null; the manager calls what is set.
struct TrackingSystemEntries {
  void (*startTrackingSystem)() = nullptr;  // all start steps, in their order
  void (*switchStereoOff)() = nullptr;
  void (*freeCameraImages)() = nullptr;
  void (*publishRealToWorld)() = nullptr;  // the camera's RealToFp, handed to setRealToWorld
  void (*stopWiimotes)() = nullptr;  // their threads end before the program may free the module
  // Per-eye shift of the head position, asked of the stereo output: +1 when the current eye gets
  // the eye-axis offset added, -1 when it gets it subtracted, 0 when no shift applies (3D off,
  // mode 0, or shutter mode without a quad-buffered format).
  int (*eyeShiftSign)() = nullptr;
};
// The tracker plug-ins, which the plug-in registry above keeps. A registry index names a plug-in;
// each entry may be null, which counts as no plug-in.
struct TrackerPluginEntries {
  // Registry index of the tracker plug-in that owns a camera mode (5 and up), -1 when none does.
  int (*indexForMode)(int cameraMode) = nullptr;
  // Its identifier, -1 when none.
  int32_t (*idForMode)(int cameraMode) = nullptr;
  // Camera mode of the tracker plug-in with this identifier, -1 when no tracker plug-in has it.
  int (*cameraMode)(int32_t identifier) = nullptr;
  // The n-th tracker plug-in in registry order: its listed name and identifier; false past the last.
  bool (*trackerAt)(int n, std::string& name, int32_t& identifier) = nullptr;
  // ZAX_PluginStart / ZAX_PluginStop of the plug-in at a registry index (nothing without one).
  void (*start)(int index) = nullptr;
  void (*stop)(int index) = nullptr;
  // Its ZAX_UpdatePlayerPosition, null without one (the manager keeps it while the tracker stays).
  void (*(*updatePlayerPosition)(int index))() = nullptr;
  // ZAX_PluginStop of every plug-in that is not a tracker (the outside program's kill).
  void (*stopNonTrackers)() = nullptr;
  // The frame's arcade mode for the ambient-occlusion plug-in (1 arcade camera, 0 the host's own).
  void (*arcadeMode)(int on) = nullptr;
};
TrackerPluginEntries& trackerPluginEntries();

void setTrackingSystemEntries(const TrackingSystemEntries& hooks);
TrackingSystemEntries& trackingSystemEntries();

// Eye axis from a world vector v between the eyes or LEDs: v x L / (Hs x 2.54 x 2|v|), keeping the
// previous offset when |v| < 0.5 (or the screen geometry is unknown).
Vec3 eyeAxisFromVector(Vec3 v, Vec3 previous, double slantedTableLength, double screenHeightInches);

// Restores the manager's start state (tests).
void resetTrackerManager();

}  // namespace tracking

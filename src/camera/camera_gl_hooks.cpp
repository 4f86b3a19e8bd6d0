// The bodies of the camera's OpenGL interceptions: each records what the host's call tells about
// its view, keeps the modelview mirror, replaces the host's arcade camera when it recognises it,
// and calls the real function as needed.
#include <cmath>
#include <cstring>

#include "camera/camera_frame.h"
#include "camera/camera_frame_internal.h"
#include "camera/camera_geometry.h"
#include "camera/camera_renderer_entries.h"
#include "camera/camera_tracker.h"
#include "settings/settings_host.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"

namespace camera {
namespace {
constexpr double kRecognitionTolerance = 0.00001;
RendererEntries g_renderer;

double orientationDistance() {
  const FrameCamera& fc = frameCamera();
  double sum = 0;
  for (int i = 0; i < 16; ++i)
    sum += std::fabs(static_cast<double>(fc.hostMatrix[i]) -
                     static_cast<double>(fc.expectedArcadeOrientation[i]));
  return sum;
}

// The stereo output confines each eye's frame to its part of the window. A host may set its
// viewport to the whole window every frame, before it loads its projection: the eye's viewport
// is applied again with each projection of the main window.
void keepEyeConfined() {
  const FrameCamera& fc = frameCamera();
  const int32_t* v = fc.eyeViewport;
  if (fc.eyeConfined && v[0] != -1 && inMainWindow()) gl().glViewport(v[0], v[1], v[2], v[3]);
}

// A projection of the main window opens its frame (until its swap).
void projectionLoaded() {
  if (inMainWindow()) frameCamera().mainFrameOpen = 1;
}

}  // namespace

RendererEntries& rendererEntries() { return g_renderer; }

void HookMultMatrixf(const float* m) {
  FrameCamera& fc = frameCamera();
  if (m) {
    call(rendererEntries().ballMultMatrix, m);
    if (trackingModelview()) modelviewTracker().TrackerMultiply(m);
    std::memcpy(fc.hostMatrix, m, sizeof fc.hostMatrix);
  }
  gl().glMultMatrixf(m);
}

void HookTranslated(double x, double y, double z) {
  FrameCamera& fc = frameCamera();
  if (trackingModelview())
    modelviewTracker().TrackerTranslate(static_cast<float>(x), static_cast<float>(y),
                                        static_cast<float>(z));
  fc.hostTranslation[0] = x;
  fc.hostTranslation[1] = y;
  fc.hostTranslation[2] = z;
  fc.lastTranslatedY = y;
  if (settings::liveProfile().cameraMode == 0) {
    identity(fc.savedViewMatrix);
    gl().glTranslated(x, y, z);
    return;
  }
  double a[3];
  settings::hostArcadeCamera(a);
  const double d = std::fabs(a[0] + x) + std::fabs(a[1] + y) + std::fabs(a[2] + z);
  const bool recognised =
      d < kRecognitionTolerance && d + orientationDistance() < kRecognitionTolerance;
  fc.cameraFrame = fc.frameNumber;
  fc.hostViewSign = recognised ? -1 : 1;
  if (!recognised) {
    fc.hostOwnCamera = 1;
    gl().glTranslated(x, y, z);
    return;
  }
  if (BuildCamera() == 1) gl().glTranslated(x, y, z);
}

void HookTranslatef(float x, float y, float z) {
  FrameCamera& fc = frameCamera();
  call(rendererEntries().ballTranslate, x, y, z);
  if (trackingModelview()) modelviewTracker().TrackerTranslate(x, y, z);
  fc.hostTranslation[0] = x;
  fc.hostTranslation[1] = y;
  fc.hostTranslation[2] = z;
  // The host's view is the main window's: a backbox drawn before it examines nothing.
  if (!inMainWindow()) {
    if (!placeBackbox(true, x, y, z)) gl().glTranslatef(x, y, z);
    return;
  }
  if (fc.cameraFrame != fc.frameNumber) {
    const bool own = orientationDistance() >= kRecognitionTolerance;
    fc.hostOwnCamera = own ? 1 : 0;
    fc.hostViewSign = own ? 1 : -1;
  }
  fc.cameraFrame = fc.frameNumber;
  gl().glTranslatef(x, y, z);  // the backbox's placement is for the backbox's window only
}

void HookScalef(float x, float y, float z) {
  call(rendererEntries().ballReset);
  if (trackingModelview()) modelviewTracker().TrackerScale(x, y, z);
  if (!placeBackbox(false, x, y, z)) gl().glScalef(x, y, z);
}

void HookRotatef(float a, float x, float y, float z) {
  if (trackingModelview()) modelviewTracker().TrackerRotate(a, x, y, z);
  gl().glRotatef(a, x, y, z);
}

void HookOrtho(double l, double r, double b, double t, double n, double f) {
  FrameCamera& fc = frameCamera();
  call(rendererEntries().unbindProgram);
  fc.hostOrtho[0] = l;
  fc.hostOrtho[1] = r;
  fc.hostOrtho[2] = b;
  fc.hostOrtho[3] = t;
  if (settings::liveProfile().cameraMode >= 1 && f > 100 && n == 1) n = -f;
  gl().glOrtho(l, r, b, t, n, f);
  keepEyeConfined();
  projectionLoaded();
}

void HookFrustum(double l, double r, double b, double t, double n, double f) {
  projectionLoaded();
  if (settings::globalBlock().forceArcadeMode) return;
  gl().glFrustum(l, r, b, t, n, f);
  keepEyeConfined();
}

void HookMatrixMode(uint32_t mode) {
  setTrackedMatrixMode(mode);
  gl().glMatrixMode(mode);
}

void HookPushMatrix() {
  if (trackingModelview()) modelviewTracker().TrackerPush();
  gl().glPushMatrix();
}

void HookPopMatrix() {
  if (trackingModelview()) modelviewTracker().TrackerPop();
  gl().glPopMatrix();
}

void HookLoadIdentity() {
  if (trackingModelview()) modelviewTracker().TrackerIdentity();
  gl().glLoadIdentity();
}

void HookNewList(uint32_t list, uint32_t mode) {
  if (settings::globalBlock().newRendererState != 0) {
    modelviewTracker().TrackerPush();
    modelviewTracker().TrackerIdentity();
  }
  gl().glNewList(list, mode);
}

void HookEndList() {
  if (settings::globalBlock().newRendererState != 0) modelviewTracker().TrackerEndList();
  gl().glEndList();
}

void HookMaterialfv(uint32_t face, uint32_t pname, const float* values) {
  if (inMainWindow()) RecordMaterial(face, pname, values);
  gl().glMaterialfv(face, pname, values);
}

void HookClipPlane(uint32_t plane, const double* equation) {
  if (plane == gl::kClipPlane0 && equation) {
    double p[3];
    RequestHeadPosition(p);
    ConvertClipPlane(equation, p);
  }
  gl().glClipPlane(plane, equation);
}

}  // namespace camera

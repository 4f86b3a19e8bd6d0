#include "camera/camera_frame.h"

#include <cmath>
#include <cstring>

#include "camera/camera_geometry.h"
#include "camera/camera_tracker.h"
#include "platform/platform_gl.h"
#include "host/host_lifecycle.h"
#include "host/host_settings.h"
#include "camera/camera_frame_internal.h"
#include "camera/camera_steps.h"
#include "settings/settings_store.h"
#include "filters/filter_pipeline.h"
#include "settings/settings_records.h"
#include "tracking/tracking_head.h"

namespace camera {
namespace {
FrameCamera g_fc;
constexpr double kPi = 3.14159265358979323846;
constexpr double kRecognitionTolerance = 0.00001;
FrameSteps g_steps;

double orientationDistance() {
  double sum = 0;
  for (int i = 0; i < 16; ++i)
    sum += std::fabs(static_cast<double>(g_fc.hostMatrix[i]) -
                     static_cast<double>(g_fc.expectedArcadeOrientation[i]));
  return sum;
}

// The projection divides by the head's height above the glass: a position on the glass plane (or
// not a number) keeps the last usable one.
void usableHead(double p[3]) {
  const bool ok = std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) &&
                  std::fabs(p[1]) > 1e-6;
  double* last = g_fc.lastUsableHead;
  if (ok) {
    std::memcpy(last, p, 3 * sizeof(double));
  } else {
    std::memcpy(p, last, 3 * sizeof(double));
  }
}

// The stereo output confines each eye's frame to its part of the window. A host may set its
// viewport to the whole window every frame, before it loads its projection: the eye's viewport
// is applied again with each projection of the main window.
void keepEyeConfined() {
  const int32_t* v = g_fc.eyeViewport;
  if (g_fc.eyeConfined && v[0] != -1 && inMainWindow()) gl().glViewport(v[0], v[1], v[2], v[3]);
}

// A projection of the main window opens its frame (until its swap).
void projectionLoaded() {
  if (inMainWindow()) g_fc.mainFrameOpen = 1;
}

void translateBoth(double x, double y, double z) {
  gl().glTranslated(x, y, z);
  if (trackingModelview())
    modelviewTracker().TrackerTranslate(static_cast<float>(x), static_cast<float>(y),
                                        static_cast<float>(z));
}

// Moves to the eye, captures the view there, and resets the tracker so it holds the transform
// relative to the eye from now on.
void captureViewAtEye(const double p[3]) {
  gl().glTranslated(p[0], p[1], p[2]);
  gl().glGetFloatv(gl::kModelviewMatrix, g_fc.savedViewMatrix);
  modelviewTracker().TrackerResetToBase();
  translateBoth(-p[0], -p[1], -p[2]);
}

void updateKick() {
  if (g_fc.kickFrame == g_fc.frameNumber) return;
  g_fc.kickFrame = g_fc.frameNumber;
  settings::GlobalBlock& g = settings::globalBlock();
  KickInput in;
  in.ballAlong = g_fc.ballAlong;
  in.ballAcross = g_fc.ballAcross;
  in.low = g.kickVertLow;
  in.high = g.kickVertHigh;
  in.hLow = g.kickHorizLow;
  in.hHigh = g.kickHorizHigh;
  in.defaultOn = g.kickDefault;
  in.state = settings::liveProfile().kickState;
  computeKick(in, g_fc.kickV, g_fc.kickH);
  g.kickVertHigh = in.high;  // the stored border itself is corrected
}
}  // namespace

FrameCamera& frameCamera() { return g_fc; }
FrameSteps& frameSteps() { return g_steps; }
int32_t frameNumber() { return g_fc.frameNumber; }
void resetFrameCamera() { g_fc = FrameCamera{}; }
const double* tableTransform() { return g_fc.tableTransform; }

void setBallInputs(double ballAlong, double ballAcross) {
  g_fc.ballAlong = ballAlong;
  g_fc.ballAcross = ballAcross;
}

void publishTrackingFacts() {
  const host::HostSettings& hs = host::hostSettings();
  const settings::GlobalBlock& g = settings::globalBlock();
  tracking::setScreenGeometry(slantedLength(tableDimensions()),
                              screenHeightInches(g.tvSize, hs.effectiveWidth, hs.effectiveHeight));
  tracking::setEffectiveScreenSize(static_cast<int>(hs.effectiveWidth),
                                   static_cast<int>(hs.effectiveHeight));
}

void RequestHeadPosition(double p[3]) {
  // The facts the tracker manager reads from this pipeline, then its one per-frame position.
  tracking::setFrameNumber(g_fc.frameNumber);
  tracking::setHostCamera(g_fc.hostOwnCamera != 0, g_fc.hostCameraPosition);
  publishTrackingFacts();
  tracking::ComputeHeadPosition(p[0], p[1], p[2]);
}

void ComputeExpectedArcadeOrientation() {
  double e[3];
  host::hostArcadeCamera(e);
  lookAtRotation(e, g_fc.expectedArcadeOrientation);
}

void ScreenMapping(float M[16]) {
  const host::HostSettings& hs = host::hostSettings();
  const TableDimensions& t = tableDimensions();
  const settings::GlobalBlock& g = settings::globalBlock();
  ScreenMappingInput in;
  in.W0 = t.W0;
  in.L = slantedLength(t);
  in.width = hs.Width;
  in.height = hs.Height;
  in.rotate = hs.RotateDegrees;
  if (g_fc.stereo3DActive && (g.stereoMode == 1 || g.stereoMode == 2) && (g_fc.frameNumber & 1))
    in.stereoShift = g.direction + 2 * g.split;
  screenMappingFor(in, M);
}

void OrthoLookAtBuild(const double p[3]) {
  const settings::ProfileRecord& pr = settings::liveProfile();
  const TableDimensions& t = tableDimensions();
  const double x = p[0], y = p[1], z = p[2];
  const double k = std::sqrt(x * x + y * y + z * z) / std::sqrt(x * x + y * y);
  float D[16];
  identity(D);
  D[0] = static_cast<float>(pr.tableScale[0]);
  D[5] = static_cast<float>(k * pr.tableScale[1]);
  D[10] = static_cast<float>(pr.tableScale[2]);
  D[12] = static_cast<float>(pr.tableTranslate[0]);
  D[13] = static_cast<float>(pr.tableTranslate[1]);
  gl().glMultMatrixf(D);
  float R[16];
  lookAtRotation(p, R);
  gl().glMultMatrixf(R);
  captureViewAtEye(p);
  const float theta1 = static_cast<float>(std::atan2(static_cast<double>(t.A - t.B), t.L0) *
                                              180.0 / kPi + pr.tableRotation);
  HookRotatef(theta1, -1, 0, 0);
  translateBoth(pr.tableTranslate[0],
                (pr.tableTranslate[2] - (t.A + t.B) / 2.0) * pr.tableScale[2],
                -pr.tableTranslate[1]);
}

void HeadTrackedBuild(const double p[3]) {
  const settings::ProfileRecord& pr = settings::liveProfile();
  const settings::GlobalBlock& g = settings::globalBlock();
  const TableDimensions& t = tableDimensions();
  const double x = p[0], y = p[1], z = p[2];

  updateKick();
  const double rho = pr.tableRotation - g.kickVertRotation * g_fc.kickV;
  const double tY = pr.tableTranslate[1] - t.L0 * g_fc.kickV * g.kickVertShift / 100.0;
  const double tX = pr.tableTranslate[0] - t.W0 * g_fc.kickH * g.kickHorizShift / 200.0;

  float P[16];
  planarProjection(x, y, z, pr.depthOffset, P);
  gl().glMultMatrixf(P);

  if (pr.lightSystem == 2 || pr.lightSystem == 3) {
    // Keep the product, but leave a rigid view on the modelview for the lighting.
    float Ap[16], Bm[16], R[16], T[16], V[16], Vi[16], AB[16], proj[16];
    gl().glGetFloatv(gl::kProjectionMatrix, Ap);
    gl().glGetFloatv(gl::kModelviewMatrix, Bm);
    lookAtRotation(p, R);
    identity(T);
    T[12] = static_cast<float>(x);
    T[13] = static_cast<float>(y);
    T[14] = static_cast<float>(-z);
    multiply(R, T, V);
    if (invert(V, Vi)) {
      multiply(Ap, Bm, AB);
      multiply(AB, Vi, proj);
      gl().glMatrixMode(gl::kProjection);
      gl().glLoadMatrixf(proj);
      gl().glMatrixMode(gl::kModelview);
      gl().glLoadMatrixf(V);
    }
  }

  captureViewAtEye(p);
  const float theta2 = static_cast<float>(
      std::atan2((t.A - t.B) * pr.tableScale[2], t.L0 * pr.tableScale[1]) * 180.0 / kPi);
  HookRotatef(theta2, -1, 0, 0);

  double* T = g_fc.tableTransform;
  T[0] = tX;
  T[1] = tY;
  T[2] = pr.tableTranslate[2];
  T[3] = pr.tableScale[0];
  T[4] = pr.tableScale[1];
  T[5] = pr.tableScale[2];
  T[6] = static_cast<float>(rho);
  T[7] = 0;
  T[8] = 0;
  call(g_steps.animateTableTransform, T);

  HookRotatef(static_cast<float>(T[6]), -1, 0, 0);
  HookRotatef(static_cast<float>(T[7]), 0, 0, 1);
  HookRotatef(static_cast<float>(T[8]), 0, 1, 0);
  translateBoth(T[0] * T[3], (T[2] - (t.A + t.B) / 2.0) * T[5], -T[1] * T[4]);
  gl().glScaled(T[3], T[5], T[4]);
  if (trackingModelview())
    modelviewTracker().TrackerScale(static_cast<float>(T[3]), static_cast<float>(T[5]),
                                    static_cast<float>(T[4]));
}

int BuildCamera() {
  g_fc.hostOwnCamera = 0;
  float M[16];
  ScreenMapping(M);
  gl().glLoadMatrixf(M);
  const int32_t modeBefore = settings::liveProfile().cameraMode;
  double p[3];
  RequestHeadPosition(p);
  const int32_t modeAfter = settings::liveProfile().cameraMode;
  if (modeAfter >= 3 || modeBefore == 2) {
    usableHead(p);
    HeadTrackedBuild(p);
    return 0;
  }
  if (modeBefore == 1) {
    usableHead(p);
    OrthoLookAtBuild(p);
    return 0;
  }
  return 1;
}

// --- Hooks ---

void HookMultMatrixf(const float* m) {
  host::OnMultMatrixSeen();
  if (m) {
    call(g_steps.ballMultMatrix, m);
    if (trackingModelview()) modelviewTracker().TrackerMultiply(m);
    std::memcpy(g_fc.hostMatrix, m, sizeof g_fc.hostMatrix);
  }
  gl().glMultMatrixf(m);
}

void HookTranslated(double x, double y, double z) {
  if (trackingModelview())
    modelviewTracker().TrackerTranslate(static_cast<float>(x), static_cast<float>(y),
                                        static_cast<float>(z));
  g_fc.hostTranslation[0] = x;
  g_fc.hostTranslation[1] = y;
  g_fc.hostTranslation[2] = z;
  g_fc.lastTranslatedY = y;
  if (settings::liveProfile().cameraMode == 0) {
    identity(g_fc.savedViewMatrix);
    gl().glTranslated(x, y, z);
    return;
  }
  double a[3];
  host::hostArcadeCamera(a);
  const double d = std::fabs(a[0] + x) + std::fabs(a[1] + y) + std::fabs(a[2] + z);
  const bool recognised =
      d < kRecognitionTolerance && d + orientationDistance() < kRecognitionTolerance;
  g_fc.cameraFrame = g_fc.frameNumber;
  g_fc.hostViewSign = recognised ? -1 : 1;
  if (!recognised) {
    g_fc.hostOwnCamera = 1;
    gl().glTranslated(x, y, z);
    return;
  }
  if (BuildCamera() == 1) gl().glTranslated(x, y, z);
}

void HookTranslatef(float x, float y, float z) {
  call(g_steps.ballTranslate, x, y, z);
  if (trackingModelview()) modelviewTracker().TrackerTranslate(x, y, z);
  g_fc.hostTranslation[0] = x;
  g_fc.hostTranslation[1] = y;
  g_fc.hostTranslation[2] = z;
  // The host's view is the main window's: a backbox drawn before it examines nothing.
  if (!inMainWindow()) {
    if (!placeBackbox(true, x, y, z)) gl().glTranslatef(x, y, z);
    return;
  }
  if (g_fc.cameraFrame != g_fc.frameNumber) {
    const bool own = orientationDistance() >= kRecognitionTolerance;
    g_fc.hostOwnCamera = own ? 1 : 0;
    g_fc.hostViewSign = own ? 1 : -1;
  }
  g_fc.cameraFrame = g_fc.frameNumber;
  if (!placeBackbox(true, x, y, z)) gl().glTranslatef(x, y, z);
}

void HookScalef(float x, float y, float z) {
  call(g_steps.ballReset);
  if (trackingModelview()) modelviewTracker().TrackerScale(x, y, z);
  if (!placeBackbox(false, x, y, z)) gl().glScalef(x, y, z);
}

void HookRotatef(float a, float x, float y, float z) {
  if (trackingModelview()) modelviewTracker().TrackerRotate(a, x, y, z);
  gl().glRotatef(a, x, y, z);
}

void HookOrtho(double l, double r, double b, double t, double n, double f) {
  call(g_steps.unbindRendererProgram);
  g_fc.hostOrtho[0] = l;
  g_fc.hostOrtho[1] = r;
  g_fc.hostOrtho[2] = b;
  g_fc.hostOrtho[3] = t;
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

void HookCallLists(int32_t n, uint32_t type, const void* lists) {
  const bool rendererUp = g_steps.rendererIsSetUp && g_steps.rendererIsSetUp();
  if (!g_fc.insideSwap && rendererUp && n > 10 && lists && type == gl::kUnsignedByte &&
      std::memcmp(lists, "Fps: ", 5) == 0) {
    const char* text = filters::statusSuffix;
    const size_t suffix = strnlen(text, filters::kStatusSuffixSize - 1);
    char line[kStatusSuffixSize];
    // A line that does not fit with the suffix and a terminator goes on unextended.
    if (static_cast<size_t>(n) + suffix + 1 <= sizeof line) {
      std::memcpy(line, lists, static_cast<size_t>(n));
      std::memcpy(line + n, text, suffix);
      line[static_cast<size_t>(n) + suffix] = '\0';
      gl().glCallLists(n + static_cast<int32_t>(suffix), type, line);
      return;
    }
  }
  gl().glCallLists(n, type, lists);
}

ForceArcadeToggle ToggleForceArcadeMode() {
  const int32_t sign = g_fc.hostViewSign;
  bool hostArcade;
  if (sign != 0 && sign >= -10 && sign <= 10) {
    g_fc.hostViewSign = sign < 0 ? sign - 1 : sign + 1;
    hostArcade = g_fc.hostViewSign < 0;
  } else {
    hostArcade = !g_fc.hostOwnCamera;
  }
  if (hostArcade) return ForceArcadeToggle::HostInArcadeMode;
  int32_t& force = settings::globalBlock().forceArcadeMode;
  force = force ? 0 : 1;
  return force ? ForceArcadeToggle::On : ForceArcadeToggle::Off;
}

void reapplyProfile() {
  settings::ProfileRecord& pr = settings::liveProfile();
  pr.tableTranslate[0] = pr.tableTranslate[1] = 0;
  pr.tableScale[0] = pr.tableScale[1] = 1;
  settings::settingsSaved = false;
  // The next view call of the host is examined again, against the current arcade camera.
  ComputeExpectedArcadeOrientation();
  g_fc.cameraFrame = -1;
  g_fc.forcedProjectionFrame = -1;
  g_fc.hostCameraFrame = -1;
  updateBackboxPlacement();
}

void EndOfFrame(void* dc) {
  const FrameSteps& s = g_steps;
  gl().glDisable(gl::kFramebufferSrgb);
  g_fc.insideSwap = 1;
  call(s.rendererFrameReset);
  settings::saveTableXmlIfRequested();
  call(s.takeSnapshotIfRequested, dc);

  const host::HostContextTable& table = host::contextTable();
  if (host::roleOf(table, dc) != host::kRoleMain) {
    gl().SwapBuffers(dc);
    if (table.active > 0) host::OnMakeCurrent(table.dc[0], table.rc[0]);
    // Swapped in the middle of the main window's frame, which goes on: its depth buffer is the
    // host's.
    if (!g_fc.mainFrameOpen) gl().glClear(gl::kDepthBufferBit);
  } else {
    g_fc.mainFrameOpen = 0;
    settings::syncProfile();
    call(s.hudBeginFrame);
    call(s.pollKeys);
    call(s.drawOverlay);
    call(s.rendererFrameStep);
    call(s.hudEndFrame);
    ++g_fc.frameNumber;
    call(s.uploadCameraImages);
    // Without a stereo output the picture is presented as it is.
    if (!(s.presentFrame && s.presentFrame(dc))) gl().SwapBuffers(dc);
  }

  g_fc.insideSwap = 0;
  if (s.rendererIsSetUp && s.rendererIsSetUp()) call(s.rendererEndOfFrame);
}

}  // namespace camera

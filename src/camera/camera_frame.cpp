#include "camera/camera_frame.h"

#include <cmath>
#include <cstring>

#include "camera/camera_geometry.h"
#include "camera/camera_tracker.h"
#include "platform/platform_gl.h"
#include "settings/settings_host.h"
#include "camera/camera_frame_internal.h"
#include "settings/settings_store.h"
#include "filters/filter_pipeline.h"
#include "settings/settings_records.h"
#include "table/table_sequence.h"
#include "tracking/tracking_clock.h"
#include "tracking/tracking_head.h"

namespace camera {
namespace {
FrameCamera g_fc;
constexpr double kPi = 3.14159265358979323846;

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
int32_t frameNumber() { return g_fc.frameNumber; }
void advanceFrame() { ++g_fc.frameNumber; }
void enterSwap() { g_fc.insideSwap = 1; }
void leaveSwap() { g_fc.insideSwap = 0; }
bool insideSwap() { return g_fc.insideSwap != 0; }
bool mainFrameOpen() { return g_fc.mainFrameOpen != 0; }
void closeMainFrame() { g_fc.mainFrameOpen = 0; }
bool stereoActive() { return g_fc.stereo3DActive != 0; }
void setStereoActive(bool on) { g_fc.stereo3DActive = on ? 1 : 0; }
void setEyeViewport(int32_t x, int32_t y, int32_t w, int32_t h) {
  int32_t* v = g_fc.eyeViewport;
  v[0] = x;
  v[1] = y;
  v[2] = w;
  v[3] = h;
}
void clearEyeViewport() { g_fc.eyeViewport[0] = -1; }
void setEyeConfined(bool confined) { g_fc.eyeConfined = confined ? 1 : 0; }
void setHostMatrix(const float m[16]) { std::memcpy(g_fc.hostMatrix, m, sizeof g_fc.hostMatrix); }
void resetFrameCamera() { g_fc = FrameCamera{}; }
const double* tableTransform() { return g_fc.tableTransform; }

void setBallInputs(double ballAlong, double ballAcross) {
  g_fc.ballAlong = ballAlong;
  g_fc.ballAcross = ballAcross;
}

void publishTrackingFacts() {
  const settings::HostSettings& hs = settings::hostSettings();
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
  settings::hostArcadeCamera(e);
  lookAtRotation(e, g_fc.expectedArcadeOrientation);
}

void ScreenMapping(float M[16]) {
  const settings::HostSettings& hs = settings::hostSettings();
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
  table::animateTableTransform(T, tracking::trackingNowMs());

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

bool hostInArcadeView() {
  const int32_t sign = g_fc.hostViewSign;
  if (sign != 0 && sign >= -10 && sign <= 10) {
    g_fc.hostViewSign = sign < 0 ? sign - 1 : sign + 1;
    return g_fc.hostViewSign < 0;
  }
  return !g_fc.hostOwnCamera;
}

ForceArcadeToggle ToggleForceArcadeMode() {
  const bool hostArcade = hostInArcadeView();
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

}  // namespace camera

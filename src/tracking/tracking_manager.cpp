#include "tracking/tracking_manager.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "filters/filter_pipeline.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_filter_tester.h"
#include "tracking/tracking_sample_history.h"
#include "tracking/tracking_clock.h"
#include "tracking/tracking_head.h"
#include "tracking/tracking_ir_capture.h"
#include "tracking/tracking_ir_head.h"
#include "tracking/tracking_manager_internal.h"

namespace tracking {
namespace {

// Written by plug-in and Wiimote threads, read by the frame thread: guarded by inputMutex.
// Lock order: inputMutex, then the history mutex (pushes store their sample while holding it).
struct SharedInput {
  std::mutex mutex;
  TrackingInput input;
  IrInput ir{{-1, -1, -1, -1, -1, -1, -1, -1}, 0, {-1, -1, -1, -1, -1, -1, -1, -1}, 0};
  IrStepFn capture = CaptureStep;
  IrStepFn headComputation = LocateHead;
  // The last real-world position pushed; realSource while it is the input's source (a raw push
  // clears it), so that each frame converts it with the current cabinet transform, as W converts
  // the raw point.
  CameraToWorld realToWorld{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false};
  Vec3 realPoint;
  bool realSource = false;
  // The two eyes of the last real-world two-eye push (realEyes while they belong to realPoint).
  Vec3 realFirst, realSecond;
  bool realEyes = false;
  // Set by a world-point push (ZAX_testing_SetCamXYZ), cleared by every other push: the world
  // point of the trackers 144 to 152 counts only then.
  bool worldSource = false;
};

SharedInput& shared() {
  static SharedInput s;
  return s;
}

// W lives in the stereo calibration record; read and written under the input lock.
CameraToWorld lockedW() {
  const StereoCalibration& r = stereoCalibration();
  CameraToWorld w;
  std::memcpy(w.m, r.W, sizeof w.m);
  w.valid = r.wValid != 0;
  return w;
}
void setLockedW(const double* m, bool valid) {
  StereoCalibration& r = stereoCalibration();
  if (m) std::memcpy(r.W, m, sizeof r.W);
  r.wValid = valid ? 1 : 0;
}
constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Frame-thread state.
struct FrameState {
  int32_t frameNumber = -1;
  bool hostOwnCamera = false;
  Vec3 hostCameraPosition;
  double slantedTableLength = 0;
  double screenHeightInches = 0;
  Vec3 eyeAxisOffset{1, 0, 0};

  bool cacheValid = false;
  int32_t cachedFrame = -1;
  Vec3 cachedPosition;

  int activeIndex = -1;

  int32_t updateTrackerId = -1;
  void (*updatePlayerPosition)() = nullptr;

  TrackingSystemEntries hooks;
};

FrameState& fs() {
  static FrameState s;
  return s;
}

HeadSample makeSample(double sourceMs, Vec3 p, Vec3 axis) {
  return HeadSample{0, sourceMs, p.x, p.y, p.z, axis.x, axis.y, axis.z};
}

void applyEyeShift(double& x, double& y, double& z) {
  const FrameState& f = fs();
  if (!f.hooks.eyeShiftSign) return;
  const int sign = f.hooks.eyeShiftSign();
  if (sign == 0) return;
  const double k = settings::globalBlock().eyeSeparationCm * (sign > 0 ? 1.0 : -1.0);
  x += f.eyeAxisOffset.x * k;
  y += f.eyeAxisOffset.y * k;
  z += f.eyeAxisOffset.z * k;
}

void storeIr(SharedInput& s, const double* p1, int c1, const double* p2, int c2) {
  for (int i = 0; i < 8; ++i) {
    s.ir.points1[i] = p1 ? p1[i] : -1;
    s.ir.points2[i] = p2 ? p2[i] : -1;
  }
  s.ir.count1 = p1 ? (c1 < 0 ? 0 : (c1 > 4 ? 4 : c1)) : 0;
  s.ir.count2 = p2 ? (c2 < 0 ? 0 : (c2 > 4 ? 4 : c2)) : 0;
}

// A new source starts from nothing: no sample, no time, no point of the previous source (whose
// world point would otherwise count for up to a second). Called under the input lock, so a push
// racing the change either lands before it (and is cleared) or checks its identifier after it.
void forgetSourceLocked(SharedInput& s) {
  s.input = TrackingInput{};
  s.realPoint = s.realFirst = s.realSecond = {};
  s.realSource = s.realEyes = false;
  s.worldSource = false;
  ResetHistory();
}

bool isWorldTracker(int32_t id) { return id >= 144 && id <= 152; }

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The eye axis of a sample from two world points, as the two-eye pushes give it.
Vec3 sampleEyeAxis(Vec3 a, Vec3 b) {
  const double sign = (b.x - a.x) < 0 ? -1.0 : 1.0;
  return {std::abs(b.x - a.x), sign * (b.y - a.y), sign * (b.z - a.z)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared with the hold mode and the outside program's interface (tracking_manager_internal.h)

int32_t liveCameraMode() {
  return std::atomic_ref<int32_t>(settings::liveProfile().cameraMode).load(std::memory_order_relaxed);
}

void switchCameraMode(int32_t mode, bool forgetSource) {
  SharedInput& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::atomic_ref<int32_t>(settings::liveProfile().cameraMode).store(mode, std::memory_order_relaxed);
  if (forgetSource) forgetSourceLocked(s);
}

Vec3 staticCamPosition() {
  const settings::ProfileRecord& p = settings::liveProfile();
  return {p.camPos[0], p.camPos[1], p.camPos[2]};
}

TrackerPluginEntries& trackerPluginEntries() {
  static TrackerPluginEntries entries;
  return entries;
}

void stopTrackerPlugin(int index) {
  if (index >= 0 && trackerPluginEntries().stop) trackerPluginEntries().stop(index);
}

void startTrackerPlugin(int index) {
  if (index < 0) return;
  // A tracker that pushes real positions from its first datagram on needs the transform already.
  publishRealToWorld();
  if (trackerPluginEntries().start) trackerPluginEntries().start(index);
}

int trackerIndexForMode(int32_t mode) {
  const TrackerPluginEntries& e = trackerPluginEntries();
  return e.indexForMode ? e.indexForMode(mode) : -1;
}

int32_t trackerIdForMode(int32_t mode) {
  const TrackerPluginEntries& e = trackerPluginEntries();
  return e.idForMode ? e.idForMode(mode) : -1;
}

int currentTrackerIndex() { return trackerIndexForMode(liveCameraMode()); }

void setActivePluginIndex(int index) { fs().activeIndex = index; }

// ---------------------------------------------------------------------------------------------
// Frame-side setters

void setFrameNumber(int32_t frameNumber) { fs().frameNumber = frameNumber; }
int32_t frameNumber() { return fs().frameNumber; }

void setHostCamera(bool hostOwnCamera, const double hostCameraPosition[3]) {
  fs().hostOwnCamera = hostOwnCamera;
  if (hostCameraPosition) fs().hostCameraPosition = {hostCameraPosition[0], hostCameraPosition[1], hostCameraPosition[2]};
}

namespace {
std::atomic<double> g_sharedTableLength{0}, g_sharedScreenHeight{0};
}

void setScreenGeometry(double slantedTableLength, double screenHeightInches) {
  fs().slantedTableLength = slantedTableLength;
  fs().screenHeightInches = screenHeightInches;
  g_sharedTableLength.store(slantedTableLength, std::memory_order_relaxed);
  g_sharedScreenHeight.store(screenHeightInches, std::memory_order_relaxed);
}

void screenGeometry(double& slantedTableLength, double& screenHeightInches) {
  slantedTableLength = g_sharedTableLength.load(std::memory_order_relaxed);
  screenHeightInches = g_sharedScreenHeight.load(std::memory_order_relaxed);
}

void setEyeAxisOffset(const double offset[3]) {
  if (offset) fs().eyeAxisOffset = {offset[0], offset[1], offset[2]};
}

void eyeAxisOffset(double out[3]) {
  out[0] = fs().eyeAxisOffset.x;
  out[1] = fs().eyeAxisOffset.y;
  out[2] = fs().eyeAxisOffset.z;
}

// ---------------------------------------------------------------------------------------------
// W and the input

void setCameraToWorld(const double rowMajor[16], bool valid) {
  SharedInput& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  setLockedW(rowMajor, valid && rowMajor);
}

CameraToWorld cameraToWorld() {
  SharedInput& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  return lockedW();
}

Vec3 applyCameraToWorld(const CameraToWorld& w, Vec3 p) {
  if (!w.valid) return {0, 0, 0};
  const double* m = w.m;
  return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
          m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

void setRealToWorld(const double rowMajor[16], bool valid) {
  SharedInput& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (rowMajor) std::memcpy(s.realToWorld.m, rowMajor, sizeof s.realToWorld.m);
  s.realToWorld.valid = valid && rowMajor;
}

CameraToWorld realToWorld() {
  SharedInput& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.realToWorld;
}

void publishRealToWorld() {
  if (fs().hooks.publishRealToWorld) fs().hooks.publishRealToWorld();
}

TrackingInput trackingInputSnapshot() {
  SharedInput& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.input;
}

void setTrackedWorldPoint(Vec3 p) {
  SharedInput& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.input.worldPoint = p;
}

// ---------------------------------------------------------------------------------------------
// Pushes

int32_t currentTrackerId() { return trackerIdForMode(liveCameraMode()); }

int pushRawXYZ(int32_t id, Vec3 p, const double* sourceTime) {
  SharedInput& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  const int32_t current = currentTrackerId();
  if (current < 0 || id != current) return current;
  const double now = trackingNowMs();
  s.input.lastUpdateMs = now;
  s.input.rawPoint = p;
  s.realSource = s.worldSource = false;
  PushSample(makeSample(sourceTime ? *sourceTime : now, applyCameraToWorld(lockedW(), p), {1, 0, 0}));
  return 0;
}

int pushRawXYZ2Eyes(int32_t id, Vec3 p1, Vec3 p2, const double* sourceTime) {
  SharedInput& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  const int32_t current = currentTrackerId();
  if (current < 0 || id != current) return current;
  const double now = trackingNowMs();
  s.input.lastUpdateMs = s.input.twoEyeMs = now;
  s.realSource = s.worldSource = false;
  s.input.firstEye = p1;
  s.input.secondEye = p2;
  s.input.rawPoint = (p1 + p2) * 0.5;
  const Vec3 a = applyCameraToWorld(lockedW(), p1);
  const Vec3 b = applyCameraToWorld(lockedW(), p2);
  PushSample(makeSample(sourceTime ? *sourceTime : now, applyCameraToWorld(lockedW(), s.input.rawPoint),
                        sampleEyeAxis(a, b)));
  return 0;
}

namespace {

// Both real-world pushes: the identifier rule, then the position (and eyes) for the frame to
// convert with the cabinet transform it publishes.
int pushReal(int32_t id, Vec3 mid, const Vec3* eyes, double sourceTime) {
  SharedInput& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  const int32_t current = currentTrackerId();
  if (current < 0 || id != current) return current;
  if (!finite(mid) || (eyes && (!finite(eyes[0]) || !finite(eyes[1]))) || !std::isfinite(sourceTime))
    return kPushRejected;
  s.worldSource = false;
  const double now = trackingNowMs();
  s.input.lastUpdateMs = now;
  // No camera-space point: the raw point stays zero, so the frame takes the real one.
  s.input.rawPoint = {0, 0, 0};
  s.realPoint = mid;
  s.realSource = true;
  s.realEyes = eyes != nullptr;
  Vec3 axis{1, 0, 0};
  if (eyes) {
    s.input.twoEyeMs = now;
    s.realFirst = eyes[0];
    s.realSecond = eyes[1];
    axis = sampleEyeAxis(applyCameraToWorld(s.realToWorld, eyes[0]), applyCameraToWorld(s.realToWorld, eyes[1]));
  }
  s.input.worldPoint = applyCameraToWorld(s.realToWorld, mid);
  PushSample(makeSample(sourceTime, s.input.worldPoint, axis));
  return 0;
}

}  // namespace

int pushRealXYZ(int32_t id, Vec3 real, double sourceTime) { return pushReal(id, real, nullptr, sourceTime); }

int pushRealXYZ2Eyes(int32_t id, Vec3 first, Vec3 second, double sourceTime) {
  const Vec3 eyes[2] = {first, second};
  return pushReal(id, (first + second) * 0.5, eyes, sourceTime);
}

int pushRawCam(const double* points1, int count1, const double* points2, int count2) {
  SharedInput& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  const double now = trackingNowMs();
  if (count1 > 0 || count2 > 0) s.input.lastUpdateMs = now;
  s.realSource = s.worldSource = false;
  storeIr(s, points1, count1, points2, count2);
  s.capture(s.ir, s.input, now);
  s.headComputation(s.ir, s.input, now);
  Vec3 axis{1, 0, 0};
  if (settings::globalBlock().stereoMode != 0 && std::abs(s.input.twoEyeMs - s.input.lastUpdateMs) < 100) {
    axis = applyCameraToWorld(lockedW(), s.input.secondEye) - applyCameraToWorld(lockedW(), s.input.firstEye);
    if (axis.x < 0) axis = axis * -1.0;
  }
  PushSample(makeSample(now, applyCameraToWorld(lockedW(), s.input.rawPoint), axis));
  return 0;
}

void handleIrReport(const double* points1, int count1, const double* points2, int count2) {
  SharedInput& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  const double now = trackingNowMs();
  storeIr(s, points1, count1, points2, count2);
  s.capture(s.ir, s.input, now);
  s.headComputation(s.ir, s.input, now);
}

IrInput irInput() {
  SharedInput& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.ir;
}

void setIrCaptureStep(IrStepFn fn) {
  SharedInput& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.capture = fn ? fn : CaptureStep;
}

void setIrHeadComputation(IrStepFn fn) {
  SharedInput& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.headComputation = fn ? fn : LocateHead;
}

int testingSetCamXYZ(Vec3 p) {
  SharedInput& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.input.lastUpdateMs = trackingNowMs();
  s.input.worldPoint = p;
  s.realSource = false;
  s.worldSource = true;
  PushSample(makeSample(historyNowMs(), p, {1, 0, 0}));
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Tracker plug-ins

void ActivateModeTracker() {
  FrameState& f = fs();
  const int index = currentTrackerIndex();
  if (index == f.activeIndex) return;
  {
    SharedInput& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    forgetSourceLocked(s);
  }
  stopTrackerPlugin(f.activeIndex);
  f.activeIndex = index;
  startTrackerPlugin(index);
}

int activePluginIndex() { return fs().activeIndex; }

void stopActiveTrackerPlugin() {
  FrameState& f = fs();
  stopTrackerPlugin(f.activeIndex);
  f.activeIndex = -1;
}

// ---------------------------------------------------------------------------------------------
// The per-frame head position

Vec3 eyeAxisFromVector(Vec3 v, Vec3 previous, double L, double Hs) {
  const double len = length(v);
  if (!(len >= 0.5) || !(L > 0) || !(Hs > 0)) return previous;
  return v * (L / (Hs * 2.54 * 2 * len));
}

void ComputeHeadPosition(double& x, double& y, double& z) {
  FrameState& f = fs();
  if (f.cacheValid && f.frameNumber == f.cachedFrame) {
    x = f.cachedPosition.x;
    y = f.cachedPosition.y;
    z = f.cachedPosition.z;
    applyEyeShift(x, y, z);
    return;
  }
  f.cacheValid = true;
  f.cachedFrame = f.frameNumber;
  publishRealToWorld();
  const double now = trackingNowMs();
  settings::GlobalBlock& g = settings::globalBlock();
  const int32_t mode = liveCameraMode();
  const int32_t trackerId = trackerIdForMode(mode);

  // 2. Plug-in per-frame calls and the automatic filter settings.
  const TrackerPluginEntries& plugins = trackerPluginEntries();
  if (plugins.arcadeMode) plugins.arcadeMode((g.forceArcadeMode || !f.hostOwnCamera) ? 1 : 0);
  if (trackerId != f.updateTrackerId) {
    f.updateTrackerId = trackerId;
    const int index = trackerIndexForMode(mode);
    f.updatePlayerPosition = index >= 0 && plugins.updatePlayerPosition ? plugins.updatePlayerPosition(index) : nullptr;
  }
  if (f.updatePlayerPosition) f.updatePlayerPosition();
  filters::UpdateFilterStatus(mode, trackerId);

  // 3. The host's own camera.
  Vec3 pos;
  if (f.hostOwnCamera) {
    pos = f.hostCameraPosition;
  } else {
    // 4-8. Sources, falling back to the Static Cam position.
    TrackingInput in;
    bool worldPointPushed = false;
    {
      SharedInput& s = shared();
      std::lock_guard<std::mutex> lock(s.mutex);
      if (mode >= kFirstPluginMode) {
        TrackingInput& live = s.input;
        if (isWorldTracker(trackerId) && s.worldSource) {
          // These trackers may deliver world positions; their raw points convert like any other.
        } else if (s.realSource) {
          live.worldPoint = applyCameraToWorld(s.realToWorld, s.realPoint);
          if (s.realEyes && std::abs(live.twoEyeMs - live.lastUpdateMs) < 100 && g.stereoMode != 0) {
            const Vec3 a = applyCameraToWorld(s.realToWorld, s.realFirst);
            const Vec3 b = applyCameraToWorld(s.realToWorld, s.realSecond);
            f.eyeAxisOffset = eyeAxisFromVector(b.x > a.x ? b - a : a - b, f.eyeAxisOffset, f.slantedTableLength,
                                                f.screenHeightInches);
          }
        } else if (!isZero(live.rawPoint)) {
          if (std::abs(live.twoEyeMs - live.lastUpdateMs) < 100 && g.stereoMode != 0) {
            live.rawPoint = (live.firstEye + live.secondEye) * 0.5;
            const Vec3 a = applyCameraToWorld(lockedW(), live.firstEye);
            const Vec3 b = applyCameraToWorld(lockedW(), live.secondEye);
            f.eyeAxisOffset = eyeAxisFromVector(b.x > a.x ? b - a : a - b, f.eyeAxisOffset, f.slantedTableLength,
                                                f.screenHeightInches);
          }
          live.worldPoint = applyCameraToWorld(lockedW(), live.rawPoint);
        }
      }
      in = s.input;
      worldPointPushed = s.worldSource;
    }
    const bool stale = in.lastUpdateMs == 0 || now - in.lastUpdateMs > 1000;
    pos = staticCamPosition();
    if (mode == kModeZovevUvu) pos = pos + SwayOffset(now);
    // A source's position counts only while it is fresh; a stale source gives the fallback back,
    // the world-point trackers included.
    bool fromSource = false;
    if (!stale && (mode == kModeWiiMoteCam || mode >= kFirstPluginMode)) {
      const bool worldTracker = mode >= kFirstPluginMode && isWorldTracker(trackerId);
      if ((worldTracker && worldPointPushed) || in.worldPoint.y > 5) {
        pos = in.worldPoint;
        fromSource = true;
      }
    }
    // 9. Tester dot at the source position.
    QueueDot(pos.x, pos.y, pos.z, {255, 255, 255, 255});
    // 10-11. The fake camera and the filter stage. Input time: the time of the source's last
    // position while the position is the source's; for a fallback position (no source, a stale
    // one, one below the table) the frame's own clock reading, so that the filters move on to it.
    double inputTime = fromSource ? in.lastUpdateMs : now;
    if (mode == kModeZovevUvu && testerSettings().fakeCamera) {
      pos = staticCamPosition() + SwayOffset(now - testerSettings().camDelayMs);
      double t = now;
      FakeCamera(pos, t);
      inputTime = t;
    }
    filters::ApplyFilter(pos, inputTime, fromSource);
    // 12. Hold modes.
    pos = applyHoldMode(pos);
  }
  f.cachedPosition = pos;
  x = pos.x;
  y = pos.y;
  z = pos.z;
  applyEyeShift(x, y, z);
}

// ---------------------------------------------------------------------------------------------
// What the manager asks of subsystems above it

void setTrackingSystemEntries(const TrackingSystemEntries& hooks) { fs().hooks = hooks; }
TrackingSystemEntries& trackingSystemEntries() { return fs().hooks; }

void resetTrackerManager() {
  {
    SharedInput& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.input = TrackingInput{};
    setLockedW(kIdentity, false);
    std::memcpy(s.realToWorld.m, kIdentity, sizeof kIdentity);
    s.realToWorld.valid = false;
    s.realPoint = {};
    s.realSource = false;
    storeIr(s, nullptr, 0, nullptr, 0);
    s.capture = CaptureStep;
    s.headComputation = LocateHead;
  }
  fs() = FrameState{};
  resetHoldMode();
  resetOutsideProgram();
  ResetHistory();
}

}  // namespace tracking

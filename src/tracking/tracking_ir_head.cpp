#include "tracking/tracking_ir_head.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "settings/settings_records.h"
#include "tracking/tracking_head.h"
#include "tracking/tracking_ir_calibrate.h"
#include "tracking/tracking_ir_triangulate.h"

namespace tracking {
namespace {

constexpr int kMaxPairEvaluations = 16;

double dist(Vec3 a, Vec3 b) { return length(a - b); }

// Settings edited by the menu on the rendering thread, read here on a Wiimote thread.
template <typename T>
T relaxed(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

// Speed of a move of d world units in dtMs milliseconds, inches per second.
double speedInches(double d, const IrHeadParams& p, double dtMs) { return d * p.inchesPerWorld * 1000.0 / dtMs; }

bool tooFast(Vec3 to, const IrHeadState& st, const IrHeadParams& p, double now) {
  return speedInches(dist(to, st.previousHead), p, now - st.lastMeasurementMs) > p.maxHeadSpeed;
}

// Centimetres to world units: / 2.54 x L / Hs (unbounded while the geometry is unknown).
double cmToWorld(double cm, const IrHeadParams& p) {
  return p.inchesPerWorld > 0 ? cm / 2.54 / p.inchesPerWorld : INFINITY;
}

bool oneLed(const IrCandidate* c, int n, TrackingInput& in, double now, const IrHeadParams& p, IrHeadState& st) {
  int best = 0;
  if (st.firstLock) {
    for (int k = 1; k < n; ++k)
      if (c[k].camera.y > c[best].camera.y) best = k;
    st.firstLock = false;
  } else {
    for (int k = 1; k < n; ++k)
      if (dist(c[k].world, st.previousHead) < dist(c[best].world, st.previousHead)) best = k;
    if (tooFast(c[best].world, st, p, now)) return false;
  }
  st.previousHead = in.worldPoint = c[best].world;
  in.rawPoint = c[best].camera;
  st.lastMeasurementMs = in.lastUpdateMs = now;
  return true;
}

bool twoLeds(const IrCandidate* c, int n, TrackingInput& in, double now, const IrHeadParams& p, IrHeadState& st) {
  int uses0[4] = {}, uses1[4] = {};
  for (int k = 0; k < n; ++k) {
    ++uses0[c[k].dot0];
    ++uses1[c[k].dot1];
  }
  int distinct0 = 0, distinct1 = 0, most = 0;
  for (int i = 0; i < 4; ++i) {
    distinct0 += uses0[i] > 0;
    distinct1 += uses1[i] > 0;
    most = std::max(most, std::max(uses0[i], uses1[i]));
  }
  const int k = std::min(distinct0, distinct1);
  if (k < 2) return false;
  int a = 0, b = 1;
  // The pair search's memory, kept only when the measurement is accepted.
  Vec3 newLed[2] = {st.previousLed[0], st.previousLed[1]};
  double newPairSum = st.previousPairSum;
  if (!(most <= 1 && k == 2)) {
    const double limit = 2 * cmToWorld(p.maxLedSeparationCm, p);
    const bool noPrevious = isZero(st.previousLed[0]) && isZero(st.previousLed[1]);
    double bestCost = INFINITY, bestSum = 0;
    int evaluations = 0;
    bool found = false;
    for (int i = 0; i < n && evaluations < kMaxPairEvaluations; ++i) {
      for (int j = i + 1; j < n && evaluations < kMaxPairEvaluations; ++j) {
        if (c[i].dot0 == c[j].dot0 || c[i].dot1 == c[j].dot1) continue;
        const Vec3 d = c[i].world - c[j].world;
        const double s = 2 * length(d);
        if (s >= limit) continue;
        ++evaluations;
        const double adjusted = st.previousPairSum > 0 ? s + std::abs(st.previousPairSum - s) : s;
        double cost;
        if (noPrevious) {
          cost = (1000 - std::abs(d.x)) + std::abs(d.y) + adjusted;
        } else {
          const Vec3 L1 = st.previousLed[0], L2 = st.previousLed[1];
          cost = adjusted + std::min(dist(c[i].world, L1) + dist(c[j].world, L2),
                                     dist(c[j].world, L1) + dist(c[i].world, L2));
        }
        if (cost < bestCost) {
          bestCost = cost;
          bestSum = s;
          a = i;
          b = j;
          found = true;
        }
      }
    }
    if (!found) {
      a = 0;
      b = 1;
    }
    newLed[0] = c[a].world;
    newLed[1] = c[b].world;
    newPairSum = found ? bestSum : 0;
  }
  const IrCandidate& left = c[b].world.x < c[a].world.x ? c[b] : c[a];
  const IrCandidate& right = &left == &c[a] ? c[b] : c[a];
  const Vec3 m = (left.world + right.world) * 0.5;
  if (tooFast(m, st, p, now)) return false;
  const Vec3 lr = right.world - left.world;
  const double d2 = lr.x * lr.x + lr.y * lr.y + lr.z * lr.z;
  if (d2 < 1) return false;
  const double d = std::sqrt(d2);
  const double h = cmToWorld(p.eyeSeparationCm / 2, p);
  double t = 0.5;
  if (p.eye == 0) t = 0.5 - h / d;
  if (p.eye == 2) t = 0.5 + h / d;
  if (!std::isfinite(t)) t = 0.5;  // unknown screen geometry: the centre
  st.previousHead = m;
  st.previousLed[0] = newLed[0];
  st.previousLed[1] = newLed[1];
  st.previousPairSum = newPairSum;
  in.firstEye = left.camera;
  in.secondEye = right.camera;
  in.worldPoint = left.world * (1 - t) + right.world * t;
  in.rawPoint = left.camera * (1 - t) + right.camera * t;
  in.twoEyeMs = st.lastMeasurementMs = in.lastUpdateMs = now;
  return true;
}

}  // namespace

int irCandidates(const IrInput& ir, const StereoCalibration& cal, const CameraToWorld& w, IrCandidate out[16]) {
  const int n0 = std::clamp(ir.count1, 0, 4), n1 = std::clamp(ir.count2, 0, 4);
  int n = 0;
  for (int i = 0; i < n0; ++i)
    for (int j = 0; j < n1; ++j) {
      Vec3 p;
      double error;
      if (!Triangulate(cal, ir.points1[i * 2], ir.points1[i * 2 + 1], ir.points2[j * 2], ir.points2[j * 2 + 1], p,
                       error))
        continue;
      if (!(error <= 5 * cal.quality) || !(p.z >= 0)) continue;
      out[n++] = {p, error, applyCameraToWorld(w, p), i, j};
    }
  return n;
}

bool locateHead(const IrInput& ir, TrackingInput& input, double now, const StereoCalibration& cal,
                const CameraToWorld& w, const IrHeadParams& p, IrHeadState& state) {
  const bool two = p.numLeds == 1;
  if (ir.count1 < 1 || ir.count2 < 1) return false;
  if (two && (ir.count1 < 2 || ir.count2 < 2)) return false;
  IrCandidate c[16];
  const int n = irCandidates(ir, cal, w, c);
  if (n == 0) return false;
  state.triangulated = true;
  if (now == state.lastMeasurementMs) return false;
  return two ? twoLeds(c, n, input, now, p, state) : oneLed(c, n, input, now, p, state);
}

IrHeadState& irHeadState() {
  static IrHeadState s;
  return s;
}

void LocateHead(const IrInput& ir, TrackingInput& input, double trackingNow) {
  const settings::GlobalBlock& g = settings::globalBlock();
  IrHeadParams p;
  p.numLeds = relaxed(g.numLeds);
  p.eye = relaxed(g.eye);
  p.maxHeadSpeed = relaxed(g.maxHeadSpeed);
  p.maxLedSeparationCm = relaxed(g.maxLedSeparationCm);
  p.eyeSeparationCm = relaxed(g.eyeSeparationCm);
  double L = 0, Hs = 0;
  screenGeometry(L, Hs);
  p.inchesPerWorld = L > 0 && Hs > 0 ? Hs / L : 0;
  // Runs under the manager's input lock, which also guards W.
  const StereoCalibration cal = stereoCalibrationSnapshot();
  CameraToWorld w;
  std::copy(cal.W, cal.W + 16, w.m);
  w.valid = cal.wValid != 0;
  IrHeadState& st = irHeadState();
  locateHead(ir, input, trackingNow, cal, w, p, st);
  // The record notes that the calibration has been used (it is saved with it, never read).
  if (st.triangulated && !cal.triangulationUsed) markTriangulationUsed();
}

bool triangulateDots(const double dots[4], double out[3]) {
  const StereoCalibration cal = stereoCalibrationSnapshot();
  Vec3 p;
  double error;
  if (!Triangulate(cal, dots[0], dots[1], dots[2], dots[3], p, error)) return false;
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
  return true;
}

}  // namespace tracking

#include "filters/filter_blocks.h"

#include <algorithm>
#include <cmath>

#include "tracking/tracking_filter_tester.h"

namespace filters {
namespace {

double clampd(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
double sgn(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }
bool anyNan(const Vec3& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }
double& axis(Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
double axis(const Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

void dot(const Vec3& p, double lift, tracking::DotColour c) { tracking::QueueDot(p.x, p.y, p.z + lift, c); }

}  // namespace

double InputTimeHold::run(const Vec3& position, double inputTime) {
  if (position == previous && previousTime != inputTime && std::abs(previousTime - inputTime) < 100)
    inputTime = previousTime;
  previous = position;
  previousTime = inputTime;
  return inputTime;
}

void SmoothingStep::run(Vec3& position, double sampleTime, double now, const Params& p) {
  const Vec3 in = position;
  if (anyNan(in)) return;
  if (!restart && now - tU > 3000) restart = true;
  for (Vec3* P : {&P0, &P1, &P2}) {
    for (int i = 0; i < 3; ++i) {
      double& c = axis(*P, i);
      if (std::isnan(c)) c = axis(in, i);
      if (std::abs(c) > 10000) c = c > 0 ? 10000 : -10000;
    }
  }
  if (restart) {
    P0 = P1 = P2 = R = in;
    tU = sampleTime;
    dt = 1000;
    restart = false;
    lastOutput = in;
    dot(P0, 100, {255, 0, 255, 255});
    dot(P1, 100, {255, 64, 255, 255});
    dot(P2, 100, {255, 128, 255, 255});
    return;
  }
  Vec3 out;
  if (in != R || sampleTime - tU > 250) {
    dt = std::max(sampleTime - tU, 8.0);
    tU = sampleTime;
    R = in;
    const double m[3] = {p.m1, p.m2, p.m3};
    double g[3];
    for (int k = 0; k < 3; ++k) g[k] = m[k] >= 0.01 ? 1.0 / m[k] : 100.0;
    Vec3 next;
    for (int i = 0; i < 3; ++i) {
      const double x = axis(in, i);
      const double Pk[3] = {axis(P0, i), axis(P1, i), axis(P2, i)};
      double N = Pk[0];
      for (int k = 0; k < 3; ++k) {
        const double D = x - Pk[k];
        const double T = sgn(D) * std::min(std::pow(std::max(std::abs(D) - p.minDist, 0.0) * g[k], p.exponent),
                                           1.2 * std::abs(D));
        N += T;
      }
      axis(next, i) = (x - Pk[0]) >= 0 ? std::min(N, x) : std::max(N, x);
    }
    P2 = P1;
    P1 = P0;
    P0 = next;
    if (p.interpolating) {
      const double f = clampd((now - sampleTime) / dt, 0, 1);
      out = P1 + (P0 - P1) * f;
    } else {
      out = P0;
    }
  } else if (p.interpolating) {
    const double f = clampd((now - tU) / dt, 0, 3);
    const Vec3 ext = (P0 - P1) * f;
    out = P1 + ext;
    // An extrapolation this far means the state ran away: start again on the next input.
    if (std::abs(ext.x) > 10000 || std::abs(ext.y) > 10000 || std::abs(ext.z) > 10000) restart = true;
  } else {
    out = P0;
  }
  dot(P0, 100, {0, 0, 255, 255});
  dot(P1, 100, {0, 0, 207, 255});
  dot(P2, 100, {0, 0, 159, 255});
  lastOutput = out;
  position = out;
}

void LinearPredictor::run(Vec3& position, double sampleTime, double now, int N, double a, double p) {
  N = std::clamp(N, 2, 10);
  const bool step = count == 0 || position != H[count - 1] || sampleTime - lastStep > 250;
  if (lastStep == -1 || anyNan(currentPrediction) || anyNan(previousPrediction))
    currentPrediction = previousPrediction = position;
  Vec3 out = position;
  if (step) {
    if (count > N) {
      std::copy(H + (count - N), H + count, H);
      count = N;
    } else if (count < N) {
      H[count++] = position;
    } else {
      std::copy(H + 1, H + count, H);
      H[count - 1] = position;
    }
    double g = sampleTime - lastStep;
    if (g > 1000 || g < -0.1) g = 1000;
    if (g < 2) g = 2;
    lastStep = sampleTime;
    for (int i = 0; i < count; ++i) dot(H[i], 150, {0, 192, 0, 255});
    if (count >= 3) {
      interval = g;
      const int n = count;
      const double inc = 2 * a / (n - 2);
      Vec3 v;
      double sumI = 0;
      for (int i = 1; i <= n - 1; ++i) {
        const double w = (1 - a) + inc * (i - 1);
        v = v + (H[i] - H[0]) * w;
        sumI += i;
      }
      if (sumI < 0.01) sumI = 1;
      const Vec3 prediction = H[0] + v * ((n - 1 + p) / sumI);
      previousPrediction = currentPrediction;
      currentPrediction = prediction;
      const double f = clampd((now - lastStep) / interval, 0, 2);
      out = previousPrediction + (currentPrediction - previousPrediction) * f;
    }
  } else {
    if (std::isnan(interval)) interval = 1000;
    if (interval < 2) interval = 2;
    for (int i = 0; i < count; ++i) dot(H[i], 150, {255, 0, 255, 255});
    const double f = clampd((now - lastStep) / interval, 0, 1);
    out = previousPrediction + (currentPrediction - previousPrediction) * f;
  }
  dot(out, 150, {255, 255, 255, 255});
  position = out;
}

void QuadraticPredictor::run(Vec3& position, double sampleTime, double now, double F) {
  // 1. Forget samples more than 250 ms before this one.
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (!(samples[i].t < sampleTime - 250)) samples[kept++] = samples[i];
  count = kept;
  // 2. New input?
  bool isNew = count == 0;
  if (count > 0) {
    const Timed& L = samples[count - 1];
    isNew = position.x != L.x || position.y != L.y || position.z != L.z || std::abs(sampleTime - L.t) > 0.0000001;
    if (std::abs(sampleTime - L.t) > 500) sampleTime = now;
  }
  if (isNew) {
    if (count == 8) {
      std::copy(samples + 1, samples + 8, samples);
      count = 7;
    }
    samples[count++] = Timed{position.x, position.y, position.z, sampleTime};
    // 3. Velocity, acceleration, means.
    const Timed& L = samples[count - 1];
    meanInterval = count > 1 ? (L.t - samples[0].t) / (count - 1) : NAN;
    Vec3 num;
    double den = 0;
    Vec3 M{L.x, L.y, L.z};
    double tM = L.t;
    for (int i = 0; i < count - 1; ++i) {
      const Timed& S = samples[i];
      num = num + Vec3{L.x - S.x, L.y - S.y, L.z - S.z};
      den += L.t - S.t;
      M = M + Vec3{S.x, S.y, S.z};
      tM += S.t;
    }
    M = M * (1.0 / count);
    tM /= count;
    const Vec3 v = den > 0.0000001 ? num * (1.0 / den) : Vec3{};
    Vec3 acc;
    const double sinceMean = std::abs(sampleTime - previousMeanTime);
    if (previousMeanTime != 0 && sinceMean > 0.0000001 && sinceMean < 250 && tM - previousMeanTime > 0.0000001)
      acc = (v - previousVelocity) * (1.0 / (tM - previousMeanTime));
    previousVelocity = v;
    previousMeanTime = tM;
    // 4. Gain: full look-ahead for slow moves, less for fast ones.
    const double speed2 = 2 * tracking::length(v);
    double g = 1;
    if (speed2 > 0.0000001) g = std::clamp(((1 / speed2) - 1) / 5 + 1, 0.7, 1.0);
    // 5. Target.
    const double base = now + meanInterval - 15 - tM;
    const double tau[3] = {g * F + base, g * F * 0.5 + base, base};
    for (int i = 0; i < 3; ++i) {
      const double c = axis(M, i) + axis(v, i) * tau[i] + axis(acc, i) * tau[i] * tau[i] / 2;
      (i == 0 ? target.x : (i == 1 ? target.y : target.z)) = c;
    }
    target.t = g * F + now + meanInterval - 15;
    if (std::isnan(target.x) || std::isnan(target.y) || std::isnan(target.z) || std::isnan(target.t))
      target = Timed{position.x, position.y, position.z, sampleTime};
  }
  // 6. Segment start.
  if (segmentStart.t == 0 || now - segmentStart.t > 1000) segmentStart = target;
  const Vec3 tgt{target.x, target.y, target.z};
  Vec3 start{segmentStart.x, segmentStart.y, segmentStart.z};
  if (tracking::length(start - tgt) > 300) {
    segmentStart = target;
    start = tgt;
  }
  // 7. Quadratic transition from the start through a control point to the target.
  Vec3 out;
  if (std::isnan(meanInterval)) {
    out = tgt;  // a single sample: no interval to move over
  } else {
    const double delta = std::clamp(meanInterval, 8.0, 100.0);
    const double span = target.t - segmentStart.t;
    const double s = std::abs(span) <= 0.0000001 ? 0.5 : (target.t - delta / 2 - segmentStart.t) / span;
    Vec3 control = start * (1 - s) + tgt * s;
    const double full = tracking::length(start - tgt);
    for (int guard = 0; guard < 64 && full > 0 && tracking::length(control - tgt) / full > 0.9; ++guard)
      control = (control + tgt) * 0.5;
    const double m = std::clamp((now - segmentStart.t) / delta, 0.0, 1.0);
    out = start * ((1 - m) * (1 - m)) + control * (2 * m * (1 - m)) + tgt * (m * m);
  }
  segmentStart = Timed{out.x, out.y, out.z, now};
  position = out;
}

void LatencyStage::run(Vec3& position, double now, double L, double d) {
  if (!(L > 0)) return;
  if (t0 == -1) {
    S = E = O = position;
    t0 = now;
    tO = now;
    return;
  }
  if (position != E) {
    for (int i = 0; i < 3; ++i) axis(S, i) = std::isnan(axis(O, i)) ? axis(position, i) : axis(O, i);
    t0 = tO;
    if (tracking::length(O - position) > d) E = position;
  }
  const double f = clampd((now - t0) / L, 0, 1);
  O = S * (1 - f) + E * f;
  tO = now;
  position = O;
}

}  // namespace filters

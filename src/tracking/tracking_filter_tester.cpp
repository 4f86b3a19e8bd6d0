#include "tracking/tracking_filter_tester.h"

#include <cmath>

#include "settings/settings_records.h"

namespace tracking {

Vec3 SwayOffset(const SwayAxis axes[3], double timeMs) {
  double out[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const SwayAxis& a = axes[i];
    if (!(a.interval > 0)) continue;
    const double u = (a.delay * 1000.0 + timeMs) / a.interval / 1000.0;
    out[i] = a.range * std::sin(6.283185307 * (u - std::floor(u)));
  }
  return {out[0], out[1], out[2]};
}

Vec3 SwayOffset(double timeMs) {
  const settings::ProfileRecord& p = settings::liveProfile();
  const SwayAxis axes[3] = {{p.swayX[0], p.swayX[1], p.swayX[2]},
                            {p.swayY[0], p.swayY[1], p.swayY[2]},
                            {p.swayZ[0], p.swayZ[1], p.swayZ[2]}};
  return SwayOffset(axes, timeMs);
}

TesterSettings& testerSettings() {
  static TesterSettings s;
  return s;
}

FakeCameraState& fakeCameraState() {
  static FakeCameraState s;
  return s;
}

uint32_t fakeRandomStep(uint32_t state) {
  const uint32_t v = state * 11u + 17u;
  return (v >> 7) | (v << 25);
}

void FakeCamera(Vec3& position, double& timeMs, FakeCameraState& st, const TesterSettings& ts) {
  if (st.nextFrameMs == -1 || !(st.nextFrameMs > timeMs)) {
    const double ipart = std::trunc(ts.camFpsInstability);
    // The instability is a menu value; beyond the int range it is meaningless, treat it as none.
    const int64_t h = (std::isfinite(ipart) && ipart > 0 && ipart < 2e7) ? static_cast<int64_t>(ipart) * 100 : 0;
    const uint32_t k1 = fakeRandomStep(st.random);
    const int64_t m = h > 0 ? static_cast<int64_t>(k1 % static_cast<uint64_t>(h)) : 0;
    const double interval = 1000.0 / (static_cast<double>(m) / 100.0 + ts.camFps);
    // A frame rate of 0 (or below) would stop the imitated camera for ever; it takes a new frame
    // on every call instead.
    st.nextFrameMs = (std::isfinite(interval) && interval > 0) ? interval + timeMs : timeMs;
    const uint32_t k2 = fakeRandomStep(k1);
    const uint32_t k3 = fakeRandomStep(k2);
    st.random = k3;
    const double r = ts.rndRange;
    st.held.y = position.y;
    st.held.z = (static_cast<double>(k2 % 12345u) / 12345.0 - 0.5) * r + position.z;
    st.held.x = (static_cast<double>(k3 % 12345u) / 12345.0 - 0.5) * r + position.x;
    st.heldMs = timeMs;
  }
  position = st.held;
  timeMs = st.heldMs;
  QueueDot(position.x, position.y, position.z, {0, 255, 0, 255});
}

void FakeCamera(Vec3& position, double& timeMs) { FakeCamera(position, timeMs, fakeCameraState(), testerSettings()); }

void DotQueue::push(double x, double y, double z, DotColour colour) {
  if (!testerSettings().showDots || count_ >= kCapacity) return;
  dots_[count_++] = Dot{x, y, z, colour};
}

DotQueue& dotQueue() {
  static DotQueue q;
  return q;
}

DotPlacement dotHudPosition(const Dot& dot, double k, double effW, double effH) {
  if (!(effW > 0)) return {540.0, 0.0};
  const double f = k * 1080.0 / effW;
  return {dot.x * f + 540.0, 1080.0 / effW * effH * 0.5 - dot.z * f};
}

}  // namespace tracking

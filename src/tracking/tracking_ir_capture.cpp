#include "tracking/tracking_ir_capture.h"

#include <algorithm>

#include "platform/platform_clock.h"

namespace tracking {

CalibrationCapture& calibrationCapture() {
  static CalibrationCapture c;
  return c;
}

bool captureFrame(const IrInput& ir, uint32_t nowMs, CalibrationCapture& c) {
  c.boardVisible.store(ir.count1 == 4, std::memory_order_relaxed);
  const int n = c.count.load(std::memory_order_acquire);
  if (n >= kCaptureFrames || ir.count1 != 4) return false;
  if (nowMs - c.lastCaptureMs.load(std::memory_order_relaxed) < kCaptureIntervalMs) return false;
  const double* cams[2] = {ir.points1, ir.points2};
  for (const double* p : cams)
    for (int i = 0; i < 8; ++i)
      if (!(p[i] >= 0 && p[i] <= 10000)) return false;  // also a camera missing one of the four
  for (int cam = 0; cam < 2; ++cam) {
    int order[4] = {0, 1, 2, 3};
    const double* p = cams[cam];
    std::stable_sort(order, order + 4, [p](int a, int b) { return p[a * 2] < p[b * 2]; });
    auto byY = [p](int a, int b) { return p[a * 2 + 1] < p[b * 2 + 1]; };
    std::stable_sort(order, order + 2, byY);
    std::stable_sort(order + 2, order + 4, byY);
    for (int k = 0; k < 4; ++k) {
      c.points[cam][n][k][0] = p[order[k] * 2];
      c.points[cam][n][k][1] = p[order[k] * 2 + 1];
    }
  }
  c.lastCaptureMs.store(nowMs, std::memory_order_relaxed);
  c.count.store(n + 1, std::memory_order_release);
  return true;
}

void CaptureStep(const IrInput& ir, TrackingInput&, double) { captureFrame(ir, platform::timerMs(), calibrationCapture()); }

void capturedImagePoints(const CalibrationCapture& c, int camera, int frames, double* out) {
  frames = std::clamp(frames, 0, kCaptureFrames);
  for (int f = 0; f < frames; ++f)
    for (int k = 0; k < 4; ++k) {
      out[(f * 4 + k) * 2] = c.points[camera][f][k][0];
      out[(f * 4 + k) * 2 + 1] = c.points[camera][f][k][1];
    }
}

}  // namespace tracking

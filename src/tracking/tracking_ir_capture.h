#pragma once
// Frame capture for the stereo calibration: while the calibration page runs, every IR input in
// which both cameras see the four board LEDs becomes a frame, at most one per 400 ms, 20 in all.
// Runs on the IR input's thread; the calibration sequence on the rendering thread reads the count.
#include <atomic>
#include <cstdint>

#include "tracking/tracking_manager.h"

namespace tracking {

constexpr int kCaptureFrames = 20;
constexpr uint32_t kCaptureIntervalMs = 400;

struct CalibrationCapture {
  std::atomic<int> count{0};              // frames captured, 0 .. 20
  double points[2][kCaptureFrames][4][2] = {};  // per camera, frame, point: x, y
  std::atomic<uint32_t> lastCaptureMs{0}; // multimedia time of the last capture
  std::atomic<bool> boardVisible{false};  // camera 0 saw exactly four dots in the last input
};
CalibrationCapture& calibrationCapture();

// One IR input at multimedia time nowMs; true when it became a frame.
bool captureFrame(const IrInput& ir, uint32_t nowMs, CalibrationCapture& c);
// The step the tracker manager runs with every IR input (reads the multimedia timer).
void CaptureStep(const IrInput& ir, TrackingInput& input, double trackingNow);

// The captured frames as the calibration takes them: (x, y) pairs, frame after frame.
void capturedImagePoints(const CalibrationCapture& c, int camera, int frames, double* out);

}  // namespace tracking

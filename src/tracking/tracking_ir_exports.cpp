// Calibration of the camera pair by a plug-in that delivers its own image points.
#include <vector>

#include "tracking/tracking_ir_calibrate.h"
#include "zax_plugin.h"

extern "C" {

int ZAX_calibrate(const double* points0, const double* points1, int cols, int rows, int frames) {
  try {
    if (cols < 1 || rows < 1 || frames < 1) return 0;
    const int64_t n = static_cast<int64_t>(cols) * rows;
    if (n < 4 || n > tracking::kMaxPointsPerFrame || frames > tracking::kMaxCalibrationFrames ||
        n * frames > tracking::kMaxCalibrationPoints)
      return 0;
    std::vector<double> board(static_cast<size_t>(n) * 3);
    if (!tracking::gridBoardPoints(cols, rows, board.data(), static_cast<int64_t>(board.size()))) return 0;
    return tracking::StereoCalibrate(points0, points1, frames, board.data(), static_cast<int>(n)) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int ZAX_calibrateCams(const double* points0, const double* points1, int cols, int rows, int frames) {
  tracking::PendingIntrinsics& p = tracking::pendingIntrinsics();
  p.points0 = points0;
  p.points1 = points1;
  p.cols = cols;
  p.rows = rows;
  p.frames = frames;
  return frames;
}

const double* ZAX_set_CamsParams(const double* M0, const double* D0, const double* M1, const double* D1) {
  tracking::PendingIntrinsics& p = tracking::pendingIntrinsics();
  p.M0 = M0;
  p.D0 = D0;
  p.M1 = M1;
  p.D1 = D1;
  return D1;
}

}  // extern "C"

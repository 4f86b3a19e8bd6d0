#include "tracking/tracking_cam_figures.h"

#include <mutex>

namespace tracking {
namespace {

std::mutex& figuresMutex() {
  static std::mutex m;
  return m;
}

CamFigures& stored() {
  static CamFigures f;
  return f;
}

}  // namespace

void publishCamFigures(const CamFigures& figures) {
  std::lock_guard<std::mutex> lock(figuresMutex());
  stored() = figures;
}

CamFigures camFigures() {
  std::lock_guard<std::mutex> lock(figuresMutex());
  return stored();
}

double pictureQuality(const CamFigures& figures) {
  int count[2] = {0, 0};
  int sum[2] = {0, 0};
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < 4; ++i) {
      if (figures.dotSize[c][i] > 0) {
        ++count[c];
        sum[c] += figures.dotSize[c][i];
      }
    }
  }
  if (count[0] == 0 || count[0] != count[1]) return 0.0;
  return static_cast<double>(sum[0] + sum[1]) / (6.0 * count[0]);
}

}  // namespace tracking

#include "tracking/tracking_ir_triangulate.h"

#include <cfloat>
#include <cmath>

namespace tracking {

void undistortRectify(const double M[9], const double D[8], const double R[9], const double P[12], double u,
                      double v, double& outX, double& outY) {
  const double fx = M[0], fy = M[4], cx = M[2], cy = M[5];
  double x = fx != 0 ? (u - cx) / fx : 0;
  double y = fy != 0 ? (v - cy) / fy : 0;
  const double x0 = x, y0 = y;
  const double* k = D;
  bool distorted = false;
  for (int i = 0; i < 8; ++i) distorted = distorted || k[i] != 0;
  if (distorted) {
    // The fixed-point iteration OpenCV runs by default.
    for (int j = 0; j < 5; ++j) {
      const double r2 = x * x + y * y;
      const double icdist = (1 + ((k[7] * r2 + k[6]) * r2 + k[5]) * r2) / (1 + ((k[4] * r2 + k[1]) * r2 + k[0]) * r2);
      if (icdist < 0) {
        x = x0;
        y = y0;
        break;
      }
      const double dx = 2 * k[2] * x * y + k[3] * (r2 + 2 * x * x);
      const double dy = k[2] * (r2 + 2 * y * y) + 2 * k[3] * x * y;
      x = (x0 - dx) * icdist;
      y = (y0 - dy) * icdist;
    }
  }
  // RR = P[:, 0:3] R
  double RR[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      RR[i * 3 + j] = P[i * 4 + 0] * R[0 * 3 + j] + P[i * 4 + 1] * R[1 * 3 + j] + P[i * 4 + 2] * R[2 * 3 + j];
  const double xx = RR[0] * x + RR[1] * y + RR[2];
  const double yy = RR[3] * x + RR[4] * y + RR[5];
  const double w = RR[6] * x + RR[7] * y + RR[8];
  const double iw = w != 0 ? 1 / w : 1;
  outX = xx * iw;
  outY = yy * iw;
}

bool Triangulate(const StereoCalibration& c, double x0, double y0, double x1, double y1, Vec3& point,
                 double& error) {
  double r0x, r0y, r1x, r1y;
  undistortRectify(c.M0, c.D0, c.R0, c.P0, x0, y0, r0x, r0y);
  undistortRectify(c.M1, c.D1, c.R1, c.P1, x1, y1, r1x, r1y);
  double disparity;
  if (c.stackedVertically) {
    disparity = r0y - r1y;
    error = std::abs(r0x - r1x);
  } else {
    disparity = r0x - r1x;
    error = std::abs(r0y - r1y);
  }
  // Q already carries the difference of the rectified principal points.
  const double in[4] = {r0x, r0y, disparity, 1};
  double out[4];
  for (int i = 0; i < 4; ++i)
    out[i] = c.Q[i * 4 + 0] * in[0] + c.Q[i * 4 + 1] * in[1] + c.Q[i * 4 + 2] * in[2] + c.Q[i * 4 + 3] * in[3];
  if (!(std::abs(out[3]) > DBL_EPSILON)) {
    point = {};
    return false;
  }
  point = {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
  return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z) && std::isfinite(error);
}

}  // namespace tracking

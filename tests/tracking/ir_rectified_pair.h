#pragma once
// A rectified pair with a horizontal baseline and no distortion: each case places its LEDs in the
// first camera's space and writes down their pixels. Units are millimetres.
#include <algorithm>

#include "tracking/tracking_calibration_records.h"

namespace irtest {

constexpr double kF = 1000, kCx = 508, kCy = 380, kBaseline = 300;

// f: the focal length in pixels, kF unless a case wants another calibration.
inline tracking::StereoCalibration rectifiedPair(double quality = 0.2, double f = kF) {
  tracking::StereoCalibration c{};
  const double M[9] = {f, 0, kCx, 0, f, kCy, 0, 0, 1};
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double P0[12] = {f, 0, kCx, 0, 0, f, kCy, 0, 0, 0, 1, 0};
  const double P1[12] = {f, 0, kCx, -f * kBaseline, 0, f, kCy, 0, 0, 0, 1, 0};
  const double Q[16] = {1, 0, 0, -kCx, 0, 1, 0, -kCy, 0, 0, 0, f, 0, 0, 1 / kBaseline, 0};
  std::copy(M, M + 9, c.M0);
  std::copy(M, M + 9, c.M1);
  std::copy(I, I + 9, c.R0);
  std::copy(I, I + 9, c.R1);
  std::copy(P0, P0 + 12, c.P0);
  std::copy(P1, P1 + 12, c.P1);
  std::copy(Q, Q + 16, c.Q);
  c.quality = quality;
  return c;
}

}  // namespace irtest

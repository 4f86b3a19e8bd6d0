#pragma once
// Triangulation of one dot pair of the calibrated camera pair: both dots are undistorted and
// rectified, their disparity is taken along the pair's baseline and reprojected with Q into the
// camera space of the rectified first camera (the board's units).
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_types.h"

namespace tracking {

// A pixel of camera k undistorted with Mk, Dk and rectified with Rk, Pk: the same result as
// OpenCV's point undistortion with those matrices (five fixed iterations).
void undistortRectify(const double M[9], const double D[8], const double R[9], const double P[12], double x,
                      double y, double& outX, double& outY);

// Camera-space point and the triangulation error (the distance across the baseline between the
// rectified dots, pixels) of dot (x0, y0) of camera 0 and dot (x1, y1) of camera 1. False when the
// record cannot place the point (a zero Q row, not finite).
bool Triangulate(const StereoCalibration& c, double x0, double y0, double x1, double y1, Vec3& point,
                 double& error);

}  // namespace tracking

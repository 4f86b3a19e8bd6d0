#include "tracking/tracking_ir_calibrate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

namespace tracking {
namespace {

// Frames of this many points or fewer calibrate the cameras with fewer distortion terms.
constexpr int kFewPointsPerFrame = 8;

std::mutex& recordMutex() {
  static std::mutex m;
  return m;
}

bool finiteAll(const double* p, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (!std::isfinite(p[i])) return false;
  return true;
}

using Points2 = std::vector<std::vector<cv::Point2f>>;
using Points3 = std::vector<std::vector<cv::Point3f>>;

Points2 imageSets(const double* p, int frames, int n) {
  Points2 out(frames);
  for (int f = 0; f < frames; ++f)
    for (int k = 0; k < n; ++k) {
      const double* q = p + (static_cast<int64_t>(f) * n + k) * 2;
      out[f].emplace_back(static_cast<float>(q[0]), static_cast<float>(q[1]));
    }
  return out;
}

Points3 objectSets(const double* board, int frames, int n) {
  std::vector<cv::Point3f> one;
  for (int k = 0; k < n; ++k)
    one.emplace_back(static_cast<float>(board[k * 3]), static_cast<float>(board[k * 3 + 1]),
                     static_cast<float>(board[k * 3 + 2]));
  return Points3(frames, one);
}

void toArray(const cv::Mat& m, double* out, int count) {
  cv::Mat d;
  m.convertTo(d, CV_64F);
  d = d.reshape(1, 1);
  for (int i = 0; i < count; ++i) out[i] = i < static_cast<int>(d.total()) ? d.at<double>(0, i) : 0;
}

// Every frame's points spread over a pixel at least. A frame whose dots all coincide shows no board:
// nothing can be fitted to it, and the solvers spend their whole iteration budget on it (over a
// minute of the host's frame on a slow machine) before they fail.
bool framesHaveShape(const double* p, int frames, int n) {
  for (int f = 0; f < frames; ++f) {
    const double* q = p + static_cast<int64_t>(f) * n * 2;
    double spread = 0;
    for (int k = 1; k < n; ++k) spread = std::max(spread, std::hypot(q[2 * k] - q[0], q[2 * k + 1] - q[1]));
    if (!(spread >= 1)) return false;
  }
  return true;
}

bool inputSizesOk(int frames, int n) {
  if (frames < 1 || frames > kMaxCalibrationFrames || n < 4 || n > kMaxPointsPerFrame) return false;
  return static_cast<int64_t>(frames) * n <= kMaxCalibrationPoints;
}

// Mean over all points of the distances of each point from the epipolar line of its partner.
double epipolarQuality(const Points2& p0, const Points2& p1, const cv::Mat& M0, const cv::Mat& D0, const cv::Mat& M1,
                       const cv::Mat& D1, const cv::Mat& F) {
  double sum = 0;
  int64_t count = 0;
  for (size_t f = 0; f < p0.size(); ++f) {
    std::vector<cv::Point2f> u0, u1;
    cv::undistortPoints(p0[f], u0, M0, D0, cv::noArray(), M0);
    cv::undistortPoints(p1[f], u1, M1, D1, cv::noArray(), M1);
    std::vector<cv::Vec3f> l0, l1;
    cv::computeCorrespondEpilines(u0, 1, F, l0);
    cv::computeCorrespondEpilines(u1, 2, F, l1);
    for (size_t k = 0; k < u0.size(); ++k) {
      sum += std::abs(u1[k].x * l0[k][0] + u1[k].y * l0[k][1] + l0[k][2]) +
             std::abs(u0[k].x * l1[k][0] + u0[k].y * l1[k][1] + l1[k][2]);
      ++count;
    }
  }
  return count > 0 ? sum / count : 0;
}

bool calibrateOne(const Points3& obj, const Points2& img, cv::Mat& M, cv::Mat& D, int flags) {
  const cv::TermCriteria crit(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 100, static_cast<float>(1e-6));
  std::vector<cv::Mat> rv, tv;
  M = cv::Mat::eye(3, 3, CV_64F);
  D = cv::Mat::zeros(8, 1, CV_64F);
  const double rms = cv::calibrateCamera(obj, img, cv::Size(kCalibrationImageWidth, kCalibrationImageHeight), M, D,
                                         rv, tv, flags, crit);
  return std::isfinite(rms);
}

// The pair's reprojection error with both lenses' radial term k1 set to k (the rest refined).
double pairRmsWithRadial(const Points3& obj, const Points2& p0, const Points2& p1, const cv::Mat& M0, const cv::Mat& D0,
                         const cv::Mat& M1, const cv::Mat& D1, int flags, const cv::TermCriteria& crit, double k) {
  cv::Mat m0 = M0.clone(), d0 = D0.clone(), m1 = M1.clone(), d1 = D1.clone(), r, t, e, f;
  d0.at<double>(0) = d1.at<double>(0) = k;
  return cv::stereoCalibrate(obj, p0, p1, m0, d0, m1, d1, cv::Size(kCalibrationImageWidth, kCalibrationImageHeight), r,
                             t, e, f, flags, crit);
}

// One radial term for both lenses, the one the pair's frames fit best: the vertex of the parabola
// through three trial values, or the best of the three where they make no valley.
double sharedRadialTerm(const Points3& obj, const Points2& p0, const Points2& p1, const cv::Mat& M0, const cv::Mat& D0,
                        const cv::Mat& M1, const cv::Mat& D1, int flags, const cv::TermCriteria& crit) {
  constexpr double h = 0.08;
  const double lo = pairRmsWithRadial(obj, p0, p1, M0, D0, M1, D1, flags, crit, -h);
  const double mid = pairRmsWithRadial(obj, p0, p1, M0, D0, M1, D1, flags, crit, 0);
  const double hi = pairRmsWithRadial(obj, p0, p1, M0, D0, M1, D1, flags, crit, h);
  if (!std::isfinite(lo) || !std::isfinite(mid) || !std::isfinite(hi)) return 0;
  const double curve = lo - 2 * mid + hi;
  if (curve > 0) {
    const double vertex = h * (lo - hi) / (2 * curve);
    if (std::abs(vertex) <= 2 * h) return vertex;
  }
  return lo < mid && lo <= hi ? -h : hi < mid ? h : 0;
}

}  // namespace

PendingIntrinsics& pendingIntrinsics() {
  static PendingIntrinsics p;
  return p;
}

bool gridBoardPoints(int cols, int rows, double* out, int64_t capacity) {
  if (cols < 1 || rows < 1 || cols > kMaxPointsPerFrame || rows > kMaxPointsPerFrame) return false;
  const int64_t n = static_cast<int64_t>(cols) * rows;
  if (n > kMaxPointsPerFrame || n * 3 > capacity) return false;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      double* p = out + (static_cast<int64_t>(i) * cols + j) * 3;
      p[0] = j;
      p[1] = i;
      p[2] = 0;
    }
  return true;
}

bool StereoCalibrate(const double* ip0, const double* ip1, int frames, const double* board, int n,
                     StereoCalibration& record) {
  if (!ip0 || !ip1 || !board || !inputSizesOk(frames, n)) return false;
  const int64_t values = static_cast<int64_t>(frames) * n * 2;
  if (!finiteAll(ip0, values) || !finiteAll(ip1, values) || !finiteAll(board, static_cast<int64_t>(n) * 3)) return false;
  if (!framesHaveShape(ip0, frames, n) || !framesHaveShape(ip1, frames, n)) return false;
  try {
    const Points2 p0 = imageSets(ip0, frames, n), p1 = imageSets(ip1, frames, n);
    const Points3 obj = objectSets(board, frames, n);
    const cv::Size size(kCalibrationImageWidth, kCalibrationImageHeight);
    cv::Mat M0, D0, M1, D1;
    // Intrinsics from the stereo frames are only a start: both lenses are refined with the pair.
    int stereoFlags = cv::CALIB_FIX_INTRINSIC;
    bool sharedRadial = false;
    const PendingIntrinsics& pi = pendingIntrinsics();
    if (pi.M0 && pi.D0 && pi.M1 && pi.D1) {
      if (!finiteAll(pi.M0, 9) || !finiteAll(pi.D0, 8) || !finiteAll(pi.M1, 9) || !finiteAll(pi.D1, 8)) return false;
      M0 = cv::Mat(3, 3, CV_64F, const_cast<double*>(pi.M0)).clone();
      M1 = cv::Mat(3, 3, CV_64F, const_cast<double*>(pi.M1)).clone();
      D0 = cv::Mat(8, 1, CV_64F, const_cast<double*>(pi.D0)).clone();
      D1 = cv::Mat(8, 1, CV_64F, const_cast<double*>(pi.D1)).clone();
    } else if (pi.points0 && pi.points1 && pi.cols > 1 && pi.rows > 1 && pi.frames > 0) {
      const int64_t gn = static_cast<int64_t>(pi.cols) * pi.rows;
      if (gn > kMaxPointsPerFrame || !inputSizesOk(pi.frames, static_cast<int>(gn))) return false;
      std::vector<double> grid(static_cast<size_t>(gn) * 3);
      if (!gridBoardPoints(pi.cols, pi.rows, grid.data(), static_cast<int64_t>(grid.size()))) return false;
      const int64_t gv = static_cast<int64_t>(pi.frames) * gn * 2;
      if (!finiteAll(pi.points0, gv) || !finiteAll(pi.points1, gv)) return false;
      const Points3 gobj = objectSets(grid.data(), pi.frames, static_cast<int>(gn));
      if (!calibrateOne(gobj, imageSets(pi.points0, pi.frames, static_cast<int>(gn)), M0, D0, 0) ||
          !calibrateOne(gobj, imageSets(pi.points1, pi.frames, static_cast<int>(gn)), M1, D1, 0))
        return false;
    } else {
      // The stereo frames themselves. With as few as four points a frame (the IR board) no
      // distortion term of one lens is determined: the board shows in the middle of the picture,
      // where the lenses hardly bend, and a term fitted for each lens there (k1 came out anywhere
      // between -0.01 and -0.11 for lenses of -0.05 and -0.06) bent the edges of the tracking
      // volume differently in each camera, so that their dots no longer met. Both Wiimotes have
      // the same lens: the pair gets one radial term, the tangential terms, k2 and k3 stay 0.
      sharedRadial = n <= kFewPointsPerFrame;
      const int flags = sharedRadial ? cv::CALIB_ZERO_TANGENT_DIST | cv::CALIB_FIX_K1 | cv::CALIB_FIX_K2 |
                                           cv::CALIB_FIX_K3
                                     : 0;
      if (!calibrateOne(obj, p0, M0, D0, flags) || !calibrateOne(obj, p1, M1, D1, flags)) return false;
      // Each lens alone is fitted weakly from four points a frame; the pair sees every frame
      // twice, and a joint fit started from the single-camera results holds both better.
      stereoFlags = cv::CALIB_USE_INTRINSIC_GUESS | flags;
    }
    cv::Mat R, T, E, F;
    const cv::TermCriteria crit(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 200, static_cast<float>(1e-6));
    if (sharedRadial)
      D0.at<double>(0) = D1.at<double>(0) = sharedRadialTerm(obj, p0, p1, M0, D0, M1, D1, stereoFlags, crit);
    const double rms = cv::stereoCalibrate(obj, p0, p1, M0, D0, M1, D1, size, R, T, E, F, stereoFlags, crit);
    if (!std::isfinite(rms)) return false;
    const double quality = epipolarQuality(p0, p1, M0, D0, M1, D1, F);
    cv::Mat R0, R1, P0, P1, Q;
    cv::stereoRectify(M0, D0, M1, D1, size, R, T, R0, R1, P0, P1, Q, 0, -1);

    StereoCalibration out = record;
    toArray(M0, out.M0, 9);
    toArray(M1, out.M1, 9);
    toArray(D0, out.D0, 8);
    toArray(D1, out.D1, 8);
    toArray(R0, out.R0, 9);
    toArray(R1, out.R1, 9);
    toArray(P0, out.P0, 12);
    toArray(P1, out.P1, 12);
    toArray(Q, out.Q, 16);
    out.stackedVertically = std::abs(out.P1[7]) > std::abs(out.P1[3]) ? 1 : 0;
    out.quality = quality;
    const double* check[] = {out.M0, out.M1, out.D0, out.D1, out.R0, out.R1, out.P0, out.P1, out.Q};
    const int counts[] = {9, 9, 8, 8, 9, 9, 12, 12, 16};
    for (int i = 0; i < 9; ++i)
      if (!finiteAll(check[i], counts[i])) return false;
    if (!std::isfinite(quality)) return false;
    record = out;
    return true;
  } catch (const cv::Exception&) {
    return false;
  } catch (...) {
    return false;
  }
}

bool calibrateBoardFrames(const double* ip0, const double* ip1, int frames, const double* board,
                          StereoCalibration& record) {
  if (!ip0 || !ip1 || !board || frames < 1 || frames > kMaxCalibrationFrames) return false;
  StereoCalibration asCaptured = record, turned = record;
  const bool a = StereoCalibrate(ip0, ip1, frames, board, 4, asCaptured);
  // The other way round: p4, p3, p2, p1 in every frame.
  std::vector<double> r0(static_cast<size_t>(frames) * 8), r1(r0.size());
  for (int f = 0; f < frames; ++f)
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 2; ++j) {
        r0[(f * 4 + k) * 2 + j] = ip0[(f * 4 + 3 - k) * 2 + j];
        r1[(f * 4 + k) * 2 + j] = ip1[(f * 4 + 3 - k) * 2 + j];
      }
  const bool b = StereoCalibrate(r0.data(), r1.data(), frames, board, 4, turned);
  if (!a && !b) return false;
  record = a && (!b || asCaptured.quality <= turned.quality) ? asCaptured : turned;
  return true;
}

bool StereoCalibrate(const double* ip0, const double* ip1, int frames, const double* board, int n) {
  StereoCalibration work = stereoCalibrationSnapshot();
  if (!StereoCalibrate(ip0, ip1, frames, board, n, work)) return false;
  publishStereoCalibration(work);
  return true;
}

void publishStereoCalibration(const StereoCalibration& from) {
  std::lock_guard<std::mutex> lock(recordMutex());
  StereoCalibration& r = stereoCalibration();
  std::memcpy(r.M0, from.M0, offsetof(StereoCalibration, W) - offsetof(StereoCalibration, M0));
  r.stackedVertically = from.stackedVertically;
  r.triangulationUsed = from.triangulationUsed;
  std::memcpy(r.unused, from.unused, sizeof r.unused);
  r.quality = from.quality;
  std::memcpy(r.descriptors, from.descriptors, sizeof r.descriptors);
}

void markTriangulationUsed() {
  std::lock_guard<std::mutex> lock(recordMutex());
  stereoCalibration().triangulationUsed = 1;
}

StereoCalibration stereoCalibrationSnapshot() {
  std::lock_guard<std::mutex> lock(recordMutex());
  return stereoCalibration();
}

}  // namespace tracking

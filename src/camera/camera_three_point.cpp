#include "camera/camera_three_point.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "camera/camera_geometry.h"
#include "settings/settings_host.h"
#include "platform/platform_clock.h"
#include "platform/platform_data_files.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_ir_head.h"

namespace camera {

namespace {

ThreePointPage g_page;

void sub(const double a[3], const double b[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}
void cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
double length(const double a[3]) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
// False for a zero or non-finite vector.
bool normalise(double a[3]) {
  const double n = length(a);
  if (!(n > 0) || !std::isfinite(n)) return false;
  for (int i = 0; i < 3; ++i) a[i] /= n;
  return true;
}

bool allFinite(const double* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Marks of the three points in HUD units.
constexpr double kMarks[3][2] = {{15, 15}, {1065, 15}, {540, 640}};

}  // namespace

ThreePointGeometry currentThreePointGeometry() {
  const settings::GlobalBlock& g = settings::globalBlock();
  const settings::HostSettings& hs = settings::hostSettings();
  const TableDimensions& t = tableDimensions();
  ThreePointGeometry out;
  out.effW = hs.effectiveWidth;
  out.effH = hs.effectiveHeight;
  out.L = slantedLength(t);
  out.W0 = t.W0;
  out.tvSize = g.tvSize;
  out.shiftY = g.shiftY;
  out.frontGlass = g.frontGlassPos;
  out.rearGlass = g.rearGlassPos;
  out.width = hs.Width;
  out.height = hs.Height;
  return out;
}

void threePointTargets(const ThreePointGeometry& g, double T[3][3]) {
  const double s = std::min(g.effW, g.effH), l = std::max(g.effW, g.effH);
  const double k = std::min(g.effH / g.L, g.effW / g.W0);
  const double X = (s / 2 - 15 * s / 1080) / k;
  const double Y = (l / 2 - 15 * s / 1080) / k;
  const double Hs = screenHeightInches(g.tvSize, g.effW, g.effH);
  const double D = g.L / Hs * (g.shiftY + g.frontGlass);
  const double targets[3][3] = {{-X, D, Y}, {X, D, Y}, {0, D, 0}};
  std::memcpy(T, targets, sizeof targets);
}

double threePointGlassAngle(const ThreePointGeometry& g) {
  double r = g.height / g.width;
  if (r < 1) r = 1 / r;
  const double G = g.tvSize * r / std::sqrt(r * r + 1);
  return std::atan2(g.rearGlass - g.frontGlass, G);
}

bool solveThreePoints(const double M[3][3], const double T[3][3], double angle, double W[16]) {
  if (!allFinite(&M[0][0], 9) || !allFinite(&T[0][0], 9) || !std::isfinite(angle)) return false;
  // Scale: the measured bottom edge against the targets' bottom edge.
  double u[3], v[3];
  sub(M[1], M[0], u);
  sub(M[2], M[0], v);
  const double tx = T[1][0] - T[0][0], ty = T[1][1] - T[0][1];
  const double s = length(u) / std::sqrt(tx * tx + ty * ty);
  if (!(s > 0) || !std::isfinite(s)) return false;
  // An orthonormal frame along the bottom edge and the screen's normal.
  double n1[3], n2[3];
  cross(v, u, n1);
  cross(n1, u, n2);
  if (!normalise(u) || !normalise(n1) || !normalise(n2)) return false;
  // A has the orthogonal columns s.u, s.n1, s.n2, so its inverse is the transpose over s.
  double R[16] = {};
  const double* cols[3] = {u, n1, n2};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) R[c * 4 + r] = cols[c][r] / s;  // row c of the inverse
  R[15] = 1;
  for (int r = 0; r < 3; ++r)
    R[r * 4 + 3] = -(R[r * 4] * M[0][0] + R[r * 4 + 1] * M[0][1] + R[r * 4 + 2] * M[0][2]);
  // Tilt about x.
  const double c = std::cos(angle), sn = std::sin(angle);
  double out[16];
  std::memcpy(out, R, sizeof out);
  for (int col = 0; col < 4; ++col) {
    out[4 + col] = c * R[4 + col] - sn * R[8 + col];
    out[8 + col] = sn * R[4 + col] + c * R[8 + col];
  }
  // The first measurement lands on the first target.
  out[3] += T[0][0];
  out[7] += T[0][1];
  out[11] += T[0][2];
  if (!allFinite(out, 16)) return false;
  std::memcpy(W, out, sizeof out);
  return true;
}

namespace {

bool solveAndStore(const double M[3][3]) {
  double T[3][3];
  const ThreePointGeometry g = currentThreePointGeometry();
  threePointTargets(g, T);
  double W[16];
  if (!solveThreePoints(M, T, threePointGlassAngle(g), W)) return false;
  tracking::setCameraToWorld(W, true);
  return true;
}

}  // namespace

bool SolveFromRawPoints(bool force) {
  tracking::CalibrationBoard& b = tracking::calibrationBoard();
  if (!force && b.threePointKind != tracking::kThreePointRaw) return false;
  double sum = 0;
  for (const auto& p : b.rawPoints)
    for (double x : p) sum += std::fabs(x);
  if (!(sum > 0.01)) return false;
  b.threePointKind = tracking::kThreePointRaw;
  double(&c)[3][3] = b.rawPoints;
  if (c[0][2] == c[1][2] && c[1][2] == c[2][2]) {
    // A tracker without depth: the third point stands in front of the middle of the first two.
    c[0][2] = c[1][2] = 0;
    c[2][0] = c[0][0] / 2 + c[1][0] / 2;  // halves first: no overflow to infinity
    c[2][1] = c[0][1] / 2 + c[1][1] / 2;
    c[2][2] = -1000;
  }
  return solveAndStore(c);
}

bool SolveFromCameraDots(bool force) {
  tracking::CalibrationBoard& b = tracking::calibrationBoard();
  if (!force && b.threePointKind != tracking::kThreePointCameraDots) return false;
  if (!(tracking::stereoCalibration().quality > 0)) return false;
  for (const auto& d : b.cameraDots)
    for (double x : d)
      if (!(x >= 0)) return false;
  b.threePointKind = tracking::kThreePointCameraDots;
  double M[3][3];
  for (int i = 0; i < 3; ++i)
    if (!tracking::triangulateDots(b.cameraDots[i], M[i])) return false;
  return solveAndStore(M);
}

ThreePointPage& threePointPage() { return g_page; }
void resetPointCounter() { g_page.pointsTaken = 0; }

void takeThreePoint(int pageKind, const tracking::IrInput& ir, tracking::Vec3 rawPoint, uint32_t nowMs) {
  const int n = g_page.pointsTaken;
  if (n < 0 || n >= 3) return;
  tracking::CalibrationBoard& b = tracking::calibrationBoard();
  if (pageKind == 2) {
    // Exactly one visible dot in each camera.
    const double* dots[2] = {ir.points1, ir.points2};
    const int counts[2] = {ir.count1, ir.count2};
    double found[2][2];
    for (int cam = 0; cam < 2; ++cam) {
      int visible = 0;
      const int count = std::clamp(counts[cam], 0, 4);
      for (int i = 0; i < count; ++i) {
        const double x = dots[cam][2 * i], y = dots[cam][2 * i + 1];
        if (x >= 0 && y >= 0 && std::isfinite(x) && std::isfinite(y)) {
          if (visible == 0) {
            found[cam][0] = x;
            found[cam][1] = y;
          }
          ++visible;
        }
      }
      if (visible != 1) return;
    }
    b.cameraDots[n][0] = found[0][0];
    b.cameraDots[n][1] = found[0][1];
    b.cameraDots[n][2] = found[1][0];
    b.cameraDots[n][3] = found[1][1];
    if (n == 2) SolveFromCameraDots(true);
  } else {
    b.rawPoints[n][0] = rawPoint.x;
    b.rawPoints[n][1] = rawPoint.y;
    b.rawPoints[n][2] = rawPoint.z;
    if (n == 2) SolveFromRawPoints(true);
  }
  if (n == 2) {
    settings::settingsSaved = false;
    settings::saveChangedFiles();
  }
  g_page.pointsTaken = n + 1;
  g_page.lastPointMs = nowMs;
}

void SetPoint(int pageKind) {
  takeThreePoint(pageKind, tracking::irInput(), tracking::trackingInputSnapshot().rawPoint,
                 platform::timerMs());
}

bool threePointSetupComplete(uint32_t nowMs) {
  return g_page.pointsTaken >= 3 && static_cast<uint32_t>(nowMs - g_page.lastPointMs) > 1000;
}

const double (*threePointMarks())[2] { return kMarks; }

void setCheckerboardThreePoints(const double points[9], const double reference[4][2]) {
  if (!points || !reference) return;
  // The measurement and the reference positions a, b, c, d, for the plug-in's author.
  uint8_t file[72 + 64];
  std::memcpy(file, points, 72);
  std::memcpy(file + 72, reference, 64);
  const char* folder = settings::moduleFolder();
  char path[settings::kPathBytes];
  const int len = folder && *folder
                      ? std::snprintf(path, sizeof path, "%s%cset3points.dat", folder,
                                      platform::kPathSeparator)
                      : -1;
  if (len > 0 && static_cast<size_t>(len) < sizeof path)
    platform::writeFileReplacing(path, file, sizeof file);  // failure: skipped
  // Per HUD unit along x and along y, in the plug-in's space.
  const double* a = reference[0];
  const double* bb = reference[1];
  const double* c = reference[2];
  const double* A = points;
  const double* B = points + 3;
  const double* C = points + 6;
  const double dx = bb[0] - a[0], dy = c[1] - a[1];
  if (dx == 0 || dy == 0) return;  // no board drawn yet: no reference positions
  double captures[3][3];
  for (int i = 0; i < 3; ++i) {
    const double ex = (B[i] - A[i]) / dx;
    const double ey = -(C[i] - (A[i] + B[i]) / 2) / dy;
    captures[0][i] = A[i] + ex * (15 - a[0]) + ey * (a[1] - 15);
    captures[1][i] = B[i] + ex * (1065 - bb[0]) + ey * (a[1] - 15);
    captures[2][i] = C[i];
  }
  if (!allFinite(&captures[0][0], 9)) return;
  std::memcpy(tracking::calibrationBoard().rawPoints, captures, sizeof captures);
  SolveFromRawPoints(true);
}

}  // namespace camera

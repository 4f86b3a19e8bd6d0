#include "camera/camera_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "settings/settings_host.h"
#include "tracking/tracking_manager.h"
#include "settings/settings_records.h"

namespace camera {
namespace {
TableDimensions g_table;
CabinetMatrices g_cabinet;
constexpr double kPi = 3.14159265358979323846;
}  // namespace

const TableDimensions& tableDimensions() { return g_table; }

void setTableDimensions(int32_t W0, int32_t L0, int32_t B, int32_t A) {
  g_table.W0 = W0;
  g_table.L0 = L0;
  g_table.B = B;
  g_table.A = A;
}

void setBackboxPictureSize(int32_t BW, int32_t BH) {
  g_table.BW = BW;
  g_table.BH = BH;
}

void resetTableDimensions() { g_table = TableDimensions{}; }

double slantedLength(const TableDimensions& t) {
  const double d = static_cast<double>(t.B) - static_cast<double>(t.A);
  const double l0 = static_cast<double>(t.L0);
  return std::sqrt(l0 * l0 + d * d);
}

double screenScaleRatio() {
  const settings::HostSettings& hs = settings::hostSettings();
  const TableDimensions& t = tableDimensions();
  const double effW = hs.effectiveWidth, effH = hs.effectiveHeight;
  const double w0 = t.W0, l0 = t.L0, l = slantedLength(t);
  if (!(effW > 0 && effH > 0 && w0 > 0 && l0 > 0 && l > 0)) return 1.0;
  const double s1 = std::min(effH / l, effW / w0);
  const double s2 = std::min(effH / l0, effW / w0);
  const double ratio = s1 / s2;
  return std::isfinite(ratio) && ratio > 0 ? ratio : 1.0;
}

void identity(float m[16]) {
  static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(m, kIdentity, sizeof kIdentity);
}

void multiply(const float a[16], const float b[16], float out[16]) {
  float r[16];
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = s;
    }
  std::memcpy(out, r, sizeof r);
}

bool invert(const float m[16], float out[16]) {
  // Cofactor expansion in double precision.
  double a[16];
  for (int i = 0; i < 16; ++i) a[i] = m[i];
  double inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
           a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
           a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
           a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
            a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
           a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
           a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
           a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
            a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] +
           a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
           a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
            a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
            a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
           a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] +
           a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] -
            a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] +
            a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  if (det == 0 || !std::isfinite(det)) return false;
  for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(inv[i] / det);
  return true;
}

void screenMappingFor(const ScreenMappingInput& in, float M[16]) {
  const bool odd = (in.rotate & 1u) != 0;
  const double effW = odd ? in.height : in.width;
  const double effH = odd ? in.width : in.height;
  const float s = static_cast<float>(std::fmin(effH / in.L, effW / in.W0));
  for (int i = 0; i < 16; ++i) M[i] = 0;
  M[10] = s;
  M[15] = 1;
  M[12] = static_cast<float>(in.width / 2.0);
  M[13] = static_cast<float>(in.height / 2.0);
  // Quarter turns beyond 3 wrap, as the effective size above already does.
  switch (in.rotate & 3u) {
    case 0: M[0] = s; M[5] = s; break;
    case 1: M[4] = s; M[1] = -s; break;
    case 2: M[0] = -s; M[5] = -s; break;
    default: M[4] = -s; M[1] = s; break;
  }
  switch (in.stereoShift) {
    case 0: M[12] += 1; break;
    case 1: M[12] -= 1; break;
    case 2: M[13] += 1; break;
    case 3: M[13] -= 1; break;
    default: break;
  }
}

void lookAtRotation(const double e[3], float R[16]) {
  double f[3] = {e[0], e[1], e[2]};
  double n = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  if (n > 0) for (double& v : f) v /= n;
  // s = up x f with up = (0, 1, 0)
  double s[3] = {f[2], 0.0, -f[0]};
  n = std::sqrt(s[0] * s[0] + s[2] * s[2]);
  if (n > 0) { s[0] /= n; s[2] /= n; }
  const double u[3] = {f[1] * s[2] - f[2] * s[1], f[2] * s[0] - f[0] * s[2],
                       f[0] * s[1] - f[1] * s[0]};
  identity(R);
  for (int c = 0; c < 3; ++c) {  // rows s, u, f
    R[c * 4 + 0] = static_cast<float>(s[c]);
    R[c * 4 + 1] = static_cast<float>(u[c]);
    R[c * 4 + 2] = static_cast<float>(f[c]);
  }
}

void planarProjection(double x, double y, double z, double c, float P[16]) {
  const float col[16] = {1, 0, 0, 0,
                         static_cast<float>(-x / y), static_cast<float>(z / y), 1,
                         static_cast<float>(-1.0 / y),
                         0, -1, 0, 0,
                         0, 0, static_cast<float>(c), 1};
  std::memcpy(P, col, sizeof col);
}

double screenHeightInches(double tvSize, double effW, double effH) {
  const double a = effH / effW;
  return tvSize * std::sqrt(a * a / (a * a + 1.0));
}

void cabinetMatricesFor(const CabinetInputs& in, CabinetMatrices& out) {
  out.inputs = in;
  identity(out.realToFp);
  identity(out.fpToReal);
  const double Hs = screenHeightInches(in.tvSize, in.effW, in.effH);
  if (!(Hs > 0) || !std::isfinite(Hs)) return;
  const double k = in.L / Hs;
  double alpha;
  if (in.cabMode == 1) {
    alpha = -(90.0 - in.tvAngle) * kPi / 180.0;
  } else {
    const double sinA = ((in.frontHeight - in.frontGlass) - (in.rearHeight - in.rearGlass)) / Hs;
    if (!(sinA >= -1.0 && sinA < 1.0)) return;  // both conversions stay the identity
    alpha = std::asin(sinA);
  }
  const float deg = static_cast<float>(alpha * 180.0 / kPi);
  alpha = static_cast<double>(deg) * 0.017453292;
  const double c = std::cos(alpha), s = std::sin(alpha), g = in.frontGlass, h = in.L / 2.0;
  // RealToFp(p) = (k px, c k (py + g) - s k pz, s k (py + g) + c k pz + L/2)
  const double fwd[16] = {k, 0, 0, 0,  0, c * k, s * k, 0,  0, -s * k, c * k, 0,
                          0, c * k * g, s * k * g + h, 1};
  // Its inverse: subtract L/2, rotate back, scale by 1/k, subtract g from y.
  const double ik = 1.0 / k;
  const double inv[16] = {ik, 0, 0, 0,  0, c * ik, -s * ik, 0,  0, s * ik, c * ik, 0,
                          0, -s * h * ik - g, -c * h * ik, 1};
  for (int i = 0; i < 16; ++i) {
    out.realToFp[i] = static_cast<float>(fwd[i]);
    out.fpToReal[i] = static_cast<float>(inv[i]);
  }
}

CabinetInputs currentCabinetInputs() {
  const settings::GlobalBlock& g = settings::globalBlock();
  const settings::HostSettings& hs = settings::hostSettings();
  CabinetInputs in;
  in.tvSize = g.tvSize;
  in.frontGlass = g.frontGlassPos;
  in.rearGlass = g.rearGlassPos;
  in.frontHeight = g.frontCabHeight;
  in.rearHeight = g.rearCabHeight;
  in.tvAngle = g.tvAngle;
  in.cabMode = g.cabMode;
  in.units = g.units;
  in.effW = hs.effectiveWidth;
  in.effH = hs.effectiveHeight;
  in.L = slantedLength(g_table);
  return in;
}

const CabinetMatrices& UpdateCabinetMatrices() {
  cabinetMatricesFor(currentCabinetInputs(), g_cabinet);
  return g_cabinet;
}

namespace {
void apply(const float m[16], const double in[3], double out[3]) {
  double r[3];
  for (int row = 0; row < 3; ++row)
    r[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row];
  out[0] = r[0];
  out[1] = r[1];
  out[2] = r[2];
}
}  // namespace

void RealToFp(const double in[3], double out[3]) { apply(UpdateCabinetMatrices().realToFp, in, out); }
void FpToReal(const double in[3], double out[3]) { apply(UpdateCabinetMatrices().fpToReal, in, out); }

void publishRealToWorld() {
  const float* m = UpdateCabinetMatrices().realToFp;  // column-major
  double rowMajor[16];
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) rowMajor[row * 4 + col] = m[col * 4 + row];
  tracking::setRealToWorld(rowMajor, true);
}

double UnitToFp(double v) {
  const CabinetInputs in = currentCabinetInputs();
  const double inches = in.units == 1 ? v / 2.54 : v;
  const double Hs = screenHeightInches(in.tvSize, in.effW, in.effH);
  if (!(Hs > 0)) return inches;
  return inches * in.L / Hs;
}

bool backboxPreset(int mode, const BackboxInput& in, double t[2], double sc[2]) {
  // Without a backbox picture size from the table (or with a degenerate one) there is no preset.
  if (!(in.BW > 0 && in.BH > 19 && in.A + 19 + in.BH > 0)) return false;
  const double dx = std::fabs(in.right - in.left), dy = std::fabs(in.top - in.bottom);
  const double ax = dx / in.BW, by = dy / (in.BH - 19), bz = dy / (in.A + 19 + in.BH);
  const double m1 = std::fmin(ax, by), m2 = std::fmin(ax, bz), y0 = in.y0;
  switch (mode) {
    case 2: t[0] = dx / 2; t[1] = dy / 2 - 19 * by / 2 + (m1 - 1) * y0; sc[0] = sc[1] = m1; break;
    case 3: t[0] = dx / 2; t[1] = dy / 2 - 19 * by / 2 + (by - 1) * y0; sc[0] = ax; sc[1] = by; break;
    case 4: t[0] = dx / 2; t[1] = (2 * dy - dx) / 2 + (ax - 1) * y0; sc[0] = sc[1] = ax; break;
    case 5: t[0] = dx / 2; t[1] = -y0; sc[0] = sc[1] = m2; break;
    case 6: t[0] = dx / 2; t[1] = -y0; sc[0] = ax; sc[1] = bz; break;
    default: return false;
  }
  return std::isfinite(t[0]) && std::isfinite(t[1]) && std::isfinite(sc[0]) &&
         std::isfinite(sc[1]);
}

void computeKick(KickInput& in, double& kV, double& kH) {
  kV = 0;
  kH = 0;
  if (in.low > in.high - 1) in.high = in.low + 1;
  const bool enabled = in.state == 1 ? in.defaultOn != 0 : (in.state / 2) != 0;
  if (!enabled) return;
  const double v = in.ballAlong * 100.0;
  if (v < 99.9) {
    if (v > in.high) kV = 1;
    else if (v > in.low) kV = (v - in.low) / (in.high - in.low);
  }
  const double h = std::fabs(in.ballAcross * 200.0);
  if (h < in.hLow) kH = 0;
  else if (h > in.hHigh) kH = 1;
  else kH = in.hHigh > in.hLow ? (h - in.hLow) / (in.hHigh - in.hLow) : 0.0;
  if (in.ballAcross < 0) kH = -kH;
}

}  // namespace camera

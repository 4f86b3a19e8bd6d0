#include "ir_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace irscene {
namespace {

Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scale(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 normalized(Vec3 a) {
  const double n = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return n > 0 ? scale(a, 1 / n) : a;
}

// Camera at position c looking at target, picture y down, scene y up.
Pose lookAt(Vec3 c, Vec3 target) {
  const Vec3 f = normalized(sub(target, c));
  const Vec3 r = normalized(cross(f, Vec3{0, 1, 0}));
  const Vec3 d = cross(f, r);
  Pose p;
  const Vec3 rows[3] = {r, d, f};
  for (int i = 0; i < 3; ++i) {
    p.R[i * 3 + 0] = rows[i].x;
    p.R[i * 3 + 1] = rows[i].y;
    p.R[i * 3 + 2] = rows[i].z;
  }
  const Vec3 rc = apply(p, c);  // t is still zero
  p.t[0] = -rc.x;
  p.t[1] = -rc.y;
  p.t[2] = -rc.z;
  return p;
}

}  // namespace

Vec3 apply(const Pose& p, Vec3 v) {
  return {p.R[0] * v.x + p.R[1] * v.y + p.R[2] * v.z + p.t[0],
          p.R[3] * v.x + p.R[4] * v.y + p.R[5] * v.z + p.t[1],
          p.R[6] * v.x + p.R[7] * v.y + p.R[8] * v.z + p.t[2]};
}

Pose inverse(const Pose& p) {
  Pose q;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q.R[i * 3 + j] = p.R[j * 3 + i];
  for (int i = 0; i < 3; ++i)
    q.t[i] = -(q.R[i * 3 + 0] * p.t[0] + q.R[i * 3 + 1] * p.t[1] + q.R[i * 3 + 2] * p.t[2]);
  return q;
}

Pose compose(const Pose& outer, const Pose& inner) {
  Pose c;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += outer.R[i * 3 + k] * inner.R[k * 3 + j];
      c.R[i * 3 + j] = s;
    }
    c.t[i] = outer.R[i * 3 + 0] * inner.t[0] + outer.R[i * 3 + 1] * inner.t[1] +
             outer.R[i * 3 + 2] * inner.t[2] + outer.t[i];
  }
  return c;
}

Pose rotation(Vec3 a, double angle) {
  a = normalized(a);
  const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  Pose p;
  const double R[9] = {c + a.x * a.x * k,       a.x * a.y * k - a.z * s, a.x * a.z * k + a.y * s,
                       a.y * a.x * k + a.z * s, c + a.y * a.y * k,       a.y * a.z * k - a.x * s,
                       a.z * a.x * k - a.y * s, a.z * a.y * k + a.x * s, c + a.z * a.z * k};
  std::copy(R, R + 9, p.R);
  return p;
}

void PinholeCamera::distortion(double out[8]) const {
  const double d[8] = {k1, k2, p1, p2, k3, 0, 0, 0};
  std::copy(d, d + 8, out);
}

void PinholeCamera::matrix(double out[9]) const {
  const double m[9] = {fx, 0, cx, 0, fy, cy, 0, 0, 1};
  std::copy(m, m + 9, out);
}

bool projectCameraPoint(const PinholeCamera& c, Vec3 pc, double& u, double& v) {
  if (!(pc.z > 1e-9)) return false;
  const double x = pc.x / pc.z, y = pc.y / pc.z;
  const double r2 = x * x + y * y;
  const double radial = 1 + c.k1 * r2 + c.k2 * r2 * r2 + c.k3 * r2 * r2 * r2;
  const double xd = x * radial + 2 * c.p1 * x * y + c.p2 * (r2 + 2 * x * x);
  const double yd = y * radial + c.p1 * (r2 + 2 * y * y) + 2 * c.p2 * x * y;
  u = c.fx * xd + c.cx;
  v = c.fy * yd + c.cy;
  return std::isfinite(u) && std::isfinite(v);
}

bool projectScenePoint(const PinholeCamera& cam, Vec3 ps, double& u, double& v) {
  return projectCameraPoint(cam, apply(cam.pose, ps), u, v);
}

int CameraReport::visibleCount() const {
  int n = 0;
  for (const RawDot& d : slot) n += d.visible ? 1 : 0;
  return n;
}

Observer::Observer(const Observation& o) : o_(o), rng_(o.seed) {}

double Observer::uniform() {
  // 32 random bits -> [0, 1), the same on every platform.
  return static_cast<double>(rng_()) / 4294967296.0;
}

double Observer::gaussian() {
  // Box-Muller on the engine's own bits (std::normal_distribution differs between libraries).
  double u1 = uniform();
  if (u1 < 1e-300) u1 = 1e-300;
  const double u2 = uniform();
  return std::sqrt(-2 * std::log(u1)) * std::cos(2 * 3.14159265358979323846 * u2);
}

CameraReport Observer::observe(const PinholeCamera& cam, const Vec3* points, int n) {
  CameraReport r;
  n = std::clamp(n, 0, 4);
  for (int k = 0; k < n; ++k) {
    const Vec3 pc = apply(cam.pose, points[k]);
    double u, v;
    if (!projectCameraPoint(cam, pc, u, v)) continue;
    if (o_.pixelNoise > 0) {
      u += o_.pixelNoise * gaussian();
      v += o_.pixelNoise * gaussian();
    }
    if (o_.dropProbability > 0 && uniform() < o_.dropProbability) continue;
    const double rx = 1016.0 - std::round(u), ry = 759.0 - std::round(v);
    if (rx < 0 || rx > kRawWidth - 1 || ry < 0 || ry > kRawHeight - 1) continue;
    RawDot& d = r.slot[k];
    d.visible = true;
    d.x = static_cast<int>(rx);
    d.y = static_cast<int>(ry);
    d.size = std::clamp(static_cast<int>(std::lround(6000.0 / pc.z)), 1, 15);
  }
  return r;
}

int modulePixels(const CameraReport& r, double points[8]) {
  int n = 0;
  for (const RawDot& d : r.slot) {
    if (!d.visible) continue;
    points[n * 2] = pixelXFromRaw(d.x);
    points[n * 2 + 1] = pixelYFromRaw(d.y);
    ++n;
  }
  for (int k = n; k < 4; ++k) points[k * 2] = points[k * 2 + 1] = -1;
  return n;
}

Scene defaultScene(double baselineMm) {
  Scene s;
  // Above and behind the backbox, looking down the cabinet at the player.
  const Vec3 c0{-baselineMm / 2, 1300, -700};
  const Vec3 target{0, 250, 700};
  PinholeCamera& a = s.cam[0];
  a.fx = 1280, a.fy = 1282, a.cx = 510, a.cy = 378;
  a.k1 = -0.06, a.k2 = 0.05, a.p1 = 0.0006, a.p2 = -0.0004;
  a.pose = lookAt(c0, target);
  PinholeCamera& b = s.cam[1];
  b.fx = 1270, b.fy = 1271, b.cx = 505, b.cy = 384;
  b.k1 = -0.05, b.k2 = 0.03, b.p1 = -0.0003, b.p2 = 0.0005;
  // baselineMm along camera 0's right, then a small yaw and roll of its own.
  const Vec3 right{a.pose.R[0], a.pose.R[1], a.pose.R[2]};
  Pose base = lookAt(add(c0, scale(right, baselineMm)), add(target, scale(right, baselineMm)));
  const Pose turn = compose(rotation({0, 0, 1}, 0.008), rotation({0, 1, 0}, -0.025));
  b.pose = compose(turn, base);
  // A 42-inch 16:9 screen lying down the cabinet (short side across), marks 15/1080 of the short
  // side inside its edges, the LED held 10 mm above the glass.
  const double shortSide = 42 * 25.4 * 9 / std::sqrt(337.0), longSide = shortSide * 16 / 9;
  const double inset = 15.0 / 1080 * shortSide;
  const double X = shortSide / 2 - inset, Y = longSide / 2 - inset, zc = longSide / 2;
  s.marks[0] = {-X, 10, zc + Y};
  s.marks[1] = {X, 10, zc + Y};
  s.marks[2] = {0, 10, zc};
  return s;
}

Pose boardPose(const Scene& s, double distance, double du, double dv, double tiltA, double tiltB,
               double roll) {
  const PinholeCamera& c = s.cam[0];
  // Board x (p1 -> p2) down the picture, board y (p1 -> p3) to the right, face to the camera.
  Pose base;
  const double R[9] = {0, 1, 0, 1, 0, 0, 0, 0, -1};
  std::copy(R, R + 9, base.R);
  Pose r = compose(rotation({0, 0, 1}, roll),
                   compose(base, compose(rotation({1, 0, 0}, tiltA), rotation({0, 1, 0}, tiltB))));
  const Vec3 centreBoard{(s.boardLeds[0].x + s.boardLeds[3].x) / 2, (s.boardLeds[0].y + s.boardLeds[3].y) / 2, 0};
  const Vec3 centreCam{du / c.fx * distance, dv / c.fy * distance, distance};
  const Vec3 rc = apply(r, centreBoard);
  r.t[0] = centreCam.x - rc.x;
  r.t[1] = centreCam.y - rc.y;
  r.t[2] = centreCam.z - rc.z;
  return compose(inverse(c.pose), r);
}

std::vector<Pose> calibrationBoardPoses(const Scene& s, int n) {
  // distance, du, dv, tiltA, tiltB, roll: spread over the view both cameras share.
  static const double kPoses[20][6] = {
      {900, 150, 0, 0.35, 0.0, 0.05},      {1000, 250, -180, -0.3, 0.25, -0.1},
      {1100, 50, 180, 0.0, -0.35, 0.12},   {1250, 300, 120, 0.4, 0.3, 0.0},
      {1400, 100, -220, -0.4, -0.2, 0.08}, {950, 0, 100, 0.25, -0.4, -0.05},
      {1050, 200, 220, -0.2, 0.4, 0.1},    {1150, 320, -60, 0.45, -0.1, -0.12},
      {1300, -50, 0, -0.1, 0.45, 0.0},     {1500, 220, -260, 0.3, 0.35, 0.15},
      {1200, 120, 260, -0.45, 0.0, -0.08}, {1000, -60, -150, 0.1, 0.3, 0.1},
      {1350, 350, 30, -0.3, -0.35, 0.05},  {1100, 180, -250, 0.4, 0.15, -0.15},
      {1450, 0, 200, 0.2, -0.45, 0.0},     {950, 280, 60, -0.35, -0.3, 0.12},
      {1250, 60, -100, 0.5, 0.1, -0.05},   {1150, 240, 150, -0.15, -0.5, 0.05},
      {1050, 100, -30, -0.5, 0.2, 0.0},    {1400, 300, 240, 0.15, 0.5, -0.1},
  };
  std::vector<Pose> out;
  for (int i = 0; i < n; ++i) {
    const double* p = kPoses[i % 20];
    const double wobble = 0.02 * (i / 20);
    out.push_back(boardPose(s, p[0], p[1], p[2], p[3] + wobble, p[4] - wobble, p[5]));
  }
  return out;
}

void boardLedsInScene(const Scene& s, const Pose& board, Vec3 out[4]) {
  for (int k = 0; k < 4; ++k) out[k] = apply(board, s.boardLeds[k]);
}

int headLeds(Vec3 head, int ledCount, double separationMm, Vec3 out[2]) {
  if (ledCount < 2) {
    out[0] = head;
    return 1;
  }
  out[0] = {head.x - separationMm / 2, head.y, head.z};
  out[1] = {head.x + separationMm / 2, head.y, head.z};
  return 2;
}

std::vector<PathPoint> parseHeadPath(const std::string& text) {
  std::vector<PathPoint> out;
  size_t pos = 0;
  const size_t n = std::min(text.size(), kMaxPathBytes);
  while (pos < n && out.size() < kMaxPathPoints) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos || end > n) end = n;
    std::string line = text.substr(pos, std::min<size_t>(end - pos, 512));
    pos = end + 1;
    for (char& ch : line)
      if (ch == ',' || ch == '\t' || ch == '\r' || ch == ';') ch = ' ';
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == '#') continue;
    double v[4];
    const char* p = line.c_str();
    bool ok = true;
    for (double& x : v) {
      char* e = nullptr;
      x = std::strtod(p, &e);
      if (e == p || !std::isfinite(x)) {
        ok = false;
        break;
      }
      p = e;
    }
    if (!ok) continue;
    if (!out.empty() && !(v[0] > out.back().t)) continue;
    out.push_back({v[0], v[1], v[2], v[3]});
  }
  return out;
}

std::vector<PathPoint> readHeadPath(const char* path) {
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return {};
  std::string text;
  char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < kMaxPathBytes)
    text.append(buf, std::min(got, kMaxPathBytes - text.size()));
  std::fclose(f);
  return parseHeadPath(text);
}

Vec3 headAt(const std::vector<PathPoint>& path, double t) {
  if (path.empty()) return {};
  if (t <= path.front().t) return {path.front().x, path.front().y, path.front().z};
  if (t >= path.back().t) return {path.back().x, path.back().y, path.back().z};
  const auto it = std::upper_bound(path.begin(), path.end(), t,
                                   [](double tt, const PathPoint& p) { return tt < p.t; });
  const PathPoint& b = *it;
  const PathPoint& a = *(it - 1);
  const double f = (t - a.t) / (b.t - a.t);
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

}  // namespace irscene

#include "camera/camera_tracker.h"

#include <cmath>
#include <cstring>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "platform/platform_gl.h"
#include "settings/settings_host.h"
#include "settings/settings_records.h"

namespace camera {
namespace {
HostMaterial g_material{};
ClipRecord g_clip{};
}  // namespace

ModelviewTracker::ModelviewTracker() : full_(8, kIdentity), obj_(8, kIdentity) {}

bool ModelviewTracker::grow() {
  try {
    full_.resize(full_.size() * 2, kIdentity);
    obj_.resize(obj_.size() * 2, kIdentity);
  } catch (...) {
    return false;  // out of memory: never an exception into the host
  }
  return true;
}

void ModelviewTracker::TrackerIdentity() {
  full_[top_] = kIdentity;
  obj_[top_] = full_[top_];
}

void ModelviewTracker::TrackerLoad(const float m[16]) {
  std::memcpy(full_[top_].m, m, sizeof(Mat4));
  obj_[top_] = full_[top_];
}

void ModelviewTracker::rightMultiply(const float m[16]) {
  multiply(full_[top_].m, m, full_[top_].m);
  multiply(obj_[top_].m, m, obj_[top_].m);
}

void ModelviewTracker::TrackerMultiply(const float m[16]) { rightMultiply(m); }

// Scale changes only some columns: done in place rather than as a full product.
void ModelviewTracker::TrackerScale(float x, float y, float z) {
  for (float* m : {full_[top_].m, obj_[top_].m})
    for (int r = 0; r < 4; ++r) {
      m[r] *= x;
      m[4 + r] *= y;
      m[8 + r] *= z;
    }
}

void ModelviewTracker::TrackerRotate(float a, float x, float y, float z) {
  const float r = a * 0.017453292f;
  const float c = std::cos(r), s = std::sin(r), k = 1.0f - c;
  float m[16];
  identity(m);
  m[0] = x * x * k + c;     m[1] = x * y * k + z * s; m[2] = x * z * k - y * s;
  m[4] = x * y * k - z * s; m[5] = y * y * k + c;     m[6] = y * z * k + x * s;
  m[8] = x * z * k + y * s; m[9] = y * z * k - x * s; m[10] = z * z * k + c;
  rightMultiply(m);
}

void ModelviewTracker::TrackerEndList() {
  Mat4 L = full_[top_];
  if (top_ > 0) --top_;
  rightMultiply(L.m);
}

void ModelviewTracker::TrackerResetToBase() {
  top_ = 0;
  TrackerIdentity();
}

namespace detail {
ZAX_HOT platform::FirstUse<ModelviewTracker> g_tracker;
ZAX_HOT uint32_t g_matrixMode = gl::kProjection;

ModelviewTracker& makeTracker() {
  static ModelviewTracker t;
  return t;
}
}  // namespace detail

HostMaterial& hostMaterial() { return g_material; }

void RecordMaterial(uint32_t face, uint32_t pname, const float* v) {
  if (!v) return;
  MaterialFace& f = face == gl::kBack ? g_material.back : g_material.front;
  switch (pname) {
    case gl::kAmbient: std::memcpy(f.ambient, v, 16); break;
    case gl::kDiffuse: std::memcpy(f.diffuse, v, 16); break;
    case gl::kSpecular: std::memcpy(f.specular, v, 16); break;
    case gl::kEmission: std::memcpy(f.emission, v, 16); break;
    case gl::kShininess: f.shininess = v[0]; break;
    default: break;
  }
}

ClipRecord& clipRecord() { return g_clip; }

void ConvertClipPlane(const double eq[4], const double p[3]) {
  const float* F = modelviewTracker().full();
  auto mul3 = [F](const double v[3], double out[3]) {
    for (int row = 0; row < 3; ++row)
      out[row] = F[row] * v[0] + F[4 + row] * v[1] + F[8 + row] * v[2];
  };
  const double a = eq[0], b = eq[1], c = eq[2], d = eq[3];
  double n[3], w;
  const bool arcade = settings::hostSettings().ArcadeMode != 0 ||
                      settings::globalBlock().forceArcadeMode != 0;
  if (!arcade) {
    const double nv[3] = {a, -b, c}, ev[3] = {p[0], -p[1], p[2]};
    double e[3];
    mul3(nv, n);
    mul3(ev, e);
    w = n[0] * e[0] + n[1] * e[1] + n[2] * e[2] + d;
  } else {
    const double* T = tableTransform();
    const TableDimensions& t = tableDimensions();
    const double tx = T[0], ty = T[1], tz = T[2];
    const double dp = c * ty - (-b * ((t.A + t.B) / 2.0 - tz) + a * tx) + d;
    const double qx = std::fabs(a) < 0.001 ? 1.0 : T[3];
    const double qz = std::fabs(b) < 0.001 ? 1.0 : T[5];
    const double qy = std::fabs(c) < 0.001 ? 1.0 : T[4];
    const double nv[3] = {a / (qx * qx), -b / (qz * qz), c / (qy * qy)};
    mul3(nv, n);
    w = n[0] * p[0] + n[1] * p[1] + n[2] * p[2] + dp;
  }
  g_clip.n[0] = static_cast<float>(n[0]);
  g_clip.n[1] = static_cast<float>(n[1]);
  g_clip.n[2] = static_cast<float>(n[2]);
  g_clip.w = static_cast<float>(w);
}

}  // namespace camera

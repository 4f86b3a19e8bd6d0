#include "render/render_capture.h"

#include <cmath>
#include <cstring>

#include "platform/platform_dialog.h"

namespace render {
namespace {

constexpr uint32_t kTriangles = 4;
constexpr uint32_t kTriangleFan = 6;
constexpr float kMinLength = 0.0001f;

void normaliseIfLong(float v[3]) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len > kMinLength) {
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
  }
}

void readFloats(const uint8_t* base, int64_t vertex, int n, float* out) {
  std::memcpy(out, base + vertex * GeometryCapture::kHostStride, sizeof(float) * n);
}

}  // namespace

uint32_t vertexKeyHash(const float key[8]) {
  uint16_t halves[16];
  std::memcpy(halves, key, sizeof halves);
  uint32_t h = 0;
  for (uint16_t v : halves) h ^= v;
  return h;
}

GeometryCapture::GeometryCapture() : buckets_(kBuckets, -1) {}

void GeometryCapture::reset() {
  vertices_.clear();
  indices_.clear();
  chain_.clear();
  buckets_.assign(kBuckets, -1);
  draws_.clear();
  list_ = 0;
  forgetPointers();
}

void GeometryCapture::releaseCpuCopies() {
  std::vector<CapturedVertex>().swap(vertices_);
  std::vector<uint32_t>().swap(indices_);
  std::vector<int32_t>().swap(chain_);
  buckets_.assign(kBuckets, -1);
}

ListDraw GeometryCapture::drawRange(uint32_t list) const {
  auto it = draws_.find(list);
  return it == draws_.end() ? ListDraw{} : it->second;
}

uint32_t GeometryCapture::findOrAdd(const float key[8]) {
  const uint32_t bucket = vertexKeyHash(key);
  const int64_t size = static_cast<int64_t>(vertices_.size());
  const int64_t oldest = size - static_cast<int64_t>(kWindow);
  // Chains are linked at their head, so indices fall along them: the walk ends at the window.
  for (int32_t i = buckets_[bucket]; i >= 0 && i >= oldest; i = chain_[static_cast<size_t>(i)]) {
    const CapturedVertex& v = vertices_[static_cast<size_t>(i)];
    if (v.position[0] == key[0] && v.position[1] == key[1] && v.position[2] == key[2] &&
        v.uv[0] == key[3] && v.uv[1] == key[4] && v.normal[0] == key[5] &&
        v.normal[1] == key[6] && v.normal[2] == key[7])
      return static_cast<uint32_t>(i);
  }
  CapturedVertex v{};
  std::memcpy(v.position, key, 3 * sizeof(float));
  std::memcpy(v.uv, key + 3, 2 * sizeof(float));
  std::memcpy(v.normal, key + 5, 3 * sizeof(float));
  vertices_.push_back(v);
  chain_.push_back(buckets_[bucket]);
  buckets_[bucket] = static_cast<int32_t>(size);
  return static_cast<uint32_t>(size);
}

void GeometryCapture::capture(uint32_t mode, int32_t first, int32_t count) {
  if (texPtr_ && texPtr_ != vertexPtr_ + 12) platform::showMessageBox(kDebugBoxTitle, "tex-ver diff!");
  if (normalPtr_ && normalPtr_ != vertexPtr_ + 20)
    platform::showMessageBox(kDebugBoxTitle, "nor-ver diff!");
  if (first != 0) platform::showMessageBox(kDebugBoxTitle, "first == 0");

  ListDraw d;
  d.mode = mode;
  d.first = static_cast<uint32_t>(indices_.size());
  d.layout = (texPtr_ ? uint32_t{kLayoutTexture} : 0u) | (normalPtr_ ? uint32_t{kLayoutNormal} : 0u);
  // Nothing to read without positions; GL reads vertices first .. first + count - 1.
  if (!vertexPtr_ || count <= 0 || first < 0) {
    draws_[list_] = d;
    return;
  }
  for (int64_t k = 0; k < count; ++k) {
    const int64_t src = static_cast<int64_t>(first) + k;
    float key[8] = {};
    readFloats(vertexPtr_, src, 3, key);
    if (texPtr_) readFloats(texPtr_, src, 2, key + 3);
    if (normalPtr_) readFloats(normalPtr_, src, 3, key + 5);
    indices_.push_back(findOrAdd(key));
  }
  if (texPtr_) addTangents(mode, d.first, static_cast<size_t>(count));
  for (size_t k = d.first; k < indices_.size(); ++k) {
    CapturedVertex& v = vertices_[indices_[k]];
    normaliseIfLong(v.tangent);
    normaliseIfLong(v.normal);
  }
  d.count = static_cast<uint32_t>(count);
  draws_[list_] = d;
}

namespace {
// Adds the tangent of triangle (p0, p1, p2) at p0. A triangle whose texture coordinates are
// degenerate (no area in texture space) has no tangent and adds nothing.
void addCornerTangent(CapturedVertex& v0, const CapturedVertex& v1, const CapturedVertex& v2) {
  const float e1[3] = {v1.position[0] - v0.position[0], v1.position[1] - v0.position[1],
                       v1.position[2] - v0.position[2]};
  const float e2[3] = {v2.position[0] - v0.position[0], v2.position[1] - v0.position[1],
                       v2.position[2] - v0.position[2]};
  const float du1 = v1.uv[0] - v0.uv[0], dv1 = v1.uv[1] - v0.uv[1];
  const float du2 = v2.uv[0] - v0.uv[0], dv2 = v2.uv[1] - v0.uv[1];
  const float det = du1 * dv2 - du2 * dv1;
  if (det == 0.0f || !std::isfinite(det)) return;
  float t[3];
  for (int i = 0; i < 3; ++i) t[i] = (dv2 * e1[i] - dv1 * e2[i]) / det;
  if (!std::isfinite(t[0]) || !std::isfinite(t[1]) || !std::isfinite(t[2])) return;
  normaliseIfLong(t);
  for (int i = 0; i < 3; ++i) v0.tangent[i] += t[i];
}
}  // namespace

void GeometryCapture::addTangents(uint32_t mode, size_t firstIndex, size_t count) {
  auto at = [&](size_t k) -> CapturedVertex& { return vertices_[indices_[firstIndex + k]]; };
  if (mode == kTriangles) {
    for (size_t k = 0; k + 2 < count; k += 3) {
      addCornerTangent(at(k), at(k + 1), at(k + 2));
      addCornerTangent(at(k + 1), at(k + 2), at(k));
      addCornerTangent(at(k + 2), at(k), at(k + 1));
    }
  } else if (mode == kTriangleFan && count >= 3) {
    addCornerTangent(at(0), at(1), at(2));
    addCornerTangent(at(1), at(2), at(0));
    addCornerTangent(at(2), at(0), at(1));
    for (size_t k = 3; k < count; ++k) addCornerTangent(at(k), at(0), at(k - 1));
  }
}

GeometryCapture& geometryCapture() {
  static GeometryCapture capture;
  return capture;
}

}  // namespace render

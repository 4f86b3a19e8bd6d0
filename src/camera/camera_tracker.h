#pragma once
// CPU mirror of the host's modelview matrix stack, the host's material and clip plane 0.
// Two parallel stacks share one top index: F, the full modelview since the last reset to the base,
// and O, the transform accumulated below depth 3 (the object's own matrix).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform_first_use.h"
#include "platform/platform_gl.h"

namespace camera {

// One cache line each: a push copies a matrix, a translation rewrites one.
struct alignas(64) Mat4 {
  float m[16];
};

class ModelviewTracker {
 public:
  static constexpr int32_t kMaxDepth = 4096;
  ModelviewTracker();
  // The host pushes, translates and pops for every object it draws: these three are inline.
  void TrackerPush() {
    // A host that pushes without popping would grow the mirror without end; GL itself refuses
    // pushes long before this depth.
    if (top_ + 1 >= kMaxDepth) return;
    if (static_cast<size_t>(top_) + 2 >= full_.size() && !grow()) return;
    full_[top_ + 1] = full_[top_];
    obj_[top_ + 1] = top_ < 3 ? kIdentity : obj_[top_];
    ++top_;
  }
  void TrackerPop() {
    if (top_ > 0) --top_;
  }
  void TrackerIdentity();
  void TrackerLoad(const float m[16]);
  void TrackerMultiply(const float m[16]);
  // Translation changes only the last column: done in place rather than as a full product.
  void TrackerTranslate(float x, float y, float z) {
    for (float* m : {full_[top_].m, obj_[top_].m})
      for (int r = 0; r < 4; ++r) m[12 + r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
  }
  void TrackerScale(float x, float y, float z);
  void TrackerRotate(float angleDeg, float x, float y, float z);
  void TrackerEndList();
  void TrackerResetToBase();
  const float* full() const { return full_[top_].m; }   // F[t]
  const float* object() const { return obj_[top_].m; } // O[t]
  int32_t top() const { return top_; }

 private:
  static constexpr Mat4 kIdentity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  // Doubles the stacks' room: false when memory runs out (the push is then not mirrored).
  bool grow();
  void rightMultiply(const float m[16]);
  std::vector<Mat4> full_, obj_;
  int32_t top_ = 0;
};

namespace detail {
// Read inline by the hooks of the host's every matrix call.
extern platform::FirstUse<ModelviewTracker> g_tracker;
ModelviewTracker& makeTracker();
extern uint32_t g_matrixMode;
}  // namespace detail
inline ModelviewTracker& modelviewTracker() { return detail::g_tracker.get(detail::makeTracker); }
// Last mode given to glMatrixMode; stack operations act only while it is GL_MODELVIEW.
inline uint32_t trackedMatrixMode() { return detail::g_matrixMode; }
inline void setTrackedMatrixMode(uint32_t mode) { detail::g_matrixMode = mode; }
inline bool trackingModelview() { return detail::g_matrixMode == gl::kModelview; }

// The host's material, front and back (the back face record follows at 80 bytes).
struct MaterialFace {
  float ambient[4];
  float diffuse[4];
  float specular[4];
  float emission[4];
  float shininess;
  float pad[3];
};
struct HostMaterial {
  MaterialFace front;
  MaterialFace back;
};
static_assert(sizeof(MaterialFace) == 80);
static_assert(offsetof(MaterialFace, diffuse) == 16);
static_assert(offsetof(MaterialFace, specular) == 32);
static_assert(offsetof(MaterialFace, emission) == 48);
static_assert(offsetof(MaterialFace, shininess) == 64);
static_assert(offsetof(HostMaterial, back) == 80);
HostMaterial& hostMaterial();
void RecordMaterial(uint32_t face, uint32_t pname, const float* values);

// Clip plane 0 in the space the shaders use.
struct ClipRecord {
  float n[3];
  float w;
};
ClipRecord& clipRecord();
// Converts (a, b, c, d) of clip plane 0 with the tracked modelview and the head position p.
void ConvertClipPlane(const double eq[4], const double p[3]);

}  // namespace camera

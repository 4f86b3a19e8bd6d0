#pragma once
// CPU mirror of the host's modelview matrix stack, the host's material and clip plane 0.
// Two parallel stacks share one top index: F, the full modelview since the last reset to the base,
// and O, the transform accumulated below depth 3 (the object's own matrix).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace camera {

struct Mat4 {
  float m[16];
};

class ModelviewTracker {
 public:
  static constexpr int32_t kMaxDepth = 4096;
  ModelviewTracker();
  void TrackerPush();
  void TrackerPop();
  void TrackerIdentity();
  void TrackerLoad(const float m[16]);
  void TrackerMultiply(const float m[16]);
  void TrackerTranslate(float x, float y, float z);
  void TrackerScale(float x, float y, float z);
  void TrackerRotate(float angleDeg, float x, float y, float z);
  void TrackerEndList();
  void TrackerResetToBase();
  const float* full() const { return full_[top_].m; }   // F[t]
  const float* object() const { return obj_[top_].m; } // O[t]
  int32_t top() const { return top_; }

 private:
  void rightMultiply(const float m[16]);
  std::vector<Mat4> full_, obj_;
  int32_t top_ = 0;
};

ModelviewTracker& modelviewTracker();
// Last mode given to glMatrixMode; stack operations act only while it is GL_MODELVIEW.
uint32_t trackedMatrixMode();
void setTrackedMatrixMode(uint32_t mode);
bool trackingModelview();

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

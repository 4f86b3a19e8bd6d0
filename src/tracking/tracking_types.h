#pragma once
// Records shared by the tracker manager, the filters and the outside-program interface.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "zax_tracker.h"

namespace tracking {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(Vec3 a, Vec3 b) { return !(a == b); }
inline double length(Vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
inline bool isZero(Vec3 a) { return a.x == 0 && a.y == 0 && a.z == 0; }

// One timed head position of the sample history (eight doubles).
struct HeadSample {
  double arrivalMs;  // history clock, set when stored
  double sourceMs;   // source time as the push gave it
  double x, y, z;    // world position
  double axisX, axisY, axisZ;  // eye axis; (1, 0, 0) for one-point sources
};
static_assert(sizeof(HeadSample) == 64);
static_assert(offsetof(HeadSample, sourceMs) == 8);
static_assert(offsetof(HeadSample, x) == 16);
static_assert(offsetof(HeadSample, axisX) == 40);

// The fixed ring of the history: the newest sample at head, older ones at increasing indices.
struct SampleRing {
  static constexpr int kCapacity = 200;
  HeadSample samples[kCapacity];
  int count = 0;
  int head = 0;
  // i places older than the newest (0 = newest); i must be below count.
  const HeadSample& at(int i) const { return samples[(head + i) % kCapacity]; }
  HeadSample& at(int i) { return samples[(head + i) % kCapacity]; }
};
static_assert(sizeof(HeadSample) * SampleRing::kCapacity == 12800);

// The latest raw points of all sources.
struct TrackingInput {
  double lastUpdateMs = 0;  // tracking clock; 0 means never
  Vec3 rawPoint;            // camera space
  Vec3 firstEye, secondEye; // camera space
  double twoEyeMs = 0;      // tracking clock
  Vec3 worldPoint;          // world space ("Tracked cam position")
};

}  // namespace tracking

// The record handed to outside programs by BT::GetData, as the SDK declares it.
static_assert(sizeof(ZAX_Info) == 72);
static_assert(offsetof(ZAX_Info, frame) == 0);
static_assert(offsetof(ZAX_Info, headX) == 8);
static_assert(offsetof(ZAX_Info, headY) == 16);
static_assert(offsetof(ZAX_Info, headZ) == 24);
static_assert(offsetof(ZAX_Info, eyeAxisX) == 32);
static_assert(offsetof(ZAX_Info, eyeAxisZ) == 48);
static_assert(offsetof(ZAX_Info, screenWidthMm) == 56);
static_assert(offsetof(ZAX_Info, screenHeightMm) == 64);

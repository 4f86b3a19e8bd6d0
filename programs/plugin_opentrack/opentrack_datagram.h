#pragma once
// OpenTrack's "UDP over network" output: one datagram per pose, exactly 48 bytes, six
// little-endian doubles x, y, z (centimetres) and yaw, pitch, roll (degrees).
#include <cstddef>

namespace opentrack {

constexpr std::size_t kDatagramSize = 48;
constexpr double kMaxTranslationCm = 1000;  // beyond 10 m a value is not a head
constexpr double kMaxAngleDeg = 360;

struct Pose {
  double x = 0, y = 0, z = 0;          // cm
  double yaw = 0, pitch = 0, roll = 0;  // degrees
};

enum class Verdict { Accepted, WrongSize, NotFinite, OutOfRange };

// Reads a datagram of `size` bytes; `out` is written only when the datagram is accepted.
Verdict parseDatagram(const void* data, std::size_t size, Pose& out);

}  // namespace opentrack

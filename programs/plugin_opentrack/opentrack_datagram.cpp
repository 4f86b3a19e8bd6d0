#include "opentrack_datagram.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace opentrack {
namespace {

// Byte order by arithmetic, so the reader is right on any machine.
double readLittleEndianDouble(const unsigned char* p) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace

Verdict parseDatagram(const void* data, std::size_t size, Pose& out) {
  if (!data || size != kDatagramSize) return Verdict::WrongSize;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  double v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = readLittleEndianDouble(bytes + 8 * i);
    if (!std::isfinite(v[i])) return Verdict::NotFinite;
  }
  for (int i = 0; i < 6; ++i) {
    const double limit = i < 3 ? kMaxTranslationCm : kMaxAngleDeg;
    if (std::fabs(v[i]) > limit) return Verdict::OutOfRange;
  }
  out = Pose{v[0], v[1], v[2], v[3], v[4], v[5]};
  return Verdict::Accepted;
}

}  // namespace opentrack

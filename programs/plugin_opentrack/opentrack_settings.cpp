#include "opentrack_settings.h"

#include <cmath>
#include <cstring>

namespace opentrack {
namespace {

constexpr unsigned char kMagic[4] = {'O', 'T', 'U', 'D'};
constexpr uint32_t kVersion = 1;
enum Offset : std::size_t {
  kOffMagic = 0,
  kOffVersion = 4,
  kOffPort = 8,
  kOffInvert = 12,
  kOffCentreSet = 24,
  kOffCentre = 32,
  kOffScale = 56,
  kOffOrigin = 80,
};
static_assert(kOffOrigin + 24 == kSettingsFileSize, "the file ends with the origin");

void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t get32(const unsigned char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
void putDouble(unsigned char* p, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(bits >> (8 * i));
}
double getDouble(const unsigned char* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

double clampTo(double v, double lo, double hi, double fallback) {
  if (!std::isfinite(v)) return fallback;
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

void clampSettings(Settings& s) {
  s.port = std::floor(clampTo(s.port, 1, 65535, kDefaultPort));
  for (int i = 0; i < 3; ++i) {
    s.centre[i] = clampTo(s.centre[i], -1000, 1000, 0);
    s.scale[i] = clampTo(s.scale[i], 0, 10, 1);
    s.origin[i] = clampTo(s.origin[i], -1000, 1000, 0);
    s.invert[i] = s.invert[i] != 0;
  }
  s.centreSet = s.centreSet != 0;
}

int portOf(const Settings& s) {
  Settings c = s;
  clampSettings(c);
  return static_cast<int>(c.port);
}

void writeSettingsFile(const Settings& in, unsigned char out[kSettingsFileSize]) {
  Settings s = in;
  clampSettings(s);
  std::memset(out, 0, kSettingsFileSize);
  std::memcpy(out + kOffMagic, kMagic, sizeof kMagic);
  put32(out + kOffVersion, kVersion);
  put32(out + kOffPort, static_cast<uint32_t>(s.port));
  for (int i = 0; i < 3; ++i) {
    put32(out + kOffInvert + 4 * i, static_cast<uint32_t>(s.invert[i]));
    putDouble(out + kOffCentre + 8 * i, s.centre[i]);
    putDouble(out + kOffScale + 8 * i, s.scale[i]);
    putDouble(out + kOffOrigin + 8 * i, s.origin[i]);
  }
  put32(out + kOffCentreSet, static_cast<uint32_t>(s.centreSet));
}

bool readSettingsFile(const void* data, std::size_t size, Settings& s) {
  if (!data || size < kSettingsFileSize) return false;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  if (std::memcmp(p + kOffMagic, kMagic, sizeof kMagic) != 0 || get32(p + kOffVersion) != kVersion) return false;
  Settings r;
  r.port = static_cast<int32_t>(get32(p + kOffPort));
  for (int i = 0; i < 3; ++i) {
    r.invert[i] = static_cast<int32_t>(get32(p + kOffInvert + 4 * i));
    r.centre[i] = getDouble(p + kOffCentre + 8 * i);
    r.scale[i] = getDouble(p + kOffScale + 8 * i);
    r.origin[i] = getDouble(p + kOffOrigin + 8 * i);
  }
  r.centreSet = static_cast<int32_t>(get32(p + kOffCentreSet));
  clampSettings(r);
  s = r;
  return true;
}

bool sameSettings(const Settings& a, const Settings& b) {
  if (a.port != b.port || a.centreSet != b.centreSet) return false;
  for (int i = 0; i < 3; ++i)
    if (a.centre[i] != b.centre[i] || a.scale[i] != b.scale[i] || a.invert[i] != b.invert[i] ||
        a.origin[i] != b.origin[i])
      return false;
  return true;
}

}  // namespace opentrack

#include "tracking/tracking_calibration_records.h"

#include <bit>
#include <cmath>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "calibration files are images of little-endian records");

namespace tracking {

namespace {

// Non-finite values take their fallback.
template <size_t N>
void finiteOrFallback(double (&values)[N], const double (&fallback)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (!std::isfinite(values[i])) values[i] = fallback[i];
}

// Non-finite doubles in [begin, end) of a record's bytes become 0.
void finiteOrZero(void* record, size_t begin, size_t end) {
  auto* bytes = static_cast<uint8_t*>(record);
  for (size_t off = begin; off + sizeof(double) <= end; off += sizeof(double)) {
    double v;
    std::memcpy(&v, bytes + off, sizeof v);
    if (!std::isfinite(v)) {
      v = 0;
      std::memcpy(bytes + off, &v, sizeof v);
    }
  }
}

}  // namespace

CalibrationBoard defaultCalibrationBoard() {
  CalibrationBoard b{};
  b.led[1][0] = 178.5;
  b.led[2][1] = 122;
  b.led[3][0] = 177;
  b.led[3][1] = 122;
  return b;
}

CalibrationBoard boardFromFile(const uint8_t* bytes, long n) {
  const CalibrationBoard d = defaultCalibrationBoard();
  CalibrationBoard b = d;
  if (bytes && n > 0) {
    const size_t take = static_cast<size_t>(n) < sizeof b ? static_cast<size_t>(n) : sizeof b;
    std::memcpy(&b, bytes, take);
  }
  for (int i = 0; i < 4; ++i) finiteOrFallback(b.led[i], d.led[i]);
  finiteOrZero(&b, offsetof(CalibrationBoard, cameraDots), offsetof(CalibrationBoard, threePointKind));
  if (b.threePointKind < kThreePointNone || b.threePointKind > kThreePointRaw)
    b.threePointKind = kThreePointNone;
  return b;
}

void stereoFromFile(const uint8_t* bytes, long n, StereoCalibration& r) {
  auto* out = reinterpret_cast<uint8_t*>(&r);
  if (!bytes || n < 0) {
    std::memset(out, 0, sizeof r);
  } else if (static_cast<size_t>(n) >= kStereoFileBytes) {
    std::memcpy(out, bytes, kStereoFileBytes);
  } else if (static_cast<size_t>(n) == kOldStereoFileBytes) {
    // The older form: five distortion coefficients per camera, everything after them 48 bytes
    // earlier, and no stacked-vertically flag.
    std::memset(out, 0, sizeof r);
    std::memcpy(out, bytes, 144);                          // M0, M1
    std::memcpy(r.D0, bytes + 144, 40);
    std::memcpy(r.D1, bytes + 184, 40);
    std::memcpy(r.R0, bytes + 224, 688 + 128 - 224);       // R0, R1, P0, P1, Q, W
    r.wValid = bytes[817];
    r.triangulationUsed = bytes[818];
    std::memcpy(&r.quality, bytes + 824, 8);
    std::memcpy(r.descriptors, bytes + 832, sizeof r.descriptors);
  } else {
    std::memcpy(out, bytes, static_cast<size_t>(n));
  }
  // Every double from M0 to W, then the quality.
  finiteOrZero(&r, 0, offsetof(StereoCalibration, stackedVertically));
  if (!std::isfinite(r.quality) || r.quality < 0) r.quality = 0;
  r.wValid = 0;
}

}  // namespace tracking

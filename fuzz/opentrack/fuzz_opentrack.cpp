// The OpenTrack UDP plug-in's two readers of outside bytes: datagrams from the network and its
// settings file. The first byte picks the reader. A datagram either maps to a finite real-world
// head position or is dropped and counted; a settings file read back gives clamped values, and
// what they write reads back the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../../programs/plugin_opentrack/opentrack_datagram.h"
#include "../../programs/plugin_opentrack/opentrack_mapping.h"
#include "../../programs/plugin_opentrack/opentrack_receiver.h"
#include "../../programs/plugin_opentrack/opentrack_settings.h"

using namespace opentrack;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void datagrams(const uint8_t* data, size_t size) {
  // The rest of the input is a run of datagrams, each led by a length byte.
  Receiver rx;
  Settings s;
  s.scale[0] = 10;
  s.centre[1] = 1000;
  double t = 0;
  size_t valid = 0, seen = 0, inDrain = 0;
  while (size > 0) {
    const size_t n = data[0] < size - 1 ? data[0] : size - 1;
    Pose p;
    if (rx.take(data + 1, n, t, p)) {
      ++valid;
      ++inDrain;
      const Real r = mapPose(s, p);
      check(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z));
      check(std::fabs(p.x) <= kMaxTranslationCm && std::fabs(p.yaw) <= kMaxAngleDeg);
    }
    ++seen;
    // A length byte with its top bit set ends a drain.
    if (data[0] & 0x80) {
      rx.admit(inDrain, t);
      inDrain = 0;
    }
    t += data[0] % 3 * 0.3;
    data += n + 1;
    size -= n + 1;
  }
  rx.admit(inDrain, t);
  const Counters& c = rx.counters();
  check(c.valid == valid && c.pushed + c.skipped == valid);
  check(c.valid + c.bad() == seen);
  check(rx.rate(t) >= 0);
}

void settingsFile(const uint8_t* data, size_t size) {
  Settings s;
  if (!readSettingsFile(data, size, s)) return;
  check(portOf(s) >= 1 && portOf(s) <= 65535);
  for (int i = 0; i < 3; ++i) check(std::isfinite(s.centre[i]) && s.scale[i] >= 0 && s.scale[i] <= 10);
  unsigned char out[kSettingsFileSize];
  writeSettingsFile(s, out);
  Settings back;
  check(readSettingsFile(out, sizeof out, back) && sameSettings(s, back));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1)
    settingsFile(data + 1, size - 1);
  else
    datagrams(data + 1, size - 1);
  return 0;
}

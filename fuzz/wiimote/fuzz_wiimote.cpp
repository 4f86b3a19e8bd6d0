// Wiimote input of any content: the bytes are a run of input reports (22 bytes each, the last one
// short) decoded into one state, and also the content of WiiMoteCams.dat. Whatever the bytes, the
// dots stay in the camera's ranges, every visible dot is a counted pixel point, and the camera
// file keeps exactly its first 16 bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_scratch.h"
#include "platform/platform_data_files.h"
#include "settings/settings_store.h"
#include "tracking/tracking_wiimote_pair.h"
#include "tracking/tracking_wiimote_reports.h"

using namespace tracking;

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wiimote_state s{};
  for (size_t at = 0; at < size; at += kWiimoteReportBytes) {
    const size_t n = size - at < kWiimoteReportBytes ? size - at : kWiimoteReportBytes;
    const DecodeResult r = decodeInputReport(s, data + at, n);
    check((r.changed & ~(kChangedBattery | kChangedIr | kChangedIrSeen)) == 0);
    check(s.batteryPercent == s.batteryRaw / 2);
    check((s.buttons & ~0x9F1F) == 0);
    for (const wiimote_dot& d : s.dots) {
      if (!d.visible) continue;
      check(d.rawX >= 0 && d.rawX <= 1023 && d.rawY >= 0 && d.rawY <= 1023);
      check(d.size >= 0 && d.size <= 15);
    }
    double points[8];
    int32_t sizes[4];
    const int count = cameraPoints(s, points, sizes);
    check(count >= 0 && count <= 4);
    // A dot on the picture's last columns maps to pixel x -1 and still counts: counts come from the
    // visible flags.
    int visible = 0;
    for (const wiimote_dot& d : s.dots) visible += d.visible ? 1 : 0;
    check(count == visible);
    for (int i = 0; i < count; ++i) check(points[2 * i] >= -7 && points[2 * i] <= 1016);
  }

  // The camera file, read as the module reads it and saved back.
  const WiimoteCams c = camsFromFile(data, static_cast<long>(size));
  uint8_t image[kWiimoteCamsBytes];
  camsToFile(c, image);
  const size_t kept = size < 12 ? size : 12;
  check(std::memcmp(image, data, kept) == 0);
  check((image[12] | image[13] | image[14] | image[15]) == 0);

  const std::string dir = fuzz::scratchFolder("wiimote");
  settings::setModuleFolder(dir.c_str());
  const std::string path = dir + "/WiiMoteCams.dat";
  platform::writeFileReplacing(path.c_str(), data, size);
  check(loadWiimoteCamsFile());
  const WiimoteCams loaded = wiimoteCams();
  check(std::memcmp(&loaded, &c, sizeof c) == 0);
  return 0;
}

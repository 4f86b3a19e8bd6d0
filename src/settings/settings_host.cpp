/*
 * Reads the host's registry values into one file-local HostSettings and serves it by reference.
 * ImportHostSettings starts from the defaults and overwrites each value the registry holds.
 * setHostSettings replaces the record directly. Both paths run derive before storing, so the
 * effective screen size matches the rotation.
 */
#include "settings/settings_host.h"

#include "platform/platform_registry.h"

namespace settings {
namespace {
HostSettings g_settings;

void derive(HostSettings& s) {
  // Only the lowest bit of RotateDegrees matters: 1 or 3 swaps the sides, so 1024x768 becomes
  // 768x1024.
  const bool odd = (s.RotateDegrees & 1u) != 0;
  s.effectiveWidth = odd ? s.Height : s.Width;
  s.effectiveHeight = odd ? s.Width : s.Height;
}
}  // namespace

void ImportHostSettings() {
  HostSettings s;  // every value at its default
  static const char* const kNames[7] = {"ArcadeCameraX", "ArcadeCameraY", "ArcadeCameraZ",
                                        "RotateDegrees", "Height",        "Width",
                                        "ArcadeMode"};
  uint32_t* const fields[7] = {&s.ArcadeCameraX, &s.ArcadeCameraY, &s.ArcadeCameraZ,
                               &s.RotateDegrees, &s.Height,        &s.Width,
                               &s.ArcadeMode};
  uint32_t values[7] = {};
  bool found[7] = {};
  // If the read fails, every value keeps its default. If it succeeds, only the values it found
  // replace theirs.
  if (platform::readUserRegistryValues(kHostRegistryKey, kNames, 7, values, found)) {
    for (int i = 0; i < 7; ++i)
      if (found[i]) *fields[i] = values[i];
  }
  derive(s);
  g_settings = s;
}

const HostSettings& hostSettings() { return g_settings; }

void setHostSettings(const HostSettings& s) {
  g_settings = s;
  derive(g_settings);
}

void hostArcadeCamera(double out[3]) {
  const uint32_t stored[3] = {g_settings.ArcadeCameraX, g_settings.ArcadeCameraY, g_settings.ArcadeCameraZ};
  // The unsigned-to-signed cast happens before the conversion to double, so a stored 4294967196
  // becomes -100 rather than a large positive number.
  for (int i = 0; i < 3; ++i) out[i] = static_cast<double>(static_cast<int32_t>(stored[i]));
}

}  // namespace settings

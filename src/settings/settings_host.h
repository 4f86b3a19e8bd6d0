#pragma once
// The host's own configuration, read from its registry key (read only).
#include <cstdint>

namespace settings {

// Every value is the registry's 32-bit DWORD as stored. The arcade camera's position is signed:
// the host stores a camera left of, below or in front of the origin as a negative number in its
// DWORD, and draws from that negative position.
struct HostSettings {
  uint32_t ArcadeCameraX = 0;
  uint32_t ArcadeCameraY = 500;
  uint32_t ArcadeCameraZ = 650;
  uint32_t RotateDegrees = 0;  // quarter turns
  uint32_t Height = 768;       // pixels
  uint32_t Width = 1024;       // pixels
  uint32_t ArcadeMode = 0;     // non-zero: the host's own arcade mode is on
  // Derived: the screen as the table sees it after the rotation.
  uint32_t effectiveWidth = 1024;
  uint32_t effectiveHeight = 768;
};

inline constexpr const char* kHostRegistryKey = "Software\\Future Pinball\\GamePlayer";

// Refreshes hostSettings() from the registry; a missing key or value keeps its default.
void ImportHostSettings();
const HostSettings& hostSettings();
// For tests and for callers that set the values without a registry.
void setHostSettings(const HostSettings& s);

// The host's arcade camera position as doubles, each DWORD read as a signed 32-bit number.
void hostArcadeCamera(double out[3]);

}  // namespace settings

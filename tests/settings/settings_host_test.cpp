// The host's own configuration from its registry key: the defaults, the screen turned by the
// rotation, the arcade camera's signed position, and values of other sizes.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/platform_registry.h"
#include "settings/settings_host.h"

namespace {

TEST(HostSettings, RegistryDefaultsAndRotation) {
#ifdef _WIN32
  GTEST_SKIP() << "reads the in-memory registry of the native build";
#endif
  platform::nativeRegistryClear();
  settings::ImportHostSettings();
  EXPECT_EQ(settings::hostSettings().effectiveWidth, 1024u);
  EXPECT_EQ(settings::hostSettings().effectiveHeight, 768u);
  double cam[3];
  settings::hostArcadeCamera(cam);
  EXPECT_EQ(cam[1], 500);
  EXPECT_EQ(cam[2], 650);

  const uint32_t one = 1, w = 1920, h = 1080, neg = 0xFFFFFFF6u;
  const uint16_t shortValue = 300;
  const uint64_t tooLong = 7;
  platform::nativeRegistrySetValue(settings::kHostRegistryKey, "RotateDegrees", &one, 4);
  platform::nativeRegistrySetValue(settings::kHostRegistryKey, "Width", &w, 4);
  platform::nativeRegistrySetValue(settings::kHostRegistryKey, "Height", &h, 4);
  platform::nativeRegistrySetValue(settings::kHostRegistryKey, "ArcadeCameraX", &neg, 4);
  platform::nativeRegistrySetValue(settings::kHostRegistryKey, "ArcadeCameraY", &shortValue, 2);
  platform::nativeRegistrySetValue(settings::kHostRegistryKey, "ArcadeCameraZ", &tooLong, 8);
  settings::ImportHostSettings();
  EXPECT_EQ(settings::hostSettings().effectiveWidth, 1080u);
  EXPECT_EQ(settings::hostSettings().effectiveHeight, 1920u);
  settings::hostArcadeCamera(cam);
  EXPECT_EQ(cam[0], -10);           // the host's negative position
  EXPECT_EQ(cam[1], 300);           // a shorter value fills the start of the buffer
  EXPECT_EQ(cam[2], 650);           // a longer one does not fit: default
  platform::nativeRegistryClear();
  settings::ImportHostSettings();
}

}  // namespace

// The settings block of one table: three profiles reached through the slot table, and the
// 3072-byte image its file holds. A new profile starts at the host's arcade camera.
#include <gtest/gtest.h>

#include <cstring>

#include "settings/settings_records.h"

using namespace settings;

namespace {

TEST(SettingsBlock, ProfilesFollowTheSlotTableAndStrayIndicesFallBack) {
  SettingsBlock b;
  b.clear();
  for (int s = 0; s < 3; ++s) b.storage[s].record.camPos[0] = 100 + s;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b.profile(i).camPos[0], 100 + i) << i;
  // Out of range: profile 0.
  EXPECT_EQ(&b.profile(-1), &b.storage[0].record);
  EXPECT_EQ(&b.profile(3), &b.storage[0].record);

  // The basic menu sharing the arcade profile: index 2 reaches slot 0's storage.
  b.slotOf[2] = 0;
  b.profile(2).camPos[1] = 42;
  EXPECT_EQ(b.profile(0).camPos[1], 42);
  EXPECT_EQ(b.storage[2].record.camPos[1], 0);
  // A slot table entry out of range means the index's own slot.
  b.slotOf[1] = 7;
  EXPECT_EQ(&b.profile(1), &b.storage[1].record);
  b.resetSlotTable();
  EXPECT_EQ(&b.profile(2), &b.storage[2].record);

  b.clear();
  EXPECT_EQ(b.profile(0).camPos[0], 0);
  EXPECT_EQ(b.slotOf[1], 1);
}

TEST(SettingsBlock, FileImageHoldsTheProfilesInIndexOrderWithZerosAfterEach) {
  SettingsBlock b;
  b.clear();
  for (int s = 0; s < 3; ++s) {
    b.storage[s].record.cameraMode = s + 1;
    std::memset(b.storage[s].zero, 0xAB, sizeof b.storage[s].zero);  // never reaches the file
  }
  b.slotOf[2] = 0;  // shared: index 2 is written with slot 0's profile
  uint8_t image[kBlockBytes];
  std::memset(image, 0xCD, sizeof image);
  b.toFileImage(image);
  const int32_t expected[3] = {1, 2, 1};
  for (int i = 0; i < 3; ++i) {
    int32_t mode;
    std::memcpy(&mode, image + i * kSlotBytes, 4);
    EXPECT_EQ(mode, expected[i]) << i;
    for (size_t k = sizeof(ProfileRecord); k < kSlotBytes; ++k) ASSERT_EQ(image[i * kSlotBytes + k], 0) << i << ":" << k;
  }
}

TEST(SettingsRecords, NewProfileStartsAtTheHostCameraAndLocksItsLightOutsideArcadeMode) {
  const double host[3] = {-10, 600, 700};
  for (bool arcade : {false, true}) {
    const ProfileRecord p = newDefaultProfile(host, arcade);
    EXPECT_EQ(p.camPos[0], -10);
    EXPECT_EQ(p.camPos[1], 600);
    EXPECT_EQ(p.camPos[2], 700);
    EXPECT_EQ(p.lockLightPosition, arcade ? 0 : 1);
    EXPECT_EQ(p.version, 0) << "the upgrade brings a new profile to the current version";
  }
}

}  // namespace

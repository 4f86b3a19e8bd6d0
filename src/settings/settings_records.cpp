/*
 * Builds the default global block and new default profiles, and maps profile indices to slots. The
 * slot table lets two indices share one storage. It also writes the three profiles as a file image
 * and holds the process-wide global block and live profile, each built from its defaults the first
 * time it is used.
 */
#include "settings/settings_records.h"

#include <cstring>

namespace settings {

GlobalBlock defaultGlobalBlock() {
  GlobalBlock g;
  // Zeroing the whole block also zeroes the padding and unused fields. Byte-wise comparisons and
  // the written file then hold no leftover bytes.
  std::memset(&g, 0, sizeof g);
  g.tvSize = 42;
  g.frontCabHeight = 42;
  g.rearCabHeight = 42;
  g.latencyMinDist = 5;
  g.latencyMs = 50;
  g.eyeSeparationCm = 6.5;
  g.direction = 1;
  g.anaglyphGamma = 1.0;
  g.anaglyphContrast = 0.5;
  g.anaglyphDeghost = 0.6;
  g.ppContrast = 1;
  g.ppGamma = 1;
  g.ppSaturation = 1;
  g.maxHeadSpeed = 100;
  g.maxLedSeparationCm = 35;
  g.newRendererState = 1;
  g.kickVertRotation = 2;
  g.kickVertShift = 2;
  g.kickVertLow = 1;
  g.kickVertHigh = 99;
  g.kickHorizShift = 2;
  g.kickHorizLow = 0;
  g.kickHorizHigh = 100;
  g.trailsLevel = 0.15;
  g.unused328 = 4;
  g.filterType = 2;
  g.accelSpeedModifier = 5;
  g.accelSpeedModifier2 = 999;
  g.accelSpeedModifier3 = 999;
  g.accelExponent = 1.5;
  g.predictSpeedModifier = 5;
  g.predictExponent = 1.5;
  g.predictAcceleration = 0.5;
  g.predictSteps = 4;
  g.predictPredict = 1;
  g.dontDrawInvisible = 1;
  g.unused452 = 1;
  g.unused456 = 1;
  g.basicMenu = 1;
  g.predict2InFuture = 100;
  g.predict2Exponent = 1.5;
  g.predict2SpeedModifier = 5;
  g.predict2Latency = 20;
  g.useOneShader = 1;
  for (int eye = 0; eye < 3; ++eye) {
    for (int c = 0; c < 3; ++c) {
      g.anaMatSaturation[eye][c] = 1.0f;
      g.anaMatContrast[eye][c] = 1.0f;
    }
  }
  g.anaMatGamma = 1.0f;
  g.predict3Exponent = 1.0;
  g.predict3Range = 10;
  g.predict3JitterDepth = 1;
  g.predict3JitterGain = 1.0;
  g.avgSpeedSteps = 2;
  g.framerate = 10;
  g.framesInAdvance = 1.5;
  return g;
}

// The profile is zeroed first, so any field not set here is 0.
ProfileRecord newDefaultProfile(const double hostArcadeCamera[3], bool hostInArcadeMode) {
  ProfileRecord p;
  std::memset(&p, 0, sizeof p);
  p.cameraMode = 1;
  for (int i = 0; i < 3; ++i) {
    p.camPos[i] = hostArcadeCamera[i];
    p.tableScale[i] = 1;
  }
  p.lightPos[0] = 0;
  p.lightPos[1] = 500;
  p.lightPos[2] = 650;
  p.unused64 = 0.1;
  p.specularUpgradeFlag = 1;
  p.version = 0;  // the upgrade brings a new profile to the current version
  p.lightSize = 1.0;
  p.lightSpecular = 0.75;
  p.lightDiffuse = 1.0;
  // Only index 1, the interval, is set: each axis gets 2 s, and the ranges and delays stay 0.
  p.swayX[1] = p.swayY[1] = p.swayZ[1] = 2.0;
  p.upgradeMarker = 1;
  p.lightSystem = 2;
  p.trackerId = -1;
  p.lightAmbient = 0.125;
  p.mainLightAtten[0] = 1;
  p.tableLightsAtten[0] = 1;
  p.localNrState = 1;
  // The light position is locked (1) unless the host is in arcade mode.
  p.lockLightPosition = hostInArcadeMode ? 0 : 1;
  p.kickState = 1;
  p.trailsState = 1;
  setNewRendererDefaults(p);
  return p;
}

void setNewRendererDefaults(ProfileRecord& p) {
  p.srcGamma = 2.2;
  p.srcSpecular = 1.0;
  p.outDiffuse = 1.0;
  p.outSpecular = 1.0;
  p.specularColor = 0.2;
  p.ppBrightness = 0;
  p.ppContrast = 1;
  p.ppGamma = 1;
  p.ppSaturation = 1;
}

// --- SettingsBlock ---

ProfileRecord& SettingsBlock::profile(int index) {
  // An index outside 0-2 falls back to profile 0. A slot entry outside 0-2 falls back to the index
  // itself. With slotOf {0,1,0}, profile(2) returns storage[0].
  if (index < 0 || index > 2) index = 0;
  int s = slotOf[index];
  if (s < 0 || s > 2) s = index;
  return storage[s].record;
}

const ProfileRecord& SettingsBlock::profile(int index) const {
  // The const overload reuses the non-const lookup and does not modify the block.
  return const_cast<SettingsBlock*>(this)->profile(index);
}

void SettingsBlock::resetSlotTable() {
  for (int i = 0; i < 3; ++i) slotOf[i] = i;
}

void SettingsBlock::clear() {
  // Clearing zeroes the records and their tail bytes, then restores the identity slot table.
  std::memset(storage, 0, sizeof storage);
  resetSlotTable();
}

void SettingsBlock::toFileImage(uint8_t out[kBlockBytes]) const {
  std::memset(out, 0, kBlockBytes);
  // The image is written through profile(), so it follows the slot table. With slotOf {0,1,0}, the
  // third 1024-byte slot repeats storage[0]. The bytes after each 464-byte record stay zero.
  for (int i = 0; i < 3; ++i) std::memcpy(out + i * kSlotBytes, &profile(i), sizeof(ProfileRecord));
}

namespace detail {
ZAX_HOT platform::FirstUse<GlobalBlock> g_globalBlock;

GlobalBlock& makeGlobalBlock() {
  static GlobalBlock block = defaultGlobalBlock();
  return block;
}
}  // namespace detail

ProfileRecord& liveProfile() {
  static const double kHostCamera[3] = {0, 500, 650};
  // The live profile is built on first call with camera (0, 500, 650), matching the HostSettings
  // defaults. The host is taken as not in arcade mode, so the light position is locked.
  static ProfileRecord profile = newDefaultProfile(kHostCamera, false);
  return profile;
}

}  // namespace settings

/*
 * Repairs settings records in place so that every field holds a finite, bounded or listed value.
 * Non-finite doubles fall back to the field's default, and other doubles are clamped to plus or
 * minus 1e7. Integer fields are clamped to their ranges, and padding is zeroed. clampProfile finds
 * its doubles by walking the record in 8-byte steps around fixed integer offsets, while
 * clampGlobal names each field.
 */
#include "settings/settings_clamp.h"

#include <cmath>
#include <cstring>

#include "settings/settings_store.h"

namespace settings {
namespace {

constexpr double kMaxMagnitude = 1e7;

// NaN or infinity takes the default; 3e9 becomes 1e7 and -3e9 becomes -1e7.
double fixDouble(double v, double fallback) {
  if (!std::isfinite(v)) return fallback;
  if (v > kMaxMagnitude) return kMaxMagnitude;
  if (v < -kMaxMagnitude) return -kMaxMagnitude;
  return v;
}

// Out-of-range values go to the nearer bound: with 0..3, 7 gives 3 and -2 gives 0.
int32_t fixInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void clampProfile(ProfileRecord& p) {
  // Defaults are built for the host's current camera and mode, so a broken double falls back to
  // the value that mode starts with.
  const ProfileRecord d = newDefaultProfile(hostView().arcadeCamera, hostView().arcadeMode);
  // Every double of the record sits at an 8-aligned offset between the integer fields listed
  // here; walk them all so a non-finite or absurd number never reaches the camera or renderer.
  static const size_t kIntSlots[] = {0, 72, 144, 248, 264, 272, 368, 376, 456};
  auto* bytes = reinterpret_cast<uint8_t*>(&p);
  const auto* defBytes = reinterpret_cast<const uint8_t*>(&d);
  // Each 8-byte slot is copied out and back with memcpy so it can be handled as a double through a
  // byte pointer. Its fallback comes from the same offset of d.
  for (size_t off = 0; off + 8 <= sizeof(ProfileRecord); off += 8) {
    bool isInt = false;
    for (size_t s : kIntSlots) isInt |= (s == off);
    if (isInt) continue;
    double v, dv;
    std::memcpy(&v, bytes + off, 8);
    std::memcpy(&dv, defBytes + off, 8);
    v = fixDouble(v, dv);
    std::memcpy(bytes + off, &v, 8);
  }
  p.pad4 = p.pad76 = p.pad148 = p.pad252 = p.pad276 = p.pad460 = 0;
  p.cameraMode = fixInt(p.cameraMode, 0, 4 + 0x3FFF);
  // Unlike the clamped fields, an out-of-range tracker id does not go to the nearer bound but back
  // to -1.
  if (p.trackerId < -1 || p.trackerId > 0x7FFF) p.trackerId = -1;
  p.lightSystem = fixInt(p.lightSystem, 0, 3);
  p.backboxMode = fixInt(p.backboxMode, 0, 6);
  p.localNrState = fixInt(p.localNrState, 0, 2);
  p.lockLightPosition = fixInt(p.lockLightPosition, 0, 1);
  p.kickState = fixInt(p.kickState, 0, 2);
  p.trailsState = fixInt(p.trailsState, 0, 2);
}

void clampGlobal(GlobalBlock& g) {
  const GlobalBlock d = defaultGlobalBlock();
  // Each listed double goes through fixDouble against the same field of the defaults; the macro
  // only names the field twice.
  auto fixD = [](double& v, double dv) { v = fixDouble(v, dv); };
#define ZAX_FIX_D(f) fixD(g.f, d.f)
  ZAX_FIX_D(tvSize); ZAX_FIX_D(shiftY); ZAX_FIX_D(frontGlassPos); ZAX_FIX_D(rearGlassPos);
  ZAX_FIX_D(frontCabHeight); ZAX_FIX_D(rearCabHeight); ZAX_FIX_D(latencyMinDist);
  ZAX_FIX_D(latencyMs); ZAX_FIX_D(eyeSeparationCm); ZAX_FIX_D(anaglyphGamma);
  ZAX_FIX_D(anaglyphContrast); ZAX_FIX_D(anaglyphDeghost); ZAX_FIX_D(ppContrast);
  ZAX_FIX_D(ppBrightness); ZAX_FIX_D(ppGamma); ZAX_FIX_D(unused168); ZAX_FIX_D(ppSaturation);
  ZAX_FIX_D(maxHeadSpeed); ZAX_FIX_D(maxLedSeparationCm); ZAX_FIX_D(kickVertRotation);
  ZAX_FIX_D(kickVertShift); ZAX_FIX_D(kickVertLow); ZAX_FIX_D(kickVertHigh);
  ZAX_FIX_D(kickHorizShift); ZAX_FIX_D(kickHorizLow); ZAX_FIX_D(kickHorizHigh);
  ZAX_FIX_D(trailsLevel); ZAX_FIX_D(tvAngle); ZAX_FIX_D(unused328);
  ZAX_FIX_D(accelSpeedModifier); ZAX_FIX_D(accelSpeedModifier2); ZAX_FIX_D(accelSpeedModifier3);
  ZAX_FIX_D(accelMinDist); ZAX_FIX_D(accelExponent); ZAX_FIX_D(accelLatency);
  ZAX_FIX_D(predictSpeedModifier); ZAX_FIX_D(predictExponent); ZAX_FIX_D(predictLatency);
  ZAX_FIX_D(predictAcceleration); ZAX_FIX_D(predictSteps); ZAX_FIX_D(predictPredict);
  ZAX_FIX_D(predictMinDist); ZAX_FIX_D(predict2InFuture); ZAX_FIX_D(predict2Exponent);
  ZAX_FIX_D(predict2SpeedModifier); ZAX_FIX_D(predict2Latency); ZAX_FIX_D(predict3Exponent);
  ZAX_FIX_D(predict3Range); ZAX_FIX_D(predict3JitterDeadZone); ZAX_FIX_D(predict3InFuture);
  ZAX_FIX_D(unused672); ZAX_FIX_D(predict3JitterGain); ZAX_FIX_D(framerate);
  ZAX_FIX_D(predict3CurrentFrameRate); ZAX_FIX_D(framesInAdvance);
#undef ZAX_FIX_D
  float* floats = &g.anaMatSaturation[0][0];
  const float* defFloats = &d.anaMatSaturation[0][0];
  // The 27 floats from anaMatSaturation on are treated as one run. Like anaMatGamma, they use a
  // bound of 1e6 and fall back to the default rather than being clamped.
  for (int i = 0; i < 27; ++i) {
    if (!std::isfinite(floats[i]) || std::fabs(floats[i]) > 1e6f) floats[i] = defFloats[i];
  }
  if (!std::isfinite(g.anaMatGamma) || std::fabs(g.anaMatGamma) > 1e6f) g.anaMatGamma = d.anaMatGamma;
  g.pad12 = g.pad108 = g.pad140 = g.pad228 = g.pad268 = g.pad316 = 0;
  g.pad468 = g.pad628 = g.pad660 = g.pad708 = 0;
  g.units = fixInt(g.units, 0, 1);
  g.snapshotFlip = fixInt(g.snapshotFlip, 0, 3);
  g.snapshotRotate = fixInt(g.snapshotRotate, 0, 3);
  g.swapEyes = fixInt(g.swapEyes, 0, 1);
  g.stereoMode = fixInt(g.stereoMode, 0, 4);
  g.split = fixInt(g.split, 0, 1);
  g.direction = fixInt(g.direction, 0, 1);
  g.anaglyphMode = fixInt(g.anaglyphMode, 0, 5);
  g.ppEnabled = fixInt(g.ppEnabled, 0, 1);
  g.numLeds = fixInt(g.numLeds, 0, 1);
  g.eye = fixInt(g.eye, 0, 2);
  g.backboxPreset = fixInt(g.backboxPreset, 0, 4);
  g.backboxUseSetting = fixInt(g.backboxUseSetting, 0, 1);
  g.flipMenu = fixInt(g.flipMenu, 0, 2);
  g.newRendererState = fixInt(g.newRendererState, 0, 2);
  g.kickDefault = fixInt(g.kickDefault, 0, 1);
  g.trailsColors = fixInt(g.trailsColors, 0, 15);
  g.trailsDefault = fixInt(g.trailsDefault, 0, 1);
  g.stereoOnStart = fixInt(g.stereoOnStart, 0, 1);
  g.cabMode = fixInt(g.cabMode, 0, 1);
  g.filterType = fixInt(g.filterType, 0, 5);
  g.dontDrawInvisible = fixInt(g.dontDrawInvisible, 0, 1);
  g.forceArcadeMode = fixInt(g.forceArcadeMode, 0, 1);
  g.basicMenu = fixInt(g.basicMenu, 0, 1);
  g.useOneShader = fixInt(g.useOneShader, 0, 1);
  g.fileRead = fixInt(g.fileRead, 0, 1);
  // The jitter depth is the only field here with a lower bound of 1, so 0 becomes 1.
  g.predict3JitterDepth = fixInt(g.predict3JitterDepth, 1, 200);
  g.filteringManual = fixInt(g.filteringManual, 0, 1);
  g.avgSpeedSteps = fixInt(g.avgSpeedSteps, 0, 2);
  g.setFramerateManual = fixInt(g.setFramerateManual, 0, 1);
}

}  // namespace settings

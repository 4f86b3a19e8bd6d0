#pragma once
// The two fixed-layout settings records. Every setting of the module lives at a fixed offset in one
// of them; the menu edits them in place, the settings files store them byte for byte (little-endian).
#include <cstddef>
#include <cstdint>

#include "platform/platform_first_use.h"

namespace settings {

// One profile (camera, table placement, lights). Three per table, in 1024-byte slots.
struct ProfileRecord {
  int32_t cameraMode;           // 0 OFF, 1 Future Pinball, 2 Static Cam, 3 WiiMote Cam, 4 ZovevUvu, 5+ plug-ins
  int32_t pad4;
  double camPos[3];             // "Cam X", "Cam Y", "Cam Z", host units
  double lightPos[3];           // main light position
  double unused56;
  double unused64;              // 0.1
  int32_t specularUpgradeFlag;  // 1 makes the upgraded specular default 0.75
  int32_t pad76;
  double depthOffset;           // depth offset c of the head-tracked projection
  double tableScale[3];
  double tableTranslate[3];
  double tableRotation;         // degrees
  int32_t version;              // 20 is current
  int32_t pad148;
  double lightSize;             // "Size"
  double lightSpecular;         // "Specular"
  double lightDiffuse;          // "Diffuse"
  double swayX[3];              // synthetic motion: range, interval (s), delay (s)
  double swayY[3];
  double swayZ[3];
  int32_t upgradeMarker;        // set to 1 by the upgrade
  int32_t pad252;
  double upgradeZero;           // set to 0 by the upgrade
  int32_t lightSystem;          // "Light System": 0 initial release, 1 new, 2 FP Original, 3 New Renderer
  int32_t trackerId;            // plug-in tracker for camera modes 5 and up, -1 none
  int32_t backboxMode;          // 0 import from FP, 1 manual, 2-6 presets
  int32_t pad276;
  double backboxTranslate[2];
  double backboxScale[2];
  double lightAmbient;          // "Ambient"
  double mainLightAtten[3];     // constant, linear, quadratic
  double tableLightsAtten[3];
  int32_t localNrState;         // 0 Disabled, 1 Global setting, 2 Enabled
  int32_t lockLightPosition;
  int32_t kickState;            // 0 off, 1 use global, 2 on
  int32_t trailsState;          // 0 off, 1 use global, 2 on
  double srcGamma;              // New Renderer pre-processing
  double srcSpecular;
  double outDiffuse;            // "Out Diffuse level"
  double outSpecular;           // "Out Specular level"
  double specularColor;
  double ppBrightness;          // New Renderer post-processing
  double ppContrast;
  double ppGamma;
  double ppSaturation;
  int32_t activeMarker;         // 0xFFFF in the active slot, otherwise the slot index
  int32_t pad460;
};

// The global block (cabinet, stereo, filters, effects), file Reality.dat.
struct GlobalBlock {
  double tvSize;                // "TV size", inches diagonal
  int32_t units;                // "Units": 0 inch, 1 cm
  int32_t pad12;
  double shiftY;                // "Shift-Y", inches
  double frontGlassPos;
  double rearGlassPos;
  double frontCabHeight;
  double rearCabHeight;
  double latencyMinDist;        // latency filter "Min dist"
  double latencyMs;             // latency filter "Latency"
  int32_t snapshotFlip;         // 0-3
  int32_t snapshotRotate;       // 0-3
  double eyeSeparationCm;
  int32_t swapEyes;
  int32_t stereoMode;           // "3D mode": 0 disable, 1 split, 2 interlaced, 3 anaglyph, 4 shutter
  int32_t split;                // 0 vertical, 1 horizontal
  int32_t direction;            // 0 "+ >", 1 "< -"
  int32_t anaglyphMode;         // 0-5
  int32_t pad108;
  double anaglyphGamma;
  double anaglyphContrast;
  double anaglyphDeghost;
  int32_t ppEnabled;
  int32_t pad140;
  double ppContrast;
  double ppBrightness;
  double ppGamma;
  double unused168;
  double ppSaturation;
  int32_t numLeds;              // "Num of leds" 0/1
  int32_t eye;                  // 0 left, 1 center, 2 right
  double maxHeadSpeed;          // inches per second
  double maxLedSeparationCm;
  int32_t shutterSequence;
  int32_t backboxPreset;        // 0-4
  int32_t backboxUseSetting;    // 0 from table.cfg, 1 global
  int32_t flipMenu;             // "Flip ZAX menu" 0-2
  int32_t newRendererState;
  int32_t pad228;
  double kickVertRotation;
  double kickVertShift;
  double kickVertLow;
  double kickVertHigh;
  int32_t kickDefault;
  int32_t pad268;
  double kickHorizShift;
  double kickHorizLow;
  double kickHorizHigh;
  double trailsLevel;
  int32_t trailsColors;         // 0-15
  int32_t trailsDefault;
  int32_t stereoOnStart;        // "On start 3D is": 0 ON, 1 OFF
  int32_t pad316;
  double tvAngle;               // degrees (desktop)
  double unused328;             // 4
  int32_t cabMode;              // "Mode": 0 Cab, 1 Desktop
  int32_t filterType;           // smoothing "Mode" 0-5
  double accelSpeedModifier;    // "Accel mk3"
  double accelSpeedModifier2;  // Accel mk3's second-depth speed modifier
  double accelSpeedModifier3;  // and its third-depth one
  double accelMinDist;
  double accelExponent;
  double accelLatency;
  double predictSpeedModifier;  // "Predict"
  double predictExponent;
  double predictLatency;
  double predictAcceleration;
  double predictSteps;
  double predictPredict;
  double predictMinDist;
  int32_t dontDrawInvisible;
  int32_t unused452;
  int32_t unused456;
  int32_t forceArcadeMode;      // "Force Arcade Mode"
  int32_t basicMenu;            // 1 basic menu, 0 advanced
  int32_t pad468;
  double predict2InFuture;      // "Predict v2": ms
  double predict2Exponent;
  double predict2SpeedModifier;
  double predict2Latency;       // ms
  int32_t flag504;
  int32_t useOneShader;
  int32_t fileRead;             // set to 1 whenever the file has been read
  // Anaglyph colour matrices: [left, right, combined] x 3 floats each.
  float anaMatSaturation[3][3];
  float anaMatBrightness[3][3];
  float anaMatContrast[3][3];
  float anaMatGamma;
  int32_t pad628;
  double predict3Exponent;      // "Predict v3"
  double predict3Range;
  double predict3JitterDeadZone;
  int32_t predict3JitterDepth;
  int32_t pad660;
  double predict3InFuture;      // ms
  double unused672;
  double predict3JitterGain;
  int32_t filteringManual;      // "Filtering": 0 auto, 1 manual
  int32_t avgSpeedSteps;        // index 0-2
  double framerate;             // "Framerate"
  int32_t setFramerateManual;   // "Set Framerate": 0 auto, 1 manual
  int32_t pad708;
  double predict3CurrentFrameRate;
  double framesInAdvance;
};

static_assert(sizeof(ProfileRecord) == 464);
static_assert(offsetof(ProfileRecord, camPos) == 8);
static_assert(offsetof(ProfileRecord, lightPos) == 32);
static_assert(offsetof(ProfileRecord, specularUpgradeFlag) == 72);
static_assert(offsetof(ProfileRecord, depthOffset) == 80);
static_assert(offsetof(ProfileRecord, tableScale) == 88);
static_assert(offsetof(ProfileRecord, tableTranslate) == 112);
static_assert(offsetof(ProfileRecord, tableRotation) == 136);
static_assert(offsetof(ProfileRecord, version) == 144);
static_assert(offsetof(ProfileRecord, lightSize) == 152);
static_assert(offsetof(ProfileRecord, swayX) == 176);
static_assert(offsetof(ProfileRecord, swayY) == 200);
static_assert(offsetof(ProfileRecord, swayZ) == 224);
static_assert(offsetof(ProfileRecord, upgradeMarker) == 248);
static_assert(offsetof(ProfileRecord, upgradeZero) == 256);
static_assert(offsetof(ProfileRecord, lightSystem) == 264);
static_assert(offsetof(ProfileRecord, trackerId) == 268);
static_assert(offsetof(ProfileRecord, backboxMode) == 272);
static_assert(offsetof(ProfileRecord, backboxTranslate) == 280);
static_assert(offsetof(ProfileRecord, backboxScale) == 296);
static_assert(offsetof(ProfileRecord, lightAmbient) == 312);
static_assert(offsetof(ProfileRecord, mainLightAtten) == 320);
static_assert(offsetof(ProfileRecord, tableLightsAtten) == 344);
static_assert(offsetof(ProfileRecord, localNrState) == 368);
static_assert(offsetof(ProfileRecord, lockLightPosition) == 372);
static_assert(offsetof(ProfileRecord, kickState) == 376);
static_assert(offsetof(ProfileRecord, trailsState) == 380);
static_assert(offsetof(ProfileRecord, srcGamma) == 384);
static_assert(offsetof(ProfileRecord, outDiffuse) == 400);
static_assert(offsetof(ProfileRecord, ppBrightness) == 424);
static_assert(offsetof(ProfileRecord, ppSaturation) == 448);
static_assert(offsetof(ProfileRecord, activeMarker) == 456);

static_assert(sizeof(GlobalBlock) == 728);
static_assert(offsetof(GlobalBlock, units) == 8);
static_assert(offsetof(GlobalBlock, shiftY) == 16);
static_assert(offsetof(GlobalBlock, frontCabHeight) == 40);
static_assert(offsetof(GlobalBlock, latencyMinDist) == 56);
static_assert(offsetof(GlobalBlock, snapshotFlip) == 72);
static_assert(offsetof(GlobalBlock, eyeSeparationCm) == 80);
static_assert(offsetof(GlobalBlock, stereoMode) == 92);
static_assert(offsetof(GlobalBlock, anaglyphMode) == 104);
static_assert(offsetof(GlobalBlock, anaglyphGamma) == 112);
static_assert(offsetof(GlobalBlock, ppEnabled) == 136);
static_assert(offsetof(GlobalBlock, ppContrast) == 144);
static_assert(offsetof(GlobalBlock, ppSaturation) == 176);
static_assert(offsetof(GlobalBlock, numLeds) == 184);
static_assert(offsetof(GlobalBlock, maxHeadSpeed) == 192);
static_assert(offsetof(GlobalBlock, shutterSequence) == 208);
static_assert(offsetof(GlobalBlock, flipMenu) == 220);
static_assert(offsetof(GlobalBlock, newRendererState) == 224);
static_assert(offsetof(GlobalBlock, kickVertRotation) == 232);
static_assert(offsetof(GlobalBlock, kickDefault) == 264);
static_assert(offsetof(GlobalBlock, kickHorizShift) == 272);
static_assert(offsetof(GlobalBlock, trailsLevel) == 296);
static_assert(offsetof(GlobalBlock, trailsColors) == 304);
static_assert(offsetof(GlobalBlock, stereoOnStart) == 312);
static_assert(offsetof(GlobalBlock, tvAngle) == 320);
static_assert(offsetof(GlobalBlock, cabMode) == 336);
static_assert(offsetof(GlobalBlock, filterType) == 340);
static_assert(offsetof(GlobalBlock, accelSpeedModifier) == 344);
static_assert(offsetof(GlobalBlock, accelSpeedModifier2) == 352);
static_assert(offsetof(GlobalBlock, accelMinDist) == 368);
static_assert(offsetof(GlobalBlock, predictSpeedModifier) == 392);
static_assert(offsetof(GlobalBlock, predictAcceleration) == 416);
static_assert(offsetof(GlobalBlock, predictMinDist) == 440);
static_assert(offsetof(GlobalBlock, dontDrawInvisible) == 448);
static_assert(offsetof(GlobalBlock, forceArcadeMode) == 460);
static_assert(offsetof(GlobalBlock, basicMenu) == 464);
static_assert(offsetof(GlobalBlock, predict2InFuture) == 472);
static_assert(offsetof(GlobalBlock, flag504) == 504);
static_assert(offsetof(GlobalBlock, useOneShader) == 508);
static_assert(offsetof(GlobalBlock, fileRead) == 512);
static_assert(offsetof(GlobalBlock, anaMatSaturation) == 516);
static_assert(offsetof(GlobalBlock, anaMatBrightness) == 552);
static_assert(offsetof(GlobalBlock, anaMatContrast) == 588);
static_assert(offsetof(GlobalBlock, anaMatGamma) == 624);
static_assert(offsetof(GlobalBlock, predict3Exponent) == 632);
static_assert(offsetof(GlobalBlock, predict3JitterDeadZone) == 648);
static_assert(offsetof(GlobalBlock, predict3JitterDepth) == 656);
static_assert(offsetof(GlobalBlock, predict3InFuture) == 664);
static_assert(offsetof(GlobalBlock, predict3JitterGain) == 680);
static_assert(offsetof(GlobalBlock, filteringManual) == 688);
static_assert(offsetof(GlobalBlock, avgSpeedSteps) == 692);
static_assert(offsetof(GlobalBlock, framerate) == 696);
static_assert(offsetof(GlobalBlock, setFramerateManual) == 704);
static_assert(offsetof(GlobalBlock, predict3CurrentFrameRate) == 712);
static_assert(offsetof(GlobalBlock, framesInAdvance) == 720);

inline constexpr size_t kSlotBytes = 1024;
inline constexpr size_t kBlockBytes = 3 * kSlotBytes;
// A path of up to 260 characters in UTF-8 (up to three bytes each) and its terminator.
inline constexpr size_t kPathBytes = 3 * 260;
inline constexpr int32_t kActiveMarker = 0xFFFF;
inline constexpr int32_t kCurrentVersion = 20;

// Profile index meaning.
enum ProfileIndex : int { kProfileArcade = 0, kProfileHostCamera = 1, kProfileBasic = 2 };

// Three profiles of one table. The slot table maps a profile index to slot storage; it is the
// identity except after a copy between the basic and the advanced menu, where two indices share
// one storage until the next load.
struct ProfileSlot {
  ProfileRecord record;
  uint8_t zero[kSlotBytes - sizeof(ProfileRecord)];
};
static_assert(sizeof(ProfileSlot) == kSlotBytes);

struct SettingsBlock {
  ProfileSlot storage[3];
  int slotOf[3];

  ProfileRecord& profile(int index);
  const ProfileRecord& profile(int index) const;
  void resetSlotTable();
  void clear();
  // The 3072 bytes as written to a file: the profiles in index order, zero after each record.
  void toFileImage(uint8_t out[kBlockBytes]) const;
};

// The values the global block has when no file exists.
GlobalBlock defaultGlobalBlock();
// A new default profile; the camera position comes from the host's arcade camera.
ProfileRecord newDefaultProfile(const double hostArcadeCamera[3], bool hostInArcadeMode);
// The nine New Renderer pre- and post-processing values of a new profile.
void setNewRendererDefaults(ProfileRecord& p);

// The process-wide records every subsystem reads in place. The settings store loads and swaps
// them; until it does they hold the defaults.
namespace detail {
extern platform::FirstUse<GlobalBlock> g_globalBlock;
GlobalBlock& makeGlobalBlock();
}  // namespace detail
inline GlobalBlock& globalBlock() { return detail::g_globalBlock.get(detail::makeGlobalBlock); }
ProfileRecord& liveProfile();

}  // namespace settings

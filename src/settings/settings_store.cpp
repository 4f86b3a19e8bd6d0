#include "settings/settings_store.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/platform_files.h"
#include "platform/platform_process.h"

static_assert(std::endian::native == std::endian::little,
              "settings files are images of little-endian records");

namespace settings {

bool settingsSaved = false;

namespace {

HostView g_host;
char g_folder[kPathBytes] = "";
char g_tableName[kPathBytes] = "";
char g_loadedPath[kPathBytes] = "";
bool g_haveLoadedPath = false;
bool g_fileReadSinceStart = false;
bool g_tableFromFile = false;
bool g_tableSavePending = false;
bool g_xmlSaveRequested = false;

SettingsBlock g_table;
SettingsBlock g_default;
SettingsBlock g_loaded;

GlobalBlock g_lastSavedGlobal;
bool g_globalEverSaved = false;

StoreHooks g_hooks;
bool (*g_savers[8])() = {};
int g_saverCount = 0;
void (*g_loaders[2][8])() = {};  // [0] before Reality.dat, [1] after it
int g_loaderCount[2] = {0, 0};

void runLoaders(int kind) {
  for (int i = 0; i < g_loaderCount[kind]; ++i)
    if (g_loaders[kind][i]) g_loaders[kind][i]();
}

constexpr double kMaxMagnitude = 1e7;

// "%s\%s" and "%s\%s.%s" into 260 bytes; a path that does not fit is refused, never cut, and so
// is a path without a folder.
bool joinPath(char* out, const char* a, const char* b, const char* ext = nullptr) {
  if (!a || !*a) {
    out[0] = '\0';
    return false;
  }
  int n = ext ? std::snprintf(out, kPathBytes, "%s%c%s.%s", a, platform::kPathSeparator, b, ext)
              : std::snprintf(out, kPathBytes, "%s%c%s", a, platform::kPathSeparator, b);
  if (n < 0 || static_cast<size_t>(n) >= kPathBytes) {
    out[0] = '\0';
    return false;
  }
  return true;
}

// The module's own folder unless one was set.
const char* folder() {
  if (!g_folder[0]) {
    std::string f = platform::moduleFolder();
    std::snprintf(g_folder, kPathBytes, "%s", f.size() < kPathBytes ? f.c_str() : "");
  }
  return g_folder;
}

bool globalPath(char* out) { return joinPath(out, folder(), "Reality", "dat"); }

bool tableCfgPath(char* out) {
  char sub[kPathBytes];
  return joinPath(sub, folder(), "cfg") && joinPath(out, sub, g_tableName, "cfg");
}

bool tableFallbackPath(char* out) { return joinPath(out, folder(), g_tableName, "cfg"); }

void copyText(char* dst, const char* src) {
  std::snprintf(dst, kPathBytes, "%s", src ? src : "");
}

void message(const char* text) {
  if (g_hooks.message) g_hooks.message(540, 300, 3.0f, true, 3000, text);
}

double fixDouble(double v, double fallback) {
  if (!std::isfinite(v)) return fallback;
  if (v > kMaxMagnitude) return kMaxMagnitude;
  if (v < -kMaxMagnitude) return -kMaxMagnitude;
  return v;
}

int32_t fixInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool sameIgnoringMarker(const ProfileRecord& a, const ProfileRecord& b) {
  constexpr size_t m = offsetof(ProfileRecord, activeMarker);
  return std::memcmp(&a, &b, m) == 0 &&
         std::memcmp(reinterpret_cast<const uint8_t*>(&a) + m + 4,
                     reinterpret_cast<const uint8_t*>(&b) + m + 4, sizeof(ProfileRecord) - m - 4) == 0;
}

// Reads a settings file over the block (a short file leaves the rest as it was).
bool readBlockFile(const char* path, SettingsBlock& block) {
  block.resetSlotTable();
  long n = platform::readFileStart(path, &block.storage[0], kBlockBytes);
  if (n < 0) return false;
  for (int i = 0; i < 3; ++i) {
    std::memset(block.storage[i].zero, 0, sizeof block.storage[i].zero);
    clampProfile(block.storage[i].record);
  }
  return true;
}

void upgradeProfileSteps(SettingsBlock& block, int index, bool fileRead) {
  ProfileRecord& p = block.profile(index);
  GlobalBlock& g = globalBlock();
  const int32_t start = p.version;
  if (start < 0 || start >= kCurrentVersion) {
    p.version = kCurrentVersion;
    return;
  }
  if (p.version == 0) {
    p.lightSize = 1.0;
    p.lightSpecular = p.specularUpgradeFlag == 1 ? 0.75 : 0.0;
    p.lightDiffuse = 1.0;
    for (double* s : {p.swayX, p.swayY, p.swayZ}) {
      s[0] = 0;
      s[1] = 2.0;
      s[2] = 0;
    }
    p.upgradeMarker = 1;
    p.upgradeZero = 0;
    p.lightSystem = 2;
    p.version = 1;
  }
  if (p.version == 1) {
    p.tableRotation = p.tableRotation / 3.1415927410125732;
    p.version = 2;
  }
  if (p.version == 2) {
    // Old files stored the scale relative to the mapping without the host's view offset. The
    // ratio comes from the cabinet mapping; without it the scale stays as stored.
    if (fileRead && g_hooks.screenScaleRatio) {
      double ratio = g_hooks.screenScaleRatio();
      if (std::isfinite(ratio) && ratio != 0)
        for (double& s : p.tableScale) s *= ratio;
    }
    p.version = 3;
  }
  if (p.version == 3) {
    p.lightSystem = 2;
    p.version = 4;
  }
  if (p.version == 4) {
    p.trackerId = -1;
    p.version = 5;
  }
  if (p.version == 5) {
    p.backboxMode = 0;
    p.version = 6;
  }
  if (p.version == 6) {
    // Translations became relative to the scale. A zero scale has no inverse: keep the value.
    if (p.tableScale[0] != 0) p.tableTranslate[0] /= p.tableScale[0];
    if (p.tableScale[1] != 0) p.tableTranslate[1] /= p.tableScale[1];
    p.version = 7;
  }
  if (p.version == 7) {
    p.lightAmbient = 0.125;
    p.mainLightAtten[0] = 1;
    p.mainLightAtten[1] = 0;
    p.mainLightAtten[2] = 0;
    p.tableLightsAtten[0] = 1;
    p.tableLightsAtten[1] = 0;
    p.tableLightsAtten[2] = 0;
    p.localNrState = 1;
    p.version = 8;
  }
  if (p.version == 8) {
    p.lockLightPosition = g_host.arcadeMode ? 0 : 1;
    p.version = 9;
  }
  if (p.version == 9) p.version = 10;
  if (p.version >= 10 && p.version <= 19) {
    if ((g.newRendererState == 2 && p.localNrState != 0) ||
        (g.newRendererState == 1 && p.localNrState == 2)) {
      p.lightSystem = 3;
      if (g.newRendererState >= 2) g.newRendererState = 1;
    }
    p.activeMarker = 0;
    p.version = kCurrentVersion;
    // Files of this age held one profile: it becomes all three, the first one active.
    if (index == 0) {
      block.profile(1) = block.profile(0);
      block.profile(2) = block.profile(1);
      block.profile(0).activeMarker = kActiveMarker;
    }
  }
  p.version = kCurrentVersion;
}

void copyProfiles(SettingsBlock& dst, const SettingsBlock& src) {
  ProfileRecord tmp[3];
  for (int i = 0; i < 3; ++i) tmp[i] = src.profile(i);
  for (int i = 0; i < 3; ++i) dst.profile(i) = tmp[i];
}

bool saveTableBlockNow() {
  bool ok = saveSettingsBlock(g_table, nullptr);
  g_tableSavePending = !ok;
  return ok;
}

void takeActiveIntoLive(SettingsBlock& block) {
  int active = globalBlock().basicMenu ? kProfileBasic : currentSlot(block);
  liveProfile() = block.profile(active);
  liveProfile().activeMarker = active;
}

}  // namespace

// --- SettingsBlock ---

ProfileRecord& SettingsBlock::profile(int index) {
  if (index < 0 || index > 2) index = 0;
  int s = slotOf[index];
  if (s < 0 || s > 2) s = index;
  return storage[s].record;
}

const ProfileRecord& SettingsBlock::profile(int index) const {
  return const_cast<SettingsBlock*>(this)->profile(index);
}

void SettingsBlock::resetSlotTable() {
  for (int i = 0; i < 3; ++i) slotOf[i] = i;
}

void SettingsBlock::clear() {
  std::memset(storage, 0, sizeof storage);
  resetSlotTable();
}

void SettingsBlock::toFileImage(uint8_t out[kBlockBytes]) const {
  std::memset(out, 0, kBlockBytes);
  for (int i = 0; i < 3; ++i) std::memcpy(out + i * kSlotBytes, &profile(i), sizeof(ProfileRecord));
}

// --- configuration ---

void setHostView(const HostView& view) { g_host = view; }
const HostView& hostView() { return g_host; }
void setModuleFolder(const char* folder) { copyText(g_folder, folder); }
const char* moduleFolder() { return folder(); }
void setTableName(const char* name) { copyText(g_tableName, name); }
const char* tableName() { return g_tableName; }
StoreHooks& storeHooks() { return g_hooks; }
SettingsBlock& tableBlock() { return g_table; }
SettingsBlock& defaultBlock() { return g_default; }
SettingsBlock& loadedBlock() { return g_loaded; }

bool registerDataFileSaver(bool (*saver)()) {
  if (!saver || g_saverCount >= 8) return false;
  for (int i = 0; i < g_saverCount; ++i)
    if (g_savers[i] == saver) return true;
  g_savers[g_saverCount++] = saver;
  return true;
}

bool registerDataFileLoader(void (*loader)(), bool beforeGlobalBlock) {
  const int kind = beforeGlobalBlock ? 0 : 1;
  if (!loader || g_loaderCount[kind] >= 8) return false;
  for (int i = 0; i < g_loaderCount[kind]; ++i)
    if (g_loaders[kind][i] == loader) return true;
  g_loaders[kind][g_loaderCount[kind]++] = loader;
  return true;
}

// --- clamping ---

void applyNewRendererDefaults(ProfileRecord& p) {
  const double* nr = &p.srcGamma;
  for (int i = 0; i < 9; ++i)
    if (nr[i] != 0) return;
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

void clampProfile(ProfileRecord& p) {
  const ProfileRecord d = newDefaultProfile(g_host.arcadeCamera, g_host.arcadeMode);
  // Every double of the record sits at an 8-aligned offset between the integer fields listed
  // here; walk them all so a non-finite or absurd number never reaches the camera or renderer.
  static const size_t kIntSlots[] = {0, 72, 144, 248, 264, 272, 368, 376, 456};
  auto* bytes = reinterpret_cast<uint8_t*>(&p);
  const auto* defBytes = reinterpret_cast<const uint8_t*>(&d);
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
  ZAX_FIX_D(accelSpeedModifier); ZAX_FIX_D(filterParam352); ZAX_FIX_D(filterParam360);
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
  g.predict3JitterDepth = fixInt(g.predict3JitterDepth, 1, 200);
  g.filteringManual = fixInt(g.filteringManual, 0, 1);
  g.avgSpeedSteps = fixInt(g.avgSpeedSteps, 0, 2);
  g.setFramerateManual = fixInt(g.setFramerateManual, 0, 1);
}

// --- upgrade ---

void upgradeBlock(SettingsBlock& block, bool fileRead) {
  for (int i = 0; i < 3; ++i) upgradeProfileSteps(block, i, fileRead);
  for (int i = 0; i < 3; ++i) {
    clampProfile(block.profile(i));
    applyNewRendererDefaults(block.profile(i));
  }
}

// --- profile choice ---

int currentSlot(const SettingsBlock& block, int preferred) {
  // Two indices share one storage after a copy between the menus; the wanted one wins then, so
  // a shared marker does not make the profile switch every frame.
  if (preferred >= 0 && preferred <= 2 && block.profile(preferred).activeMarker == kActiveMarker)
    return preferred;
  if (block.profile(2).activeMarker == kActiveMarker) return 2;
  if (block.profile(1).activeMarker == kActiveMarker) return 1;
  return 0;
}

int wantedProfileIndex() {
  const GlobalBlock& g = globalBlock();
  if (g.basicMenu) return kProfileBasic;
  return (g_host.arcadeMode || g.forceArcadeMode) ? kProfileArcade : kProfileHostCamera;
}

// --- loading ---

bool loadGlobalSettings() {
  runLoaders(0);
  char path[kPathBytes];
  GlobalBlock& g = globalBlock();
  g.fileRead = 0;
  bool read = false;
  if (globalPath(path)) {
    long n = platform::readFileStart(path, &g, sizeof(GlobalBlock));
    read = n >= 0;
  }
  clampGlobal(g);
  if (read) g.fileRead = 1;
  if (g.newRendererState == 0) g.newRendererState = 1;
  runLoaders(1);
  return read;
}

bool tableProfileFromFile() { return g_tableFromFile; }

void forgetLoadedTable() {
  g_haveLoadedPath = false;
  g_loadedPath[0] = '\0';
}

bool loadTableSettings() {
  char cfgPath[kPathBytes];
  if (!tableCfgPath(cfgPath)) return false;
  if (g_haveLoadedPath && std::strcmp(cfgPath, g_loadedPath) == 0) return false;
  copyText(g_loadedPath, cfgPath);
  g_haveLoadedPath = true;

  // 1. Defaults.
  char path[kPathBytes];
  g_default.clear();
  g_default.storage[0].record = newDefaultProfile(g_host.arcadeCamera, g_host.arcadeMode);
  if (joinPath(path, folder(), "default", "cfg") && readBlockFile(path, g_default))
    g_fileReadSinceStart = true;
  // 2.
  bool defaultOld = g_default.profile(0).version < kCurrentVersion;
  upgradeBlock(g_default, g_fileReadSinceStart);
  if (defaultOld) saveSettingsBlock(g_default, "default");

  // 3. The table's file; a short one keeps the default values after its end.
  g_table.clear();
  copyProfiles(g_table, g_default);
  bool read = readBlockFile(cfgPath, g_table);
  if (!read) {
    copyProfiles(g_table, g_default);
    read = tableFallbackPath(path) && readBlockFile(path, g_table);
  }
  g_tableFromFile = read;
  if (read) {
    g_fileReadSinceStart = true;
  } else {
    copyProfiles(g_table, g_default);
  }
  // 4.
  bool tableOld = g_table.profile(0).version < kCurrentVersion;
  upgradeBlock(g_table, g_fileReadSinceStart);
  if (tableOld) saveTableBlockNow();
  // 5.
  takeActiveIntoLive(g_table);
  // 6.
  g_loaded = g_table;
  g_loaded.resetSlotTable();
  copyProfiles(g_loaded, g_table);
  return true;
}

// --- saving ---

bool saveSettingsBlock(SettingsBlock& block, const char* name) {
  for (int i = 0; i < 3; ++i) block.profile(i).version = kCurrentVersion;
  uint8_t image[kBlockBytes];
  block.toFileImage(image);
  char path[kPathBytes];
  bool ok;
  if (name) {
    ok = joinPath(path, folder(), name, "cfg") && platform::writeFileReplacing(path, image, kBlockBytes);
  } else {
    ok = tableCfgPath(path) && platform::writeFileReplacing(path, image, kBlockBytes);
    if (!ok) ok = tableFallbackPath(path) && platform::writeFileReplacing(path, image, kBlockBytes);
  }
  if (ok) settingsSaved = true;
  return ok;
}

void syncProfile() {
  ProfileRecord& live = liveProfile();
  const int wanted = wantedProfileIndex();
  const int current = currentSlot(g_table, wanted);
  live.localNrState = live.lightSystem == 3 ? 2 : 0;
  live.activeMarker = wanted;
  if (wanted != current) {
    for (int i = 0; i < 3; ++i) g_table.profile(i).activeMarker = i;
    g_table.profile(current) = live;
    g_table.profile(current).activeMarker = current;
    live = g_table.profile(wanted);
    live.activeMarker = wanted;
    g_table.profile(wanted).activeMarker = kActiveMarker;
    if (g_hooks.menuGoHome) g_hooks.menuGoHome();
  } else if (sameIgnoringMarker(live, g_table.profile(current))) {
    if (g_tableSavePending) saveTableBlockNow();  // an earlier save failed: try again
    return;
  } else {
    g_table.profile(current) = live;
    g_table.profile(current).activeMarker = kActiveMarker;
  }
  // The tracker plug-in of the camera mode; without the plug-in registry the stored id stays.
  if (g_hooks.trackerIdForMode) {
    int id = g_hooks.trackerIdForMode(live.cameraMode);
    live.trackerId = id;
    g_table.profile(wanted).trackerId = id;
  }
  saveTableBlockNow();
}

bool saveGlobalIfChanged() {
  const GlobalBlock& g = globalBlock();
  if (g_globalEverSaved && std::memcmp(&g, &g_lastSavedGlobal, sizeof g) == 0) return true;
  char path[kPathBytes];
  if (!globalPath(path) || !platform::writeFileReplacing(path, &g, sizeof g)) return false;
  g_lastSavedGlobal = g;
  g_globalEverSaved = true;
  return true;
}

bool saveChangedFiles() {
  // Each file is compared with its last saved copy, so nothing is written twice; a table save in
  // the same frame does not hold back a changed global block.
  bool ok = true;
  for (int i = 0; i < g_saverCount; ++i)
    if (g_savers[i] && !g_savers[i]()) ok = false;
  if (!saveGlobalIfChanged()) ok = false;
  return ok;
}

// --- menu actions ---

bool actionSaveAsDefault() {
  copyProfiles(g_default, g_table);
  bool ok = saveSettingsBlock(g_default, "default");
  message(ok ? "#c0f0#default.cfg saved#m0#" : "#cf00#default.cfg save error!#m0#");
  return ok;
}

namespace {
void resetFrom(const SettingsBlock& src) {
  copyProfiles(g_table, src);
  takeActiveIntoLive(g_table);
  // The file still holds the old values: write the reset at the next frame.
  g_tableSavePending = true;
  if (g_hooks.profileReset) g_hooks.profileReset();
}
}  // namespace

void actionResetToDefault() { resetFrom(g_default); }
void actionResetSession() { resetFrom(g_loaded); }

bool actionCopySettings() {
  GlobalBlock& g = globalBlock();
  const int a = currentSlot(g_table, wantedProfileIndex());
  int target;
  if (a == 0 || a == 1) {
    g_table.slotOf[kProfileBasic] = g_table.slotOf[a];
    g.basicMenu = 1;
    target = kProfileBasic;
  } else {
    target = (g.forceArcadeMode || g_host.arcadeMode) ? kProfileArcade : kProfileHostCamera;
    g.basicMenu = 0;
    g_table.slotOf[target] = g_table.slotOf[kProfileBasic];
  }
  if (g_hooks.resetBasicMenuProxies) g_hooks.resetBasicMenuProxies();
  for (int i = 0; i < 3; ++i) g_table.profile(i).activeMarker = i;
  g_table.profile(target).activeMarker = kActiveMarker;
  bool ok = saveTableBlockNow();
  liveProfile() = g_table.profile(target);
  liveProfile().activeMarker = target;
  if (g_hooks.menuGoHome) g_hooks.menuGoHome();
  return ok;
}

bool actionSaveTableXml(bool refuseExisting) {
  char text[1024];
  const char* xmlPath = g_hooks.tableXmlPath ? g_hooks.tableXmlPath() : nullptr;
  const void* data = nullptr;
  size_t size = 0;
  if (!xmlPath || !*xmlPath || !g_hooks.physicsXmlResource ||
      !g_hooks.physicsXmlResource(&data, &size) || !data || size <= 100)
    return false;
  if (refuseExisting && platform::isRegularFile(xmlPath)) {
    std::snprintf(text, sizeof text, "#cf00#%s.XML exist!#m0#", g_tableName);
    message(text);
    return false;
  }
  bool ok = platform::writeFileReplacing(xmlPath, data, size);
  std::snprintf(text, sizeof text, ok ? "#c0f0#%s.XML saved#m0#" : "#cf00#%s.XML save error!#m0#",
                g_tableName);
  message(text);
  return ok;
}

void requestTableXmlSave() { g_xmlSaveRequested = true; }

void saveTableXmlIfRequested() {
  if (!g_xmlSaveRequested) return;
  g_xmlSaveRequested = false;
  actionSaveTableXml(true);
}

void resetStore() {
  g_host = HostView{};
  g_folder[0] = g_tableName[0] = '\0';
  forgetLoadedTable();
  g_fileReadSinceStart = false;
  g_tableFromFile = false;
  g_tableSavePending = false;
  g_xmlSaveRequested = false;
  g_table.clear();
  g_default.clear();
  g_loaded.clear();
  g_globalEverSaved = false;
  g_hooks = StoreHooks{};
  g_saverCount = 0;
  g_loaderCount[0] = g_loaderCount[1] = 0;
  settingsSaved = false;
  globalBlock() = defaultGlobalBlock();
  liveProfile() = newDefaultProfile(g_host.arcadeCamera, g_host.arcadeMode);
}

}  // namespace settings

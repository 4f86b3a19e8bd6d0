#include "settings/settings_store.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform_data_files.h"
#include "platform/platform_process.h"
#include "settings/settings_clamp.h"
#include "settings/settings_upgrade.h"
#include "settings/settings_writer.h"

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

StoreEntries g_hooks;
DataFileEntries g_dataFiles;

// A data file's loader or saver; true when it is not set.
bool run(bool (*step)()) { return !step || step(); }

// "%s\%s" and "%s\%s.%s" into kPathBytes; a path that does not fit is refused, never cut, and so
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

void copyProfiles(SettingsBlock& dst, const SettingsBlock& src) {
  ProfileRecord tmp[3];
  for (int i = 0; i < 3; ++i) tmp[i] = src.profile(i);
  for (int i = 0; i < 3; ++i) dst.profile(i) = tmp[i];
}

// The file a block is saved to: with a name folder\name.cfg; without, the table's file in the
// "cfg" sub-folder with the folder itself as the fallback.
bool blockPaths(const char* name, char* path, char* fallback) {
  fallback[0] = '\0';
  if (name) return joinPath(path, folder(), name, "cfg");
  if (!tableCfgPath(path)) return tableFallbackPath(path);
  tableFallbackPath(fallback);  // empty when it does not fit
  return true;
}

// The three profiles at the current version, as the file holds them.
void blockImage(SettingsBlock& block, uint8_t image[kBlockBytes]) {
  for (int i = 0; i < 3; ++i) block.profile(i).version = kCurrentVersion;
  block.toFileImage(image);
}

// The automatic saves of the table's file hand it to the writer; a failed hand-over (no usable
// path) is tried again at the next frame.
bool saveTableBlockLater() {
  bool ok = queueSettingsBlock(g_table, nullptr);
  g_tableSavePending = !ok;
  return ok;
}

void upgradeLoadedBlock(SettingsBlock& block) {
  UpgradeContext ctx;
  ctx.fileRead = g_fileReadSinceStart;
  ctx.hostArcadeMode = g_host.arcadeMode;
  ctx.screenScaleRatio = g_hooks.screenScaleRatio;
  upgradeBlock(block, globalBlock(), ctx);
  // Steps divide by old scales: bring the results back into range.
  for (int i = 0; i < 3; ++i) clampProfile(block.profile(i));
}

// The global block compared with its last saved copy, without the frame-rate figure that the
// predictor rewrites every frame: the figure alone does not make the file changed, and is saved
// with whatever else changes.
bool sameGlobalSettings(const GlobalBlock& a, const GlobalBlock& b) {
  constexpr size_t f = offsetof(GlobalBlock, predict3CurrentFrameRate);
  constexpr size_t n = sizeof(GlobalBlock::predict3CurrentFrameRate);
  const auto* pa = reinterpret_cast<const uint8_t*>(&a);
  const auto* pb = reinterpret_cast<const uint8_t*>(&b);
  return std::memcmp(pa, pb, f) == 0 &&
         std::memcmp(pa + f + n, pb + f + n, sizeof(GlobalBlock) - f - n) == 0;
}

void takeActiveIntoLive(SettingsBlock& block) {
  int active = globalBlock().basicMenu ? kProfileBasic : currentSlot(block);
  liveProfile() = block.profile(active);
  liveProfile().activeMarker = active;
}

}  // namespace

// --- configuration ---

void setHostView(const HostView& view) { g_host = view; }
const HostView& hostView() { return g_host; }
void setModuleFolder(const char* folder) { copyText(g_folder, folder); }
const char* moduleFolder() { return folder(); }
void setTableName(const char* name) { copyText(g_tableName, name); }
const char* tableName() { return g_tableName; }
StoreEntries& storeEntries() { return g_hooks; }
SettingsBlock& tableBlock() { return g_table; }
SettingsBlock& defaultBlock() { return g_default; }
SettingsBlock& loadedBlock() { return g_loaded; }

DataFileEntries& dataFileEntries() { return g_dataFiles; }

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
  flushPendingSaves();  // the file read must be the newest one
  run(g_dataFiles.loadCalibrationBoard);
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
  run(g_dataFiles.loadStereoCalibration);
  run(g_dataFiles.loadWiimoteCams);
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
  flushPendingSaves();  // the files read must be the newest ones

  // The defaults.
  char path[kPathBytes];
  g_default.clear();
  g_default.storage[0].record = newDefaultProfile(g_host.arcadeCamera, g_host.arcadeMode);
  if (joinPath(path, folder(), "default", "cfg") && readBlockFile(path, g_default))
    g_fileReadSinceStart = true;
  // An old default.cfg is brought up to date and written back.
  bool defaultOld = g_default.profile(0).version < kCurrentVersion;
  upgradeLoadedBlock(g_default);
  if (defaultOld) queueSettingsBlock(g_default, "default");

  // The table's file; a short one keeps the default values after its end.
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
  // An old table file likewise.
  bool tableOld = g_table.profile(0).version < kCurrentVersion;
  upgradeLoadedBlock(g_table);
  if (tableOld) saveTableBlockLater();
  // The active profile goes live.
  takeActiveIntoLive(g_table);
  // Kept as loaded, for "Reset Session".
  g_loaded = g_table;
  g_loaded.resetSlotTable();
  copyProfiles(g_loaded, g_table);
  return true;
}

// --- saving ---

bool saveSettingsBlock(SettingsBlock& block, const char* name) {
  uint8_t image[kBlockBytes];
  blockImage(block, image);
  char path[kPathBytes], fallback[kPathBytes];
  const bool ok = blockPaths(name, path, fallback) && saveFileNow(path, fallback, image, kBlockBytes);
  if (ok) settingsSaved = true;
  return ok;
}

bool queueSettingsBlock(SettingsBlock& block, const char* name) {
  uint8_t image[kBlockBytes];
  blockImage(block, image);
  char path[kPathBytes], fallback[kPathBytes];
  const bool ok =
      blockPaths(name, path, fallback) && queueFileSave(path, fallback, image, kBlockBytes);
  if (ok) settingsSaved = true;
  return ok;
}

void syncProfile() {
  pumpPendingSaves();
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
    if (g_tableSavePending) saveTableBlockLater();  // an earlier hand-over failed: again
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
  saveTableBlockLater();
}

bool saveGlobalIfChanged() {
  const GlobalBlock& g = globalBlock();
  if (g_globalEverSaved && sameGlobalSettings(g, g_lastSavedGlobal)) return true;
  char path[kPathBytes];
  if (!globalPath(path) || !queueFileSave(path, nullptr, &g, sizeof g)) return false;
  g_lastSavedGlobal = g;
  g_globalEverSaved = true;
  return true;
}

bool saveChangedFiles() {
  // Each file is compared with its last saved copy, so nothing is written twice; a table save in
  // the same frame does not hold back a changed global block.
  bool ok = true;
  if (!run(g_dataFiles.saveCalibrationBoard)) ok = false;
  if (!run(g_dataFiles.saveStereoCalibration)) ok = false;
  if (!run(g_dataFiles.saveWiimoteCams)) ok = false;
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
  bool ok = saveTableBlockLater();
  liveProfile() = g_table.profile(target);
  liveProfile().activeMarker = target;
  if (g_hooks.menuGoHome) g_hooks.menuGoHome();
  return ok;
}

bool actionSaveTableXml() {
  char text[1024];
  const char* xmlPath = g_hooks.tableXmlPath ? g_hooks.tableXmlPath() : nullptr;
  const void* data = nullptr;
  size_t size = 0;
  if (!xmlPath || !*xmlPath || !g_hooks.physicsXmlResource ||
      !g_hooks.physicsXmlResource(&data, &size) || !data || size <= 100)
    return false;
  if (platform::isRegularFile(xmlPath)) {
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
  actionSaveTableXml();
}

void resetStore() {
  resetSaveWriter();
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
  g_hooks = StoreEntries{};
  g_dataFiles = DataFileEntries{};
  settingsSaved = false;
  globalBlock() = defaultGlobalBlock();
  liveProfile() = newDefaultProfile(g_host.arcadeCamera, g_host.arcadeMode);
}

}  // namespace settings

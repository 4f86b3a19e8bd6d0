#pragma once
// The settings store: the global block (Reality.dat), the default profiles (default.cfg) and the
// three profiles of the current table (cfg\<table>.cfg), the live profile that everything reads,
// and the automatic saves. The automatic saves made while the host draws hand the files to the
// writer thread (settings_writer.h); flushPendingSaves() writes what waits and returns when done.
#include <cstddef>
#include <cstdint>

#include "settings/settings_records.h"
#include "settings/settings_writer.h"

namespace settings {

// The host's own configuration the store needs (imported from the host's registry elsewhere).
struct HostView {
  double arcadeCamera[3] = {0, 500, 650};
  bool arcadeMode = false;
};
void setHostView(const HostView& view);
const HostView& hostView();

// Where the files live and which table is open. The folder defaults to the module's own folder
// once the module registers it; tableName is the host's table file name without folder and
// extension.
void setModuleFolder(const char* folder);
const char* moduleFolder();
void setTableName(const char* tableName);
const char* tableName();

// Entry points other subsystems fill. Each stays null until that subsystem sets it; the store
// skips the dependent step (and says so in the comment of the step) while it is null.
struct StoreEntries {
  // s1 / s2 of the cabinet screen mapping (pixels per unit with and without the host's view
  // offset), used by the upgrade of old table scales.
  double (*screenScaleRatio)() = nullptr;
  // Identifier of the tracker plug-in behind a camera mode (5 and up), -1 when there is none.
  int (*trackerIdForMode)(int cameraMode) = nullptr;
  // Called after the live profile was replaced by a reset, so derived lighting is recomputed.
  void (*profileReset)() = nullptr;
  // Called by the copy between the basic and the advanced menu: the basic menu's proxies.
  void (*resetBasicMenuProxies)() = nullptr;
  // Called after the profile switch of syncProfile and after the copy: the menu goes home.
  void (*menuGoHome)() = nullptr;
  // The host's physics XML resource; false when the host has none.
  bool (*physicsXmlResource)(const void** data, size_t* size) = nullptr;
  // Path of the table's physics XML file (beside the table).
  const char* (*tableXmlPath)() = nullptr;
  // On-screen message (x, y, size 3.0, shadow, lifetime ms); none when null.
  void (*message)(int x, int y, float size, bool shadow, unsigned durationMs, const char* text) =
      nullptr;
};
StoreEntries& storeEntries();

// The data files other subsystems keep beside Reality.dat, in the order they are read and
// written. Each is skipped while null.
struct DataFileEntries {
  // Read by loadGlobalSettings before Reality.dat: the calibration board. A loader returns true
  // when its file was read.
  bool (*loadCalibrationBoard)() = nullptr;
  // Read after Reality.dat, in this order: the stereo calibration, then the Wiimote pair's file.
  bool (*loadStereoCalibration)() = nullptr;
  bool (*loadWiimoteCams)() = nullptr;
  // Written by saveChangedFiles when their content changed, in this order, before Reality.dat;
  // false on a failed write.
  bool (*saveCalibrationBoard)() = nullptr;
  bool (*saveStereoCalibration)() = nullptr;
  bool (*saveWiimoteCams)() = nullptr;
};
DataFileEntries& dataFileEntries();

// The blocks.
SettingsBlock& tableBlock();
SettingsBlock& defaultBlock();
SettingsBlock& loadedBlock();

// Set by every successful saveSettingsBlock, cleared by every value edit in the menu.
extern bool settingsSaved;

// The early data files, Reality.dat into globalBlock(), then the other data files; true when
// Reality.dat was read.
bool loadGlobalSettings();
// default.cfg and the table's file into the blocks and the live profile; acts only when the
// table's settings path differs from the one loaded last. Returns true when it loaded.
bool loadTableSettings();
// True when the current table's profiles came from its own settings file.
bool tableProfileFromFile();
// Forgets the path loaded last, so the next loadTableSettings loads again.
void forgetLoadedTable();
// Writes a block now: with a name folder\name.cfg, without the table's file (cfg\ first, the
// folder itself as fallback). Sets the version of all three profiles to 20. Returns the result.
bool saveSettingsBlock(SettingsBlock& block, const char* name);
// The same, handed to the writer thread; true when handed over.
bool queueSettingsBlock(SettingsBlock& block, const char* name);
// Once per drawn frame: switches the live profile with the host's mode and saves changes (handed
// to the writer); also lets the writer retry failed files and report them.
void syncProfile();
// Saves Reality.dat and the registered data files whose content changed since their last save.
// Reality.dat is handed to the writer; the frame-rate figure alone is not a change.
bool saveChangedFiles();
// Saves Reality.dat alone when it changed since the last save (handed to the writer).
bool saveGlobalIfChanged();

// The slot marked active (searched at 2, then 1, else 0); with preferred marked, preferred.
int currentSlot(const SettingsBlock& block, int preferred = -1);
// Wanted profile index from the host's mode and the global block.
int wantedProfileIndex();

// Menu actions.
bool actionSaveAsDefault();
void actionResetToDefault();
void actionResetSession();
// "Copy settings to Basic menu" and "Copy settings to Advanced menu" (one action, the direction
// follows the current profile).
bool actionCopySettings();
// "Save tableName.xml" (the menu row and the key): writes the host's physics resource to the
// table's XML path. An existing file there is never overwritten: the path is beside the table,
// outside the module's folder, and may be the author's own file.
bool actionSaveTableXml();
// The key asks for the save; it runs at the start of the next drawn frame.
void requestTableXmlSave();
void saveTableXmlIfRequested();

// Resets the whole store to its start state, the writer's files included (tests, and a
// detach/attach in one process). It waits for the writer: never under the loader lock.
void resetStore();

}  // namespace settings

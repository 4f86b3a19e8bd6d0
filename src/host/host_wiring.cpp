// Connects the start-up sequence and the frame to the subsystems that provide its steps. Called
// once at process attach; subsystems that wire themselves (the overlay) do so in their own files.
#include "host/host_wiring.h"

#include <string>

#include "camera/camera_geometry.h"
#include "host/host_lifecycle.h"
#include "host/host_settings.h"
#include "host/host_subsystems.h"
#include "platform/platform_process.h"
#include "settings/settings_store.h"
#include "table/table_reader.h"
#include "tracking/sample_history.h"
#include "tracking/tracker_manager.h"

namespace host {
namespace {

void loadSettingsFiles() {
  const HostSettings& hs = hostSettings();
  settings::HostView view;
  hostArcadeCamera(view.arcadeCamera);
  view.arcadeMode = hs.ArcadeMode != 0;
  settings::setHostView(view);
  settings::loadGlobalSettings();
  settings::loadTableSettings();
}

void readTableFile(const char* path) {
  table::ReadTableFile(path);
  const table::TableValues& v = table::tableValues();
  camera::setTableDimensions(v.width, v.length, v.glassB, v.glassA);
  camera::setBackboxPictureSize(v.backboxWidth, v.backboxHeight);
  settings::setTableName(table::tableName().c_str());
}

void clearSettingsSaved() { settings::settingsSaved = false; }
void saveChangedSettings() { settings::saveChangedFiles(); }
void resetHistory() { tracking::ResetHistory(); }
void setHoldModeTracking() { tracking::setHoldMode(0); }

template <typename F>
void fill(F*& entry, F* fn) {
  if (!entry) entry = fn;  // a subsystem that wired itself keeps its own entry
}

}  // namespace

void WireSubsystems() {
  static const std::string folder = platform::moduleFolder();
  settings::setModuleFolder(folder.c_str());
  Subsystems& s = subsystems();
  fill(s.loadSettingsFiles, loadSettingsFiles);
  fill(s.readTableFile, readTableFile);
  fill(s.tableReaderBusy, table::readerOwnsFileOpen);
  fill(s.syncProfile, settings::syncProfile);
  fill(s.saveTableXmlIfRequested, settings::saveTableXmlIfRequested);
  fill(s.clearSettingsSaved, clearSettingsSaved);
  fill(s.saveChangedSettings, saveChangedSettings);
  fill(s.resetHistory, resetHistory);
  fill(s.setHoldModeTracking, setHoldModeTracking);
  fill(s.activateModeTracker, tracking::ActivateModeTracker);
  fill(tracking::trackingSystemHooks().startTrackingSystem, StartTrackingSystem);
}

}  // namespace host

// The one place where the module is put together. Each subsystem keeps a table of the entry points
// it calls in subsystems above it; this file fills all of them, table by table, in the order the
// module works: start-up, settings, the frame, the overlay and menu, tracking, plug-ins. Calls
// within a layer or downwards are plain calls and do not appear here.
#include "host/host_assembly.h"

#include <string>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "camera/camera_renderer_entries.h"
#include "camera/camera_three_point.h"
#include "host/host_lifecycle.h"
#include "settings/settings_host.h"
#include "host/host_subsystems.h"
#include "hud/hud_frame.h"
#include "hud/hud_keys.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "hud/hud_overlay.h"
#include "hud/hud_overlay_calibration.h"
#include "platform/platform_file_system.h"
#include "platform/platform_gl.h"
#include "platform/platform_process.h"
#include "platform/platform_screen_messages.h"
#include "plugins/plugin_loader.h"
#include "plugins/plugin_loader_detours.h"
#include "plugins/plugin_trackers.h"
#include "plugins/plugin_menu.h"
#include "plugins/plugin_registry.h"
#include "render/render_draw.h"
#include "render/render_table_materials.h"
#include "render/render_models.h"
#include "render/render_snapshot.h"
#include "render/render_stereo.h"
#include "settings/settings_store.h"
#include "table/table_data.h"
#include "table/table_reader.h"
#include "table/table_sequence.h"
#include "tracking/tracking_calibration_files.h"
#include "tracking/tracking_clock.h"
#include "tracking/tracking_cam_images.h"
#include "tracking/tracking_head.h"
#include "tracking/tracking_sample_history.h"
#include "tracking/tracking_hold_mode.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_wiimote_pair.h"

#ifdef _WIN32
#include <windows.h>

#include "engine/engine_link.h"
#include "engine/engine_models.h"
#include "host/host_hooks.h"
#include "host/host_win32.h"
#include "intercept/intercept.h"
#endif

namespace host {
namespace {

// Plug-in code runs inside these: nothing thrown there may leave into the host's call.
template <void (*Step)()>
void guarded() {
  try {
    Step();
  } catch (...) {
  }
}

// --- Start-up: settings and table files ---

// Set once the settings files have been loaded for a pixel format: a table opened after that
// (another table in the same play session) loads its own profile and sequence file then.
bool g_settingsLoaded = false;

void loadSettingsFiles() {
  g_settingsLoaded = true;
  settings::HostView view;
  settings::hostArcadeCamera(view.arcadeCamera);
  view.arcadeMode = settings::hostSettings().ArcadeMode != 0;
  settings::setHostView(view);
  settings::setTableName(table::tableName().c_str());
  settings::loadGlobalSettings();
  settings::loadTableSettings();
}

void readTableFile(const char* path) {
  const std::string before = table::tableName();
  table::ReadTableFile(path);
  const table::TableValues& v = table::tableValues();
  camera::setTableDimensions(v.width, v.length, v.glassB, v.glassA);
  camera::setBackboxPictureSize(v.backboxWidth, v.backboxHeight);
  settings::setTableName(table::tableName().c_str());
  // The previous table's profile must not be saved under this table's name, nor played with it.
  if (g_settingsLoaded && table::tableName() != before) {
    settings::loadTableSettings();
    hud::loadTableSequenceFile();
  }
}

// A command file opened by a table script: nothing thrown may reach the script engine's file open.
void executeCommand(const char* text) {
  try {
    render::executeModelCommand(text);
  } catch (...) {
  }
}

// Context deletion: the models' scene first (it still names the library's models), then the
// library's own.
void releaseEngineModels() {
  render::releaseModels();
#ifdef _WIN32
  engine::releaseEngineModels();
#endif
}

void solveDisplayTransform() {
  camera::SolveFromCameraDots(false);
  camera::SolveFromRawPoints(false);
}

void clearSettingsSaved() { settings::settingsSaved = false; }
// At context deletion the saves are written before the host goes on (it may be quitting).
void saveChangedSettings() {
  settings::saveChangedFiles();
  settings::flushPendingSaves();
}
void resetHistory() { tracking::ResetHistory(); }
void setHoldModeTracking() { tracking::setHoldMode(0); }

// --- Settings store ---

int trackerIdForMode(int cameraMode) { return plugins::pluginRegistry().trackerIdForMode(cameraMode); }

void storeMessage(int x, int y, float size, bool shadow, unsigned ms, const char* text) {
  platform::hudMessage(x, y, size, shadow, ms, "%s", text);
}

const char* tableXmlPath() { return table::tableXmlPath().c_str(); }

#ifdef _WIN32
// The progress screen of the model loading is shown while the host waits in its swap.
void presentProgress() {
  if (platform::real().SwapBuffers) platform::real().SwapBuffers(wglGetCurrentDC());
}

// --- The rendering engine library: the module plays on without it, and says so once ---

void initRenderingEngine(void* module) {
  render::reportEngineStart(engine::startEngine(module, settings::moduleFolder()));
}

bool physicsXmlResource(const void** data, size_t* size) { return hostPhysicsXmlResource(data, size); }
void bringPlayerWindowToFrontNow() { bringPlayerWindowToFront(platform::contextTable()); }
#endif

// --- Calibration files: the menu keeps its own copy of the board's LED positions ---

// --- The Wiimote pair: the menu shows and edits the sensitivity index that WiiMoteCams.dat keeps ---

bool loadWiimoteCams() {
  const bool read = tracking::loadWiimoteCamsFile();
  hud::MenuTreeState& m = hud::menuTreeState();
  m.wiiSensitivity = m.wiiSensitivitySent = tracking::sensitivityPreset();
  return read;
}
void sendIrSensitivityForced() { tracking::ApplySensitivity(true); }
// The sensitivity menu's change: the index as the menu shows it, then the file.
void writeCameraFile() {
  tracking::WiimoteCams c = tracking::wiimoteCams();
  c.sensitivity = hud::menuTreeState().wiiSensitivity;
  tracking::setWiimoteCams(c);
  tracking::saveWiimoteCamsIfChanged();
}

void boardToMenu() { tracking::syncBoardLeds(hud::menuTreeState().boardLeds, true); }
void syncBoardWithMenu() { tracking::syncBoardLeds(hud::menuTreeState().boardLeds, false); }

}  // namespace

void AssembleTrackerPlugins() {
  // The tracker plug-ins the manager starts, stops and lists, from the plug-in registry.
  tracking::TrackerPluginEntries& tp = tracking::trackerPluginEntries();
  tp = tracking::TrackerPluginEntries{};
  tp.indexForMode = plugins::trackerIndexForMode;
  tp.idForMode = plugins::trackerIdForMode;
  tp.cameraMode = plugins::trackerCameraMode;
  tp.trackerAt = plugins::trackerAt;
  tp.start = plugins::startPluginAt;
  tp.stop = plugins::stopPluginAt;
  tp.updatePlayerPosition = plugins::updatePlayerPositionAt;
  tp.stopNonTrackers = plugins::StopNonTrackerPlugins;
  tp.arcadeMode = plugins::setAmbientOcclusionArcadeMode;
}

void AssembleModule() {
  static const std::string folder = platform::moduleFolder();
  settings::setModuleFolder(folder.c_str());

  // Start-up and shutdown sequence, and the host's file opens.
  Subsystems& s = subsystems();
  s = Subsystems{};
  s.prepareWiimotes = tracking::StartConnecting;
  s.loadSettingsFiles = loadSettingsFiles;
  s.loadAnimationFile = hud::loadTableSequenceFile;
  s.menuInit = hud::menuInit;
  s.solveDisplayTransform = solveDisplayTransform;
#ifdef _WIN32
  s.initExtensionLoader = initExtensionLoader;
  s.initExtensionLoaderWgl = initExtensionLoaderWgl;
  s.initRenderingEngine = initRenderingEngine;
  s.bringPlayerWindowToFront = bringPlayerWindowToFront;
  s.isPlayerWindow = isPlayerWindow;
#endif
  s.createCameraImageTextures = tracking::CreateCamImageTextures;
  s.createStereoTextures = render::StartStereoOutput;
  s.allocateCameraImageBuffers = tracking::AllocateCamImageBuffers;
  s.deleteCameraImageTextures = tracking::ReleaseCamImages;
  s.chooseRendererShaderSet = guarded<render::initialiseRenderer>;
  s.resetBasicMenuLights = hud::resetBasicMenuProxies;
  s.startNonTrackerPlugins = guarded<plugins::StartNonTrackerPlugins>;
  s.setHoldModeTracking = setHoldModeTracking;
  s.activateModeTracker = tracking::ActivateModeTracker;
  s.sendIrSensitivity = sendIrSensitivityForced;
  s.startWiimoteConnection = tracking::StartConnecting;
  s.resetHistory = resetHistory;
  s.stopActiveTrackerPlugin = guarded<tracking::stopActiveTrackerPlugin>;
  s.stopWiimotes = tracking::stopWiimotes;
  s.clearSettingsSaved = clearSettingsSaved;
  s.saveChangedSettings = saveChangedSettings;
  s.releaseStereoTextures = render::ReleaseStereoTextures;
  s.stopNonTrackerPlugins = guarded<plugins::StopNonTrackerPlugins>;
  s.rendererSessionStarted = render::resetRendererFrameData;
  s.rendererContextCreated = render::rendererContextCreated;
  s.rendererContextCurrent = render::rendererContextCurrent;
  s.rendererContextDeleted = render::rendererContextDeleted;
  s.rendererContextLeaving = render::rendererContextLeaving;
  s.releaseRenderer = render::releaseRenderer;
  s.loadPlugins = guarded<plugins::LoadPlugins>;
  s.unloadPlugins = guarded<plugins::UnloadPlugins>;
  s.readTableFile = readTableFile;
  s.tableReaderBusy = table::readerOwnsFileOpen;
  s.executeCommand = executeCommand;
  s.releaseEngineModels = releaseEngineModels;
  s.resetSequencePlayback = table::resetSequencePlayback;
  // The model commands reach the rendering engine library while it is started for the context;
  // the progress screen of their loading is shown by the real buffer swap.
#ifdef _WIN32
  render::modelEngineEntries() = engine::modelEngineEntries(engine::engineReady);
  render::progressScreenEntries().present = presentProgress;
#endif
  // The table script's readers, in the reader's order.
  table::setScriptConsumer(table::kScriptAnimationSequences, hud::loadTableSequences);
  table::setScriptConsumer(table::kScriptMaterialDefinitions, render::collectMaterialDefinitions);

  // Settings store: what it needs from the camera, the menu, the plug-ins and the host.
  settings::StoreEntries& st = settings::storeEntries();
  st = settings::StoreEntries{};
  st.screenScaleRatio = camera::screenScaleRatio;
  st.trackerIdForMode = trackerIdForMode;
  st.resetBasicMenuProxies = hud::resetBasicMenuProxies;
  st.menuGoHome = hud::menuGoHome;
#ifdef _WIN32
  st.physicsXmlResource = physicsXmlResource;
#endif
  st.tableXmlPath = tableXmlPath;
  st.message = storeMessage;
  st.profileReset = render::refreshToneMap;
  // The data files beside Reality.dat, in the order the store reads and then writes them.
  settings::DataFileEntries& df = settings::dataFileEntries();
  df = settings::DataFileEntries{};
  df.loadCalibrationBoard = tracking::loadCalibrationBoardFile;
  df.loadStereoCalibration = tracking::loadStereoCalibrationFile;
  df.loadWiimoteCams = loadWiimoteCams;
  df.saveCalibrationBoard = tracking::saveCalibrationBoardIfChanged;
  df.saveStereoCalibration = tracking::saveStereoCalibrationIfChanged;
  df.saveWiimoteCams = tracking::saveWiimoteCamsIfChanged;

  // The renderer's steps inside the camera's OpenGL hook bodies (the renderer replays matrices
  // through those bodies itself, so they stay below it).
  camera::RendererEntries& f = camera::rendererEntries();
  f = camera::RendererEntries{};
  f.ballMultMatrix = render::ballMultMatrix;
  f.ballTranslate = render::ballTranslate;
  f.ballReset = render::ballReset;
  f.unbindProgram = render::unbindProgram;
  f.lightChanged = render::lightChanged;
  f.refreshToneMap = render::refreshToneMap;
  // The stereo output: what it asks the renderer.
  render::StereoEntries& so = render::stereoEntries();
  so = render::StereoEntries{};
  so.rendererPostProcesses = render::rendererPostProcesses;

  // The overlay and the menu: what they need from the plug-ins and the host.
  hud::OverlayEntries& o = hud::overlayEntries();
  o = hud::OverlayEntries{};
  o.pluginOSD = guarded<plugins::CallPluginOSD>;
  o.pluginHudDisplay = guarded<plugins::CallPluginHudDisplay>;
  hud::MenuTreeEntries& m = hud::menuTreeEntries();
  m = hud::MenuTreeEntries{};
#ifdef _WIN32
  m.bringPlayerWindowToFront = bringPlayerWindowToFrontNow;
#endif
  m.pluginSlotForTrackerId = plugins::pluginSlotForTrackerId;
  m.writeCameraFile = writeCameraFile;
  render::materialEntries().selectorChanged = hud::showMaterialSelector;
  hud::registerMenuTree();

  // Tracking: the start of the tracking system for an outside program, and the menu's copy of
  // the calibration board.
  tracking::TrackingSystemEntries& t = tracking::trackingSystemEntries();
  t = tracking::TrackingSystemEntries{};
  t.startTrackingSystem = StartTrackingSystem;
  t.freeCameraImages = tracking::freeCamImageBuffers;
  t.publishRealToWorld = camera::publishRealToWorld;
  t.stopWiimotes = tracking::stopWiimotes;
  t.switchStereoOff = render::switchStereoOff;
  t.eyeShiftSign = render::eyeShiftSign;
  // The tracker plug-ins the manager starts, stops and lists.
  AssembleTrackerPlugins();
  tracking::CalibrationFileEntries& c = tracking::calibrationFileEntries();
  c = tracking::CalibrationFileEntries{};
  c.boardLoaded = boardToMenu;
  c.syncBoard = syncBoardWithMenu;

  // Plug-ins: their interception transactions use the module's interception library.
  plugins::DetourEntries& d = plugins::detourEntries();
  d = plugins::DetourEntries{};
#ifdef _WIN32
  d.begin = intercept::begin;
  d.enlistCurrentThread = plugins::enlistCurrentThread;
  d.attach = intercept::attach;
  d.detach = intercept::detach;
  d.commit = intercept::commit;
#endif
}

void ReleaseModule() {
  plugins::releasePluginMenus();
  hud::releaseMenuTree();
  settings::releaseSaveWriter();
  tracking::freeCamImageBuffers();
  table::releaseSequencer();
}

}  // namespace host

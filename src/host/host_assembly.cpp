// The one place where the module is put together. Each subsystem keeps a table of the entry points
// it calls in subsystems above it; this file fills all of them, table by table, in the order the
// module works: start-up, settings, the frame, the overlay and menu, tracking, plug-ins. Calls
// within a layer or downwards are plain calls and do not appear here (the start-up and file-open
// sequences call the subsystems themselves, in host_lifecycle.cpp).
#include "host/host_assembly.h"

#include <string>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "camera/camera_renderer_entries.h"
#include "camera/camera_three_point.h"
#include "host/host_guarded.h"
#include "host/host_lifecycle.h"
#include "settings/settings_host.h"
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

  // The start-up steps only the Windows build has; the start-up and file-open sequences call
  // every other subsystem directly.
  LifecycleEntries& le = lifecycleEntries();
  le = LifecycleEntries{};
#ifdef _WIN32
  le.initExtensionLoader = initExtensionLoader;
  le.initExtensionLoaderWgl = initExtensionLoaderWgl;
  le.startRenderingEngine = engine::startEngine;
  le.releaseEngineModels = engine::releaseEngineModels;
  le.isPlayerWindow = isPlayerWindow;
  le.bringPlayerWindowToFront = bringPlayerWindowToFront;
#endif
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

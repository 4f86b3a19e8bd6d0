// Every entry point of every subsystem table, by name, so that a test can tell which ones the
// assembly leaves empty. The sizes below make a new entry that is missing from this list fail to
// compile.
#include "host/host_assembly.h"

#include "camera/camera_steps.h"
#include "host/host_subsystems.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "hud/hud_overlay.h"
#include "plugins/plugin_loader_detours.h"
#include "render/render_developer_page.h"
#include "render/render_models.h"
#include "render/render_stereo.h"
#include "settings/settings_store.h"
#include "table/table_reader.h"
#include "tracking/tracking_calibration_files.h"
#include "tracking/tracking_manager.h"

namespace host {

static_assert(sizeof(host::Subsystems) == 41 * sizeof(void (*)()), "list every entry of Subsystems below");
static_assert(sizeof(camera::FrameSteps) == 18 * sizeof(void (*)()), "list every entry of FrameSteps below");
static_assert(sizeof(hud::OverlayEntries) == 3 * sizeof(void (*)()), "list every entry of OverlayEntries below");
static_assert(sizeof(hud::MenuTreeEntries) == 9 * sizeof(void (*)()), "list every entry of MenuTreeEntries below");
static_assert(sizeof(settings::StoreHooks) == 8 * sizeof(void (*)()), "list every entry of StoreHooks below");
static_assert(sizeof(tracking::TrackingSystemHooks) == 5 * sizeof(void (*)()), "list every entry of TrackingSystemHooks below");
static_assert(sizeof(tracking::CalibrationFileHooks) == 2 * sizeof(void (*)()), "list every entry of CalibrationFileHooks below");
static_assert(sizeof(render::StereoEntries) == 1 * sizeof(void (*)()), "list every entry of StereoEntries below");
// Render and hud: the materials' menu row, the rendering engine component and the progress screen.
static_assert(sizeof(render::MaterialEntries) == 1 * sizeof(void (*)()), "list every entry of MaterialEntries below");
static_assert(sizeof(render::ModelEngineEntries) == 10 * sizeof(void (*)()), "list every entry of ModelEngineEntries below");
static_assert(sizeof(render::ProgressScreenEntries) == 1 * sizeof(void (*)()), "list every entry of ProgressScreenEntries below");
static_assert(table::kScriptConsumerCount == 2, "list every script consumer below");
static_assert(sizeof(plugins::DetourOps) == 5 * sizeof(void (*)()), "list every entry of DetourOps below");

#define ENTRY(table, accessor, field) \
  AssemblyEntry { #table "." #field, [] { return accessor.field != nullptr; } }

const AssemblyEntry* assemblyEntries(int& count) {
  static const AssemblyEntry kEntries[] = {
    ENTRY(subsystems, host::subsystems(), prepareWiimotes),
    ENTRY(subsystems, host::subsystems(), loadSettingsFiles),
    ENTRY(subsystems, host::subsystems(), loadAnimationFile),
    ENTRY(subsystems, host::subsystems(), menuInit),
    ENTRY(subsystems, host::subsystems(), solveDisplayTransform),
    ENTRY(subsystems, host::subsystems(), initExtensionLoader),
    ENTRY(subsystems, host::subsystems(), initExtensionLoaderWgl),
    ENTRY(subsystems, host::subsystems(), initRenderingEngine),
    ENTRY(subsystems, host::subsystems(), createCameraImageTextures),
    ENTRY(subsystems, host::subsystems(), createStereoTextures),
    ENTRY(subsystems, host::subsystems(), chooseRendererShaderSet),
    ENTRY(subsystems, host::subsystems(), resetBasicMenuLights),
    ENTRY(subsystems, host::subsystems(), startNonTrackerPlugins),
    ENTRY(subsystems, host::subsystems(), setHoldModeTracking),
    ENTRY(subsystems, host::subsystems(), activateModeTracker),
    ENTRY(subsystems, host::subsystems(), sendIrSensitivity),
    ENTRY(subsystems, host::subsystems(), bringPlayerWindowToFront),
    ENTRY(subsystems, host::subsystems(), startWiimoteConnection),
    ENTRY(subsystems, host::subsystems(), allocateCameraImageBuffers),
    ENTRY(subsystems, host::subsystems(), isPlayerWindow),
    ENTRY(subsystems, host::subsystems(), rendererSessionStarted),
    ENTRY(subsystems, host::subsystems(), rendererContextCreated),
    ENTRY(subsystems, host::subsystems(), rendererContextCurrent),
    ENTRY(subsystems, host::subsystems(), rendererContextDeleted),
    ENTRY(subsystems, host::subsystems(), rendererContextLeaving),
    ENTRY(subsystems, host::subsystems(), releaseEngineModels),
    ENTRY(subsystems, host::subsystems(), resetSequencePlayback),
    ENTRY(subsystems, host::subsystems(), resetHistory),
    ENTRY(subsystems, host::subsystems(), stopActiveTrackerPlugin),
    ENTRY(subsystems, host::subsystems(), stopWiimotes),
    ENTRY(subsystems, host::subsystems(), clearSettingsSaved),
    ENTRY(subsystems, host::subsystems(), saveChangedSettings),
    ENTRY(subsystems, host::subsystems(), releaseStereoTextures),
    ENTRY(subsystems, host::subsystems(), stopNonTrackerPlugins),
    ENTRY(subsystems, host::subsystems(), releaseRenderer),
    ENTRY(subsystems, host::subsystems(), deleteCameraImageTextures),
    ENTRY(subsystems, host::subsystems(), loadPlugins),
    ENTRY(subsystems, host::subsystems(), unloadPlugins),
    ENTRY(subsystems, host::subsystems(), readTableFile),
    ENTRY(subsystems, host::subsystems(), tableReaderBusy),
    ENTRY(subsystems, host::subsystems(), executeCommand),
    ENTRY(frameSteps, camera::frameSteps(), ballMultMatrix),
    ENTRY(frameSteps, camera::frameSteps(), ballTranslate),
    ENTRY(frameSteps, camera::frameSteps(), ballReset),
    ENTRY(frameSteps, camera::frameSteps(), unbindRendererProgram),
    ENTRY(frameSteps, camera::frameSteps(), rendererLight),
    ENTRY(frameSteps, camera::frameSteps(), rendererRefreshToneMap),
    ENTRY(frameSteps, camera::frameSteps(), rendererFrameReset),
    ENTRY(frameSteps, camera::frameSteps(), rendererFrameStep),
    ENTRY(frameSteps, camera::frameSteps(), rendererEndOfFrame),
    ENTRY(frameSteps, camera::frameSteps(), rendererIsSetUp),
    ENTRY(frameSteps, camera::frameSteps(), animateTableTransform),
    ENTRY(frameSteps, camera::frameSteps(), takeSnapshotIfRequested),
    ENTRY(frameSteps, camera::frameSteps(), hudBeginFrame),
    ENTRY(frameSteps, camera::frameSteps(), pollKeys),
    ENTRY(frameSteps, camera::frameSteps(), drawOverlay),
    ENTRY(frameSteps, camera::frameSteps(), hudEndFrame),
    ENTRY(frameSteps, camera::frameSteps(), uploadCameraImages),
    ENTRY(frameSteps, camera::frameSteps(), presentFrame),
    ENTRY(overlay, hud::overlayEntries(), calibrationSequence),
    ENTRY(overlay, hud::overlayEntries(), pluginOSD),
    ENTRY(overlay, hud::overlayEntries(), pluginHudDisplay),
    ENTRY(menuTree, hud::menuTreeEntries(), swapCams),
    ENTRY(menuTree, hud::menuTreeEntries(), sendIrSensitivity),
    ENTRY(menuTree, hud::menuTreeEntries(), writeCameraFile),
    ENTRY(menuTree, hud::menuTreeEntries(), newRendererRunning),
    ENTRY(menuTree, hud::menuTreeEntries(), glslProgramChanges),
    ENTRY(menuTree, hud::menuTreeEntries(), stereoSettingsChanged),
    ENTRY(menuTree, hud::menuTreeEntries(), startAnimationSequence),
    ENTRY(menuTree, hud::menuTreeEntries(), bringPlayerWindowToFront),
    ENTRY(menuTree, hud::menuTreeEntries(), pluginSlotForTrackerId),
    ENTRY(store, settings::storeHooks(), screenScaleRatio),
    ENTRY(store, settings::storeHooks(), trackerIdForMode),
    ENTRY(store, settings::storeHooks(), profileReset),
    ENTRY(store, settings::storeHooks(), resetBasicMenuProxies),
    ENTRY(store, settings::storeHooks(), menuGoHome),
    ENTRY(store, settings::storeHooks(), physicsXmlResource),
    ENTRY(store, settings::storeHooks(), tableXmlPath),
    ENTRY(store, settings::storeHooks(), message),
    ENTRY(trackingSystem, tracking::trackingSystemHooks(), startTrackingSystem),
    ENTRY(trackingSystem, tracking::trackingSystemHooks(), switchStereoOff),
    ENTRY(trackingSystem, tracking::trackingSystemHooks(), freeCameraImages),
    ENTRY(trackingSystem, tracking::trackingSystemHooks(), publishRealToWorld),
    ENTRY(trackingSystem, tracking::trackingSystemHooks(), stopWiimotes),
    ENTRY(calibrationFiles, tracking::calibrationFileHooks(), boardLoaded),
    ENTRY(calibrationFiles, tracking::calibrationFileHooks(), syncBoard),
    ENTRY(stereoOutput, render::stereoEntries(), rendererPostProcesses),
    // Render and hud. The menu tree is a plain call; its home lists show that it was made.
    ENTRY(materials, render::materialEntries(), selectorChanged),
    ENTRY(modelEngine, render::modelEngineEntries(), start),
    ENTRY(modelEngine, render::modelEngineEntries(), loadArchive),
    ENTRY(modelEngine, render::modelEngineEntries(), modelCount),
    ENTRY(modelEngine, render::modelEngineEntries(), model),
    ENTRY(modelEngine, render::modelEngineEntries(), splitAnimation),
    ENTRY(modelEngine, render::modelEngineEntries(), setUniform),
    ENTRY(modelEngine, render::modelEngineEntries(), setUniformInt),
    ENTRY(modelEngine, render::modelEngineEntries(), draw),
    ENTRY(modelEngine, render::modelEngineEntries(), drawText),
    ENTRY(modelEngine, render::modelEngineEntries(), releaseAll),
    ENTRY(progressScreen, render::progressScreenEntries(), present),
    AssemblyEntry{"menuTree.registered", [] { return hud::menuHomeLists().basic != nullptr; }},
    AssemblyEntry{"scriptConsumers.animationSequences",
                  [] { return table::scriptConsumer(table::kScriptAnimationSequences) != nullptr; }},
    AssemblyEntry{"scriptConsumers.materialDefinitions",
                  [] { return table::scriptConsumer(table::kScriptMaterialDefinitions) != nullptr; }},
    ENTRY(detourOps, plugins::detourOps(), begin),
    ENTRY(detourOps, plugins::detourOps(), enlistCurrentThread),
    ENTRY(detourOps, plugins::detourOps(), attach),
    ENTRY(detourOps, plugins::detourOps(), detach),
    ENTRY(detourOps, plugins::detourOps(), commit),
  };
  count = static_cast<int>(sizeof kEntries / sizeof kEntries[0]);
  return kEntries;
}

#undef ENTRY

}  // namespace host

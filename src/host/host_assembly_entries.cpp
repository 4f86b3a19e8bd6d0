// Every entry point of every subsystem table, by name, so that a test can tell which ones the
// assembly leaves empty. The sizes below make a new entry that is missing from this list fail to
// compile.
#include "host/host_assembly.h"

#include "camera/camera_renderer_entries.h"
#include "host/host_lifecycle.h"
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

// Each table is checked to be exactly as large as its count of function pointers, which holds only
// while every field is a function pointer of one size. Adding a field changes the size and stops
// the build here until the field gets an ENTRY row below and the count is raised. For example, an
// eleventh ModelEngineEntries field makes the size 11 pointers against the 10 asserted.
static_assert(sizeof(host::LifecycleEntries) == 6 * sizeof(void (*)()), "list every entry of LifecycleEntries below");
static_assert(sizeof(camera::RendererEntries) == 6 * sizeof(void (*)()), "list every entry of RendererEntries below");
static_assert(sizeof(hud::OverlayEntries) == 2 * sizeof(void (*)()), "list every entry of OverlayEntries below");
// Of these three, bringPlayerWindowToFront is assigned only in the Windows build, so elsewhere its
// row reports empty.
static_assert(sizeof(hud::MenuTreeEntries) == 3 * sizeof(void (*)()), "list every entry of MenuTreeEntries below");
// physicsXmlResource is the one StoreEntries field assigned only in the Windows build.
static_assert(sizeof(settings::StoreEntries) == 8 * sizeof(void (*)()), "list every entry of StoreEntries below");
// The assembly assigns all six tracking-system entries in every build.
static_assert(sizeof(tracking::TrackingSystemEntries) == 6 * sizeof(void (*)()), "list every entry of TrackingSystemEntries below");
// These nine are exactly the ones AssembleTrackerPlugins assigns after resetting the table, so a
// test calling it alone can check them all here.
static_assert(sizeof(tracking::TrackerPluginEntries) == 9 * sizeof(void (*)()), "list every entry of TrackerPluginEntries below");
static_assert(sizeof(tracking::CalibrationFileEntries) == 2 * sizeof(void (*)()), "list every entry of CalibrationFileEntries below");
static_assert(sizeof(render::StereoEntries) == 1 * sizeof(void (*)()), "list every entry of StereoEntries below");
// Render and hud: the materials' menu row, the rendering engine component and the progress screen.
static_assert(sizeof(render::MaterialEntries) == 1 * sizeof(void (*)()), "list every entry of MaterialEntries below");
// The ten model-engine entries arrive as one whole table from the rendering engine library, only
// in the Windows build. Whether they read as filled then depends on what that table holds.
static_assert(sizeof(render::ModelEngineEntries) == 10 * sizeof(void (*)()), "list every entry of ModelEngineEntries below");
static_assert(sizeof(render::ProgressScreenEntries) == 1 * sizeof(void (*)()), "list every entry of ProgressScreenEntries below");
// Script consumers are kept by index rather than as struct fields. Their count is therefore
// checked through the constant, and the two are probed through scriptConsumer rather than ENTRY.
static_assert(table::kScriptConsumerCount == 2, "list every script consumer below");
static_assert(sizeof(settings::DataFileEntries) == 6 * sizeof(void (*)()), "list every entry of DataFileEntries below");
// Like the lifecycle entries, the five interception entries are assigned only in the Windows build
// and report empty elsewhere.
static_assert(sizeof(plugins::DetourEntries) == 5 * sizeof(void (*)()), "list every entry of DetourEntries below");

// Builds one row. The name is the two tokens stringized and joined, so ENTRY(store, ..., message)
// gives "store.message". The lambda captures nothing, so it converts to the plain bool(*)() the
// row holds. It calls the accessor anew each time, so it reports the table at check time,
// including entries a test has replaced.
#define ENTRY(table, accessor, field) \
  AssemblyEntry { #table "." #field, [] { return accessor.field != nullptr; } }

// Returns the one static list with its length. Repeated calls hand back the same array; only the
// filled() results change as tables are assigned or reset.
const AssemblyEntry* assemblyEntries(int& count) {
  // Built on the first call only. The order follows the tables in the asserts above, with the
  // checks that are not plain fields, the menu tree's home list and the script consumers, placed
  // between the progress screen and the interception entries.
  static const AssemblyEntry kEntries[] = {
    ENTRY(lifecycle, host::lifecycleEntries(), initExtensionLoader),
    ENTRY(lifecycle, host::lifecycleEntries(), initExtensionLoaderWgl),
    ENTRY(lifecycle, host::lifecycleEntries(), startRenderingEngine),
    ENTRY(lifecycle, host::lifecycleEntries(), releaseEngineModels),
    ENTRY(lifecycle, host::lifecycleEntries(), isPlayerWindow),
    ENTRY(lifecycle, host::lifecycleEntries(), bringPlayerWindowToFront),
    ENTRY(renderer, camera::rendererEntries(), ballMultMatrix),
    ENTRY(renderer, camera::rendererEntries(), ballTranslate),
    ENTRY(renderer, camera::rendererEntries(), ballReset),
    ENTRY(renderer, camera::rendererEntries(), unbindProgram),
    ENTRY(renderer, camera::rendererEntries(), lightChanged),
    ENTRY(renderer, camera::rendererEntries(), refreshToneMap),
    ENTRY(overlay, hud::overlayEntries(), pluginOSD),
    ENTRY(overlay, hud::overlayEntries(), pluginHudDisplay),
    ENTRY(menuTree, hud::menuTreeEntries(), writeCameraFile),
    ENTRY(menuTree, hud::menuTreeEntries(), bringPlayerWindowToFront),
    ENTRY(menuTree, hud::menuTreeEntries(), pluginSlotForTrackerId),
    ENTRY(store, settings::storeEntries(), screenScaleRatio),
    ENTRY(store, settings::storeEntries(), trackerIdForMode),
    ENTRY(store, settings::storeEntries(), profileReset),
    ENTRY(store, settings::storeEntries(), resetBasicMenuProxies),
    ENTRY(store, settings::storeEntries(), menuGoHome),
    ENTRY(store, settings::storeEntries(), physicsXmlResource),
    ENTRY(store, settings::storeEntries(), tableXmlPath),
    ENTRY(store, settings::storeEntries(), message),
    ENTRY(trackingSystem, tracking::trackingSystemEntries(), startTrackingSystem),
    ENTRY(trackingSystem, tracking::trackingSystemEntries(), switchStereoOff),
    ENTRY(trackingSystem, tracking::trackingSystemEntries(), freeCameraImages),
    ENTRY(trackingSystem, tracking::trackingSystemEntries(), publishRealToWorld),
    ENTRY(trackingSystem, tracking::trackingSystemEntries(), stopWiimotes),
    ENTRY(trackingSystem, tracking::trackingSystemEntries(), eyeShiftSign),
    ENTRY(trackerPlugins, tracking::trackerPluginEntries(), indexForMode),
    ENTRY(trackerPlugins, tracking::trackerPluginEntries(), idForMode),
    ENTRY(trackerPlugins, tracking::trackerPluginEntries(), cameraMode),
    ENTRY(trackerPlugins, tracking::trackerPluginEntries(), trackerAt),
    ENTRY(trackerPlugins, tracking::trackerPluginEntries(), start),
    ENTRY(trackerPlugins, tracking::trackerPluginEntries(), stop),
    ENTRY(trackerPlugins, tracking::trackerPluginEntries(), updatePlayerPosition),
    ENTRY(trackerPlugins, tracking::trackerPluginEntries(), stopNonTrackers),
    ENTRY(trackerPlugins, tracking::trackerPluginEntries(), arcadeMode),
    ENTRY(calibrationFiles, tracking::calibrationFileEntries(), boardLoaded),
    ENTRY(calibrationFiles, tracking::calibrationFileEntries(), syncBoard),
    // The data files, in the order the settings store reads and writes them.
    ENTRY(dataFiles, settings::dataFileEntries(), loadCalibrationBoard),
    ENTRY(dataFiles, settings::dataFileEntries(), loadStereoCalibration),
    ENTRY(dataFiles, settings::dataFileEntries(), loadWiimoteCams),
    ENTRY(dataFiles, settings::dataFileEntries(), saveCalibrationBoard),
    ENTRY(dataFiles, settings::dataFileEntries(), saveStereoCalibration),
    ENTRY(dataFiles, settings::dataFileEntries(), saveWiimoteCams),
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
    ENTRY(detours, plugins::detourEntries(), begin),
    ENTRY(detours, plugins::detourEntries(), enlistCurrentThread),
    ENTRY(detours, plugins::detourEntries(), attach),
    ENTRY(detours, plugins::detourEntries(), detach),
    ENTRY(detours, plugins::detourEntries(), commit),
  };
  // Counted by sizeof, so the count follows the list as rows are added; the list holds 69 rows.
  count = static_cast<int>(sizeof kEntries / sizeof kEntries[0]);
  return kEntries;
}

#undef ENTRY

}  // namespace host

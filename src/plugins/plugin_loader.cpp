#include "plugins/plugin_loader.h"
#include "plugins/plugin_menu.h"

#include "hud/hud_menu_nav.h"
#include "platform/platform_file_system.h"
#include "platform/platform_library.h"
#include "platform/platform_process.h"
#include "plugins/plugin_loader_detours.h"
#include "plugins/plugin_registry.h"
#include "render/render_debug_log.h"
#include "settings/settings_records.h"
#include "tracking/tracking_sample_history.h"
#include "tracking/tracking_manager.h"

namespace plugins {

namespace {

constexpr size_t kMaxPath = 259;  // characters of a path, without its terminator

int g_firstPluginMode = kFirstPluginCameraMode;

template <typename F>
F symbol(platform::LibraryHandle library, const char* name) {
  return reinterpret_cast<F>(platform::librarySymbol(library, name));
}

// Loads one file of the plug-in folder; a library without ZAX_load leaves no record.
void loadOne(const std::string& folder, const std::string& name, void* self) {
  const std::string path = folder + name;
  if (path.size() > kMaxPath) return;  // a cut path would name another file
  platform::LibraryHandle library = platform::loadLibrary(path);

  PluginRegistry& reg = pluginRegistry();
  PluginRecord fresh;
  fresh.module = library;
  const int index = reg.add(fresh);

  using LoadFn = void (*)(void*);
  const auto load = symbol<LoadFn>(library, "ZAX_load");
  if (!library || !load) {
    // Built with __stdcall as the default, a plug-in exports its entry point under the decorated
    // name only: the author finds out why it was skipped in the log.
    // (Microsoft's compilers decorate it "_ZAX_load@4", GCC "ZAX_load@4".)
    for (const char* decorated : {"_ZAX_load@4", "ZAX_load@4"}) {
      if (!library || !platform::librarySymbol(library, decorated)) continue;
      const std::string line = "plugin " + name + ": exports " + decorated +
                               " (stdcall); ZAX needs the plain cdecl name ZAX_load";
      render::appendDebugLogFile(line.c_str());
      break;
    }
    platform::releaseLibrary(library);
    reg.removeLast();
    return;
  }
  // ZAX_menu_create asks ZAX_hudCamView while ZAX_load runs.
  reg.at(index).hudCamView = symbol<int (*)()>(library, "ZAX_hudCamView");
  setLoadingPluginIndex(index);
  load(self);
  setLoadingPluginIndex(-1);

  PluginRecord& r = reg.at(index);
  r.start = symbol<EntryPoint>(library, "ZAX_PluginStart");
  r.stop = symbol<EntryPoint>(library, "ZAX_PluginStop");
  r.updateVP = symbol<EntryPoint>(library, "ZAX_updateVP");
  r.hudDisplay = symbol<EntryPoint>(library, "ZAX_hudDisplay");
  r.osd = symbol<EntryPoint>(library, "ZAX_OSD");
  r.updatePlayerPosition = symbol<EntryPoint>(library, "ZAX_UpdatePlayerPosition");
  if (const auto attach = symbol<EntryPoint>(library, "ZAX_AttachDetours"))
    runDetourTransaction(r, attach, true);
}

// The plug-ins ZAX_OSD and ZAX_hudDisplay go to: the current camera mode's tracker and every
// plug-in that is not a tracker.
template <typename Pick>
void callSelected(Pick pick) {
  const PluginRegistry& reg = pluginRegistry();
  const int tracker = reg.trackerIndexForMode(settings::liveProfile().cameraMode);
  for (int i = 0; i < reg.size(); ++i) {
    const PluginRecord& r = reg.at(i);
    if (i != tracker && !isOtherPluginId(r.identifier)) continue;
    if (EntryPoint entry = pick(r)) entry();
  }
}

}  // namespace

int firstPluginCameraMode() { return g_firstPluginMode; }

std::string pluginFolder() {
  const std::string module = platform::moduleFolder();
  if (module.empty()) return {};
  std::string folder = module + platform::kPathSeparator + "plugins" + platform::kPathSeparator;
  if (folder.size() > kMaxPath) return {};
  return folder;
}

void LoadPlugins() {
  const std::string folder = pluginFolder();

  // Plug-ins may open files of their own folder by relative names while they load.
  std::string previous;
  const bool haveDirectory = platform::currentDirectory(previous);
  if (haveDirectory && !folder.empty()) platform::setCurrentDirectory(folder);

  pluginRegistry().clear();
  resetPluginMenus();
  // Only the built-in camera-mode root lists are left: the first plug-in mode follows them.
  g_firstPluginMode = hud::rootListCount;

  if (!folder.empty()) {
    void* self = platform::moduleFromAddress(reinterpret_cast<const void*>(&LoadPlugins));
    for (const std::string& name : platform::findLibraries(folder)) loadOne(folder, name, self);
  }

  if (haveDirectory && !folder.empty()) platform::setCurrentDirectory(previous);
}

void UnloadPlugins() {
  PluginRegistry& reg = pluginRegistry();
  for (int i = 0; i < reg.size(); ++i) {
    PluginRecord& r = reg.at(i);
    if (const auto detach = symbol<EntryPoint>(r.module, "ZAX_DetachDetours"))
      runDetourTransaction(r, detach, false);
    if (const auto unload = symbol<EntryPoint>(r.module, "ZAX_unload")) unload();
    // A plug-in that left interceptions in place keeps its code: releasing it would leave patched
    // functions jumping into freed memory.
    if (removeRemainingDetours(r)) platform::releaseLibrary(r.module);
  }
  reg.clear();
}

void StartNonTrackerPlugins() {
  tracking::ResetHistory();
  startNonTrackerEntryPoints(pluginRegistry());
}

void StopNonTrackerPlugins() { stopNonTrackerEntryPoints(pluginRegistry()); }

void CallPluginOSD() {
  callSelected([](const PluginRecord& r) { return r.osd; });
}

void CallPluginHudDisplay() {
  callSelected([](const PluginRecord& r) { return r.hudDisplay; });
  tracking::ActivateModeTracker();
}

int pluginSlotForTrackerId(int trackerId) {
  if (trackerId < 1 || !isTrackerId(static_cast<uint32_t>(trackerId))) return -1;
  const PluginRegistry& reg = pluginRegistry();
  const int i = reg.indexOfIdentifier(static_cast<uint32_t>(trackerId));
  return i < 0 ? -1 : reg.at(i).slot;
}

}  // namespace plugins

// Connects the plug-in loader to the module: attach and detach (with the stop of the active
// tracker plug-in before the unload), the one-time initialisation and the context deletion, the
// overlay's two plug-in calls and the menu's tracker slots. Runs at static initialisation of the
// module. Nothing thrown inside the loader leaves it: these run
// inside the host's calls and the system's module-loading notification.
#include "host/host_subsystems.h"
#include "hud/menu_nav.h"
#include "hud/overlay.h"
#include "plugins/plugin_loader.h"
#include "tracking/tracker_manager.h"

namespace plugins {
namespace {

template <void (*Step)()>
void guarded() {
  try {
    Step();
  } catch (...) {
  }
}

struct Registration {
  Registration() {
    host::Subsystems& s = host::subsystems();
    s.loadPlugins = guarded<LoadPlugins>;
    s.unloadPlugins = guarded<UnloadPlugins>;
    s.startNonTrackerPlugins = guarded<StartNonTrackerPlugins>;
    s.stopNonTrackerPlugins = guarded<StopNonTrackerPlugins>;
    if (!s.stopActiveTrackerPlugin) s.stopActiveTrackerPlugin = guarded<tracking::stopActiveTrackerPlugin>;
    hud::OverlayHooks& o = hud::overlayHooks();
    o.pluginOSD = guarded<CallPluginOSD>;
    o.pluginHudDisplay = guarded<CallPluginHudDisplay>;
    hud::pluginSlotForTrackerId = pluginSlotForTrackerId;
  }
};
const Registration registration;

}  // namespace
}  // namespace plugins

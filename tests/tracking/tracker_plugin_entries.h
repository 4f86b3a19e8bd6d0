#pragma once
// The tracker manager's plug-in entries filled from the plug-in registry, as the module's assembly
// fills them: for tests that run the manager without assembling the whole module.
#include "plugins/plugin_registry.h"
#include "plugins/plugin_trackers.h"
#include "tracking/tracking_manager.h"

namespace zaxtest {

inline void useRegistryTrackerPlugins() {
  tracking::TrackerPluginEntries& tp = tracking::trackerPluginEntries();
  tp.indexForMode = plugins::trackerIndexForMode;
  tp.idForMode = plugins::trackerIdForMode;
  tp.cameraMode = plugins::trackerCameraMode;
  tp.trackerAt = plugins::trackerAt;
  tp.start = plugins::startPluginAt;
  tp.stop = plugins::stopPluginAt;
  tp.updatePlayerPosition = plugins::updatePlayerPositionAt;
  tp.stopNonTrackers = [] { plugins::stopNonTrackerEntryPoints(plugins::pluginRegistry()); };
  tp.arcadeMode = plugins::setAmbientOcclusionArcadeMode;
}

}  // namespace zaxtest

#include "plugins/plugin_trackers.h"

#include "plugins/plugin_registry.h"

namespace plugins {

int trackerIndexForMode(int cameraMode) { return pluginRegistry().trackerIndexForMode(cameraMode); }

int32_t trackerIdForMode(int cameraMode) { return pluginRegistry().trackerIdForMode(cameraMode); }

int trackerCameraMode(int32_t identifier) {
  return identifier < 1 ? -1 : pluginRegistry().cameraModeForTracker(static_cast<uint32_t>(identifier));
}

bool trackerAt(int n, std::string& name, int32_t& identifier) {
  const PluginRegistry& reg = pluginRegistry();
  const int i = reg.trackerIndexForMode(kFirstPluginCameraMode + n);
  if (n < 0 || i < 0) return false;
  name = trackerName(reg.at(i).title);
  identifier = static_cast<int32_t>(reg.at(i).identifier);
  return true;
}

void startPluginAt(int index) {
  const PluginRegistry& reg = pluginRegistry();
  if (reg.valid(index) && reg.at(index).start) reg.at(index).start();
}

void stopPluginAt(int index) {
  const PluginRegistry& reg = pluginRegistry();
  if (reg.valid(index) && reg.at(index).stop) reg.at(index).stop();
}

PlayerPositionCall updatePlayerPositionAt(int index) {
  const PluginRegistry& reg = pluginRegistry();
  return reg.valid(index) ? reg.at(index).updatePlayerPosition : nullptr;
}

void setAmbientOcclusionArcadeMode(int on) {
  if (int* mode = pluginBridge().aoMode) *mode = on;
}

}  // namespace plugins

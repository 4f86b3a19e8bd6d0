#include "plugins/plugin_registry.h"

namespace plugins {

int PluginRegistry::add(const PluginRecord& record) {
  records_.push_back(record);
  return size() - 1;
}

void PluginRegistry::removeLast() {
  if (!records_.empty()) records_.pop_back();
}

void PluginRegistry::clear() { records_.clear(); }

int PluginRegistry::indexOfIdentifier(uint32_t identifier) const {
  for (int i = 0; i < size(); ++i)
    if (records_[static_cast<size_t>(i)].identifier == identifier) return i;
  return -1;
}

int PluginRegistry::trackersBefore(int index) const {
  int k = 0;
  for (int i = 0; i < index && i < size(); ++i)
    if (isTrackerId(records_[static_cast<size_t>(i)].identifier)) ++k;
  return k;
}

int PluginRegistry::trackerIndexForMode(int mode) const {
  if (mode < kFirstPluginCameraMode) return -1;
  int k = mode - kFirstPluginCameraMode;
  for (int i = 0; i < size(); ++i) {
    if (!isTrackerId(records_[static_cast<size_t>(i)].identifier)) continue;
    if (k == 0) return i;
    --k;
  }
  return -1;
}

int32_t PluginRegistry::trackerIdForMode(int mode) const {
  const int i = trackerIndexForMode(mode);
  return i < 0 ? -1 : static_cast<int32_t>(records_[static_cast<size_t>(i)].identifier);
}

int PluginRegistry::cameraModeForTracker(uint32_t identifier) const {
  if (!isTrackerId(identifier)) return -1;
  const int i = indexOfIdentifier(identifier);
  return i < 0 ? -1 : kFirstPluginCameraMode + trackersBefore(i);
}

PluginRegistry& pluginRegistry() {
  static PluginRegistry registry;
  return registry;
}

std::string trackerName(const std::string& title) {
  const size_t hash = title.rfind('#');
  return hash == std::string::npos ? title : title.substr(hash + 1);
}

void startNonTrackerEntryPoints(const PluginRegistry& registry) {
  for (int i = 0; i < registry.size(); ++i) {
    const PluginRecord& r = registry.at(i);
    if (isOtherPluginId(r.identifier) && r.start) r.start();
  }
}

void stopNonTrackerEntryPoints(const PluginRegistry& registry) {
  for (int i = 0; i < registry.size(); ++i) {
    const PluginRecord& r = registry.at(i);
    if (isOtherPluginId(r.identifier) && r.stop) r.stop();
  }
}

namespace {
int g_loadingIndex = -1;
}  // namespace

int loadingPluginIndex() { return g_loadingIndex; }
void setLoadingPluginIndex(int index) { g_loadingIndex = index; }

PluginBridge& pluginBridge() {
  static PluginBridge bridge;
  return bridge;
}

}  // namespace plugins

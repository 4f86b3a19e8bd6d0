#pragma once
// The plug-in registry: one record per loaded plug-in, in load order. The position of a record is
// its registry index. Identifiers 1 to 0x3FFF are tracker plug-ins (each owns a camera mode),
// larger ones are other plug-ins. The registry is filled while plug-ins load (module attach) and
// only read afterwards.
#include <cstdint>
#include <string>
#include <vector>

namespace plugins {

using EntryPoint = void (*)();

constexpr uint32_t kMaxTrackerId = 0x3FFF;
constexpr int kFirstPluginCameraMode = 5;  // modes 0-4 are built in

// A record whose plug-in registered no menu keeps identifier 0 and is neither kind.
inline bool isTrackerId(uint32_t id) { return id >= 1 && id <= kMaxTrackerId; }
inline bool isOtherPluginId(uint32_t id) { return id > kMaxTrackerId; }

// An interception a plug-in installed with ZAX_AttachDetour and has not removed: its real-pointer
// variable (in the plug-in) and its hook.
struct PluginDetour {
  void** target = nullptr;
  void* detour = nullptr;
};

struct PluginRecord {
  void* module = nullptr;             // the loaded library
  EntryPoint start = nullptr;         // ZAX_PluginStart
  EntryPoint stop = nullptr;          // ZAX_PluginStop
  EntryPoint updateVP = nullptr;      // ZAX_updateVP (kept, never called)
  EntryPoint hudDisplay = nullptr;    // ZAX_hudDisplay
  EntryPoint osd = nullptr;           // ZAX_OSD
  EntryPoint updatePlayerPosition = nullptr;  // ZAX_UpdatePlayerPosition
  int (*hudCamView)() = nullptr;      // ZAX_hudCamView, looked up before ZAX_load runs
  uint32_t identifier = 0;            // from ZAX_menu_create
  std::string title;                  // menu title (formatted)
  std::string help;
  void* items = nullptr;              // the plug-in's menu list (owned by the menu)
  int slot = -1;                      // root-list index (tracker) or "Plugins" switch index
  std::vector<PluginDetour> detours;  // committed and not yet detached
};

class PluginRegistry {
 public:
  int add(const PluginRecord& record);  // returns the new registry index
  void removeLast();
  void clear();

  int size() const { return static_cast<int>(records_.size()); }
  const PluginRecord& at(int index) const { return records_[static_cast<size_t>(index)]; }
  PluginRecord& at(int index) { return records_[static_cast<size_t>(index)]; }
  bool valid(int index) const { return index >= 0 && index < size(); }

  // Registry index of an identifier (the first record that has it), -1 when not registered.
  int indexOfIdentifier(uint32_t identifier) const;
  // Number of tracker plug-ins that come before registry index `index`.
  int trackersBefore(int index) const;
  // Registry index of the tracker plug-in that owns camera mode `mode`; -1 below mode 5 or when
  // fewer tracker plug-ins are registered.
  int trackerIndexForMode(int mode) const;
  // Its identifier, -1 when there is none.
  int32_t trackerIdForMode(int mode) const;
  // Camera mode of the tracker plug-in with this identifier, -1 when it is not a registered tracker.
  int cameraModeForTracker(uint32_t identifier) const;

 private:
  std::vector<PluginRecord> records_;
};

// The process-wide registry.
PluginRegistry& pluginRegistry();

// Registry index of the plug-in whose ZAX_load is running (ZAX_menu_create fills that record),
// -1 at any other time. The loader sets it around each ZAX_load call.
int loadingPluginIndex();
void setLoadingPluginIndex(int index);

// The name a tracker plug-in is listed under: its title after the last '#' (all of it without one).
std::string trackerName(const std::string& title);

// Calls ZAX_PluginStart / ZAX_PluginStop of every plug-in that is not a tracker, in registry order.
void startNonTrackerEntryPoints(const PluginRegistry& registry);
void stopNonTrackerEntryPoints(const PluginRegistry& registry);

// Variables captured from the menu rows of plug-in 16385 (null until captured). The ambient
// occlusion "Mode:" variable follows arcade mode every frame.
struct PluginBridge {
  int* aoMode = nullptr;
};
PluginBridge& pluginBridge();

}  // namespace plugins

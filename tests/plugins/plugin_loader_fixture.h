#pragma once
// The plug-in loader with stand-in libraries (native build): stand-in plug-ins whose entry points
// log what is called, an interception library stand-in that logs its steps and answers with the
// codes a test sets, and the fixture that resets both around each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/host_assembly.h"
#include "platform/platform_dialog.h"
#include "platform/platform_library.h"
#include "platform/platform_process.h"
#include "plugins/plugin_loader.h"
#include "plugins/plugin_loader_detours.h"
#include "plugins/plugin_registry.h"
#include "settings/settings_records.h"
#include "tracking/tracking_manager.h"

extern "C" int ZAX_AttachDetour(void** target, void* detour);
extern "C" int ZAX_DetachDetour(void** target, void* detour);

namespace loadertest {

using plugins::pluginRegistry;

inline const std::string kFolder = "/zax/plugins/";

inline std::vector<std::string> g_events;  // "<plug-in> <entry point>" and the transaction steps
inline void* g_loadArgument = nullptr;
inline uint32_t g_ids[4] = {};
inline std::vector<std::pair<std::string, std::string>> g_boxes;

// Attach/detach targets and hooks the stand-in plug-ins hand to ZAX_AttachDetour.
inline void* g_real[4] = {};
inline void hookFn() {}

// Interception library stand-in: logs and answers with the codes the test sets.
inline long g_attachResult = 0, g_detachResult = 0, g_commitResult = 0;
inline long fakeBegin() {
  g_events.push_back("begin");
  return 0;
}
inline long fakeThread() {
  g_events.push_back("thread");
  return 0;
}
inline long fakeAttach(void**, void*) {
  g_events.push_back("attach");
  return g_attachResult;
}
inline long fakeDetach(void**, void*) {
  g_events.push_back("detach");
  return g_detachResult;
}
inline long fakeCommit() {
  g_events.push_back("commit");
  return g_commitResult;
}

inline std::string tag(int n) { return std::string(1, static_cast<char>('A' + n)); }

template <int N>
struct Fake {
  static void load(void* self) {
    g_events.push_back(tag(N) + " load");
    g_loadArgument = self;
    // What ZAX_menu_create does for the record of the plug-in being loaded.
    const int i = plugins::loadingPluginIndex();
    if (g_ids[N] && i >= 0) {
      pluginRegistry().at(i).identifier = g_ids[N];
      pluginRegistry().at(i).slot = 40 + N;
    }
  }
  static void start() { g_events.push_back(tag(N) + " start"); }
  static void stop() { g_events.push_back(tag(N) + " stop"); }
  static void osd() { g_events.push_back(tag(N) + " osd"); }
  static void hud() { g_events.push_back(tag(N) + " hud"); }
  static void unload() { g_events.push_back(tag(N) + " unload"); }
  static void attachDetours() {
    g_events.push_back(tag(N) + " attachDetours");
    g_real[N] = reinterpret_cast<void*>(&hookFn);
    g_events.push_back("-> " + std::to_string(ZAX_AttachDetour(&g_real[N], reinterpret_cast<void*>(&hookFn))));
  }
  static void detachDetours() {
    g_events.push_back(tag(N) + " detachDetours");
    ZAX_DetachDetour(&g_real[N], reinterpret_cast<void*>(&hookFn));
  }

  // A library with the entry points named in `entries` ("load" is ZAX_load, and so on).
  static platform::FakeLibrary library(const std::string& name, uint32_t id, std::vector<std::string> entries) {
    g_ids[N] = id;
    const std::pair<const char*, std::pair<const char*, void*>> all[] = {
        {"load", {"ZAX_load", reinterpret_cast<void*>(&load)}},
        {"start", {"ZAX_PluginStart", reinterpret_cast<void*>(&start)}},
        {"stop", {"ZAX_PluginStop", reinterpret_cast<void*>(&stop)}},
        {"osd", {"ZAX_OSD", reinterpret_cast<void*>(&osd)}},
        {"hud", {"ZAX_hudDisplay", reinterpret_cast<void*>(&hud)}},
        {"unload", {"ZAX_unload", reinterpret_cast<void*>(&unload)}},
        {"attach", {"ZAX_AttachDetours", reinterpret_cast<void*>(&attachDetours)}},
        {"detach", {"ZAX_DetachDetours", reinterpret_cast<void*>(&detachDetours)}},
    };
    platform::FakeLibrary lib;
    lib.name = name;
    for (const auto& [key, symbol] : all)
      if (std::find(entries.begin(), entries.end(), key) != entries.end()) lib.symbols.push_back(symbol);
    return lib;
  }
};

inline const std::vector<std::string> kAll = {"load", "start", "stop", "osd", "hud", "unload"};

class PluginLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::resetFakeLibraries();
    platform::setNativeModuleFolder("/zax");
    pluginRegistry().clear();
    tracking::resetTrackerManager();
    host::AssembleTrackerPlugins();
    settings::liveProfile().cameraMode = 2;
    g_events.clear();
    g_boxes.clear();
    g_attachResult = g_detachResult = g_commitResult = 0;
    plugins::detourEntries() = {fakeBegin, fakeThread, fakeAttach, fakeDetach, fakeCommit};
    platform::setMessageBoxHandler([](const char* title, const char* text) { g_boxes.emplace_back(title, text); });
  }
  void TearDown() override {
    plugins::UnloadPlugins();
    platform::setMessageBoxHandler(nullptr);
    plugins::detourEntries() = {};
  }
  static std::vector<std::string> libraryLog() { return platform::fakeLibraryLog(); }
};

}  // namespace loadertest

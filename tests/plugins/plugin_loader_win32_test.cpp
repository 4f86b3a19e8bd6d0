// The built module with real plug-in libraries in a "plugins" folder beside a copy of it, loaded
// into this process: what it loads at attach and in which order, the interceptions the plug-ins
// install on this program's own functions, and what it calls and releases at detach. The fixture
// plug-ins report every call to zaxTestEvent below.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/module_files_win32.h"
#include "support/temp_folder.h"

namespace {
std::vector<std::string> g_events;
}  // namespace

extern "C" {
__declspec(dllexport) void zaxTestEvent(const char* what) { g_events.emplace_back(what ? what : "(null)"); }
// What the fixtures intercept: their hooks add 1000.
__declspec(dllexport) __attribute__((noinline)) int zaxTestTarget(int x) { return x + 1; }
__declspec(dllexport) __attribute__((noinline)) int zaxTestTarget2(int x) { return x + 2; }
}

namespace {

int (*volatile g_target)(int) = zaxTestTarget;
int (*volatile g_target2)(int) = zaxTestTarget2;

using wintest::windowsPath;

std::string currentDirectory() {
  char buffer[MAX_PATH];
  const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  return std::string(buffer, n);
}

// Events for loading each fixture file, and for unloading it.
const std::map<std::string, std::vector<std::string>> kLoadEvents = {
    {"fx_effects.dll", {"A attach", "A load", "A handle ok", "A sees marker", "A attachDetours", "A attached"}},
    {"fx_noload.dll", {"B attach", "B detach"}},
    {"fx_tracker.dll", {"C attach", "C load", "C handle ok", "C sees marker"}},
    {"fx_leftover.dll", {"D attach", "D load", "D handle ok", "D sees marker", "D attachDetours", "D attached"}},
};
const std::map<std::string, std::vector<std::string>> kUnloadEvents = {
    {"fx_effects.dll", {"A detachDetours", "A detached", "A unload"}},
    {"fx_noload.dll", {}},
    {"fx_tracker.dll", {"C unload"}},
    {"fx_leftover.dll", {"D unload"}},
};

class PluginLoaderInModule : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::makeTempDir("zax-plugins-");
    ASSERT_FALSE(folder_.empty());
    ASSERT_TRUE(CreateDirectoryA((folder_ + "\\plugins").c_str(), nullptr));
    ASSERT_TRUE(wintest::installFile(windowsPath(ZAX_MODULE_DLL), folder_ + "\\ZAX.dll"));
    for (const auto& [name, events] : kLoadEvents) {
      const std::string from = windowsPath(std::string(ZAX_FIXTURE_DIR) + "/" + name);
      ASSERT_TRUE(wintest::installFile(from, folder_ + "\\plugins\\" + name)) << name;
    }
    HANDLE marker = CreateFileA((folder_ + "\\plugins\\marker.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(marker, INVALID_HANDLE_VALUE);
    CloseHandle(marker);
  }

  void TearDown() override {
    for (const auto& [name, events] : kLoadEvents) DeleteFileA((folder_ + "\\plugins\\" + name).c_str());
    DeleteFileA((folder_ + "\\plugins\\marker.txt").c_str());
    RemoveDirectoryA((folder_ + "\\plugins").c_str());
    DeleteFileA((folder_ + "\\ZAX.dll").c_str());
    RemoveDirectoryA(folder_.c_str());  // stays when the module wrote settings files there
  }

  // The fixture files in the order the directory search lists them.
  std::vector<std::string> directoryOrder() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder_ + "\\plugins\\*.dll").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.emplace_back(data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
  }

  std::string folder_;
};

TEST_F(PluginLoaderInModule, LoadsCallsInterceptsAndUnloadsThePluginsBesideTheModule) {
  const std::vector<std::string> order = directoryOrder();
  ASSERT_EQ(order.size(), kLoadEvents.size());
  const std::string cwd = currentDirectory();
  ASSERT_EQ(g_target(1), 2);
  ASSERT_EQ(g_target2(1), 3);

  g_events.clear();
  // The host's own error mode survives the plug-in loads.
  const UINT hostMode = SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX;
  const UINT before = SetErrorMode(hostMode);
  HMODULE zax = LoadLibraryA((folder_ + "\\ZAX.dll").c_str());
  const UINT after = SetErrorMode(before);
  ASSERT_NE(zax, nullptr);
  EXPECT_EQ(after, hostMode);

  std::vector<std::string> expected;
  for (const std::string& name : order)
    expected.insert(expected.end(), kLoadEvents.at(name).begin(), kLoadEvents.at(name).end());
  EXPECT_EQ(g_events, expected);
  EXPECT_EQ(currentDirectory(), cwd);
  EXPECT_EQ(GetModuleHandleA("fx_noload.dll"), nullptr) << "a library without ZAX_load is released at once";
  EXPECT_NE(GetModuleHandleA("fx_tracker.dll"), nullptr);

  // A's interception (committed in its transaction) and D's are in place.
  EXPECT_EQ(g_target(1), 1002);
  EXPECT_EQ(g_target2(1), 1003);

  // The registry inside the module: C is listed as a tracker, A and D are stopped as non-trackers.
  const auto list =
      reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(zax, "_ZN2BT15GetTrackersListEv")));
  ASSERT_NE(list, nullptr);
  bool cam7 = false;
  for (const char* p = list(); *p && !cam7; p += std::strlen(p) + 1 + 4) {
    int32_t id;
    std::memcpy(&id, p + std::strlen(p) + 1, 4);
    cam7 = std::strcmp(p, "Cam7") == 0 && id == 7;
  }
  EXPECT_TRUE(cam7);
  const auto kill = reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(zax, "_ZN2BT4KillEv")));
  ASSERT_NE(kill, nullptr);
  g_events.clear();
  kill();
  std::vector<std::string> stops;
  for (const std::string& name : order) {
    if (name == "fx_effects.dll") stops.push_back("A stop");
    if (name == "fx_leftover.dll") stops.push_back("D stop");
  }
  EXPECT_EQ(g_events, stops);

  // The tracker C made active by an outside program is stopped before anything is unloaded.
  const auto setTracker =
      reinterpret_cast<bool (*)(int)>(reinterpret_cast<void*>(GetProcAddress(zax, "_ZN2BT10SetTrackerEi")));
  ASSERT_NE(setTracker, nullptr);
  g_events.clear();
  EXPECT_TRUE(setTracker(7));
  EXPECT_EQ(g_events, std::vector<std::string>{"C start"});

  g_events.clear();
  FreeLibrary(zax);
  // The plug-ins' own detach notifications come when the system's loader gets to them (it defers
  // libraries released inside a detach notification), so they are counted apart.
  std::vector<std::string> calls;
  int released = 0;
  for (const std::string& e : g_events) {
    if (e.size() > 7 && e.compare(e.size() - 7, 7, " detach") == 0) ++released;
    else calls.push_back(e);
  }
  expected = {"C stop"};
  for (const std::string& name : order)
    expected.insert(expected.end(), kUnloadEvents.at(name).begin(), kUnloadEvents.at(name).end());
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(released, 3);
  // A detached its interception; the module removed the one D left in place before releasing D.
  EXPECT_EQ(g_target(1), 2);
  EXPECT_EQ(g_target2(1), 3);
  for (const auto& [name, events] : kLoadEvents) EXPECT_EQ(GetModuleHandleA(name.c_str()), nullptr) << name;
}

}  // namespace

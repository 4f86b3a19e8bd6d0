// The plug-in loader with stand-in libraries: what it loads, in which order, which entry points it
// calls when.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hud/hud_frame.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_overlay.h"
#include "platform/platform_dialog.h"
#include "platform/platform_library.h"
#include "platform/platform_process.h"
#include "platform/platform_screen_messages.h"
#include "plugins/plugin_loader.h"
#include "plugins/plugin_registry.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"
#include "tracking/tracking_sample_history.h"
#include "tracking/tracking_manager.h"
#include "host/host_assembly.h"
#include "plugin_loader_fixture.h"

namespace {

using namespace loadertest;

TEST_F(PluginLoader, LoadsInDirectoryOrderAndReleasesALibraryWithoutZaxLoadAtOnce) {
  platform::addFakeLibrary(kFolder, Fake<0>::library("zeta.dll", 0x4005, kAll));
  // alpha.dll is opened but, lacking ZAX_load, gets no record, and neither its start nor its OSD
  // entry is ever called.
  platform::addFakeLibrary(kFolder, Fake<1>::library("alpha.dll", 0, {"start", "osd"}));  // no ZAX_load
  platform::addFakeLibrary(kFolder, Fake<2>::library("mid.DLL", 7, kAll));
  // Names that only contain .dll, and libraries in any other folder, are never opened: the
  // expected log has no line for either.
  platform::addFakeLibrary(kFolder, Fake<3>::library("old.dll_off", 9, kAll));  // not "*.dll"
  platform::addFakeLibrary("C:\\elsewhere\\", Fake<3>::library("other.dll", 9, kAll));
  // The host's own error mode (no critical-error, fault or open-file dialogs) comes back after
  // each load.
  platform::setFakeErrorMode(0x8003);
  plugins::LoadPlugins();

  // Only zeta.dll and mid.DLL get records, because alpha.dll was released and the other two were
  // never opened.
  ASSERT_EQ(pluginRegistry().size(), 2);
  EXPECT_EQ(pluginRegistry().at(0).identifier, 0x4005u);
  EXPECT_EQ(pluginRegistry().at(1).identifier, 7u);
  EXPECT_EQ(g_events, (std::vector<std::string>{"A load", "C load"}));
  // ZAX_load receives the handle of the module that contains the loader, looked up from the
  // address of LoadPlugins.
  EXPECT_NE(g_loadArgument, nullptr);
  EXPECT_EQ(g_loadArgument, platform::moduleFromAddress(reinterpret_cast<const void*>(&plugins::LoadPlugins)));
  // Once loading ends no plug-in is current, so the index that the fake load reads is back to -1.
  EXPECT_EQ(plugins::loadingPluginIndex(), -1);
  // The plug-in folder is the current directory while they load; each load runs with critical
  // error dialogs suppressed; the library without ZAX_load is released before the next load.
  const std::vector<std::string> expected = {
      "cd " + kFolder,
      "mode 1", "load " + kFolder + "zeta.dll", "mode 32771",
      "mode 1", "load " + kFolder + "alpha.dll", "mode 32771", "release alpha.dll",
      "mode 1", "load " + kFolder + "mid.DLL", "mode 32771",
      "cd C:\\cwd\\"};
  // The final cd returns to the directory the fake reported as current before loading began.
  EXPECT_EQ(libraryLog(), expected);
  EXPECT_EQ(platform::fakeLoadedLibraries(), 2);

  g_events.clear();
  plugins::UnloadPlugins();
  // Unloading calls ZAX_unload in registry order and releases every library, leaving the registry
  // empty.
  EXPECT_EQ(g_events, (std::vector<std::string>{"A unload", "C unload"}));
  EXPECT_EQ(platform::fakeLoadedLibraries(), 0);
  EXPECT_EQ(pluginRegistry().size(), 0);
}

TEST_F(PluginLoader, UnreadableWorkingDirectoryIsNeitherChangedNorRestored) {
  // Reading the current directory fails here; loading still succeeds, but the log must hold no
  // line that starts with cd.
  platform::setFakeCurrentDirectory("", false);
  platform::addFakeLibrary(kFolder, Fake<0>::library("a.dll", 0x4005, kAll));
  plugins::LoadPlugins();
  EXPECT_EQ(pluginRegistry().size(), 1);
  for (const std::string& line : libraryLog()) EXPECT_NE(line.rfind("cd ", 0), 0u) << line;
}

TEST_F(PluginLoader, LibraryThatFailsToLoadLeavesNoRecordAndLoadingGoesOn) {
  platform::FakeLibrary broken = Fake<0>::library("a.dll", 0x4005, kAll);
  // The library refuses to load: it leaves no record, b.dll still loads, and no message box is
  // shown for the failure.
  broken.loads = false;
  platform::addFakeLibrary(kFolder, broken);
  platform::addFakeLibrary(kFolder, Fake<1>::library("b.dll", 0x4006, kAll));
  plugins::LoadPlugins();
  ASSERT_EQ(pluginRegistry().size(), 1);
  EXPECT_EQ(pluginRegistry().at(0).identifier, 0x4006u);
  EXPECT_TRUE(g_boxes.empty());
}

// A plug-in built with __stdcall as its compiler's default exports "_ZAX_load@4": it is skipped
// like any library without ZAX_load, and the debug log says why.
TEST_F(PluginLoader, AStdcallOnlyLibraryIsSkippedWithALogLine) {
  const std::filesystem::path dir = testsupport::makeTempDir("zax-loader-log-");
  ASSERT_FALSE(dir.empty());
  // The debug log is written into the module folder, which now points at the temporary directory
  // read back below.
  settings::setModuleFolder(dir.string().c_str());
  platform::FakeLibrary decorated;
  decorated.name = "stdcall.dll";
  decorated.symbols.push_back({"_ZAX_load@4", reinterpret_cast<void*>(&Fake<0>::load)});
  platform::addFakeLibrary(kFolder, decorated);
  platform::addFakeLibrary(kFolder, Fake<1>::library("plain.dll", 0x4006, {"start", "osd"}));  // no ZAX_load at all
  platform::addFakeLibrary(kFolder, Fake<2>::library("good.dll", 0x4007, kAll));
  plugins::LoadPlugins();
  ASSERT_EQ(pluginRegistry().size(), 1);
  EXPECT_EQ(pluginRegistry().at(0).identifier, 0x4007u);
  // Both the decorated and the plain library are released, so only good.dll stays loaded.
  EXPECT_EQ(platform::fakeLoadedLibraries(), 1);
  std::ifstream in(dir / "ZAX_debug.log");
  std::stringstream text;
  text << in.rdbuf();
  // plain.dll, with no ZAX_load of any spelling, adds nothing to the log, so the file holds
  // exactly one line.
  EXPECT_EQ(text.str(),
            "plugin stdcall.dll: exports _ZAX_load@4 (stdcall); ZAX needs the plain cdecl name ZAX_load\n");
}

TEST_F(PluginLoader, OsdGoesToOtherPluginsAndTheCurrentModesTrackerOnly) {
  // Trackers 7 and 3, loaded in that order, own camera modes 5 and 6; the record without a menu
  // (identifier 0) is neither kind.
  platform::addFakeLibrary(kFolder, Fake<0>::library("a.dll", 7, kAll));
  platform::addFakeLibrary(kFolder, Fake<1>::library("b.dll", 0x4005, kAll));
  platform::addFakeLibrary(kFolder, Fake<2>::library("c.dll", 3, kAll));
  platform::addFakeLibrary(kFolder, Fake<3>::library("d.dll", 0, kAll));
  plugins::LoadPlugins();
  struct Case {
    int mode;
    std::vector<std::string> calls;
  };
  // Mode 2 has no tracker, so only the non-tracker B draws. Mode 5 adds A (tracker 7) and mode 6
  // adds C (tracker 3), each in registry order. Mode 7 owns no tracker even though one has
  // identifier 7.
  const Case cases[] = {
      {2, {"B osd"}},
      {5, {"A osd", "B osd"}},
      {6, {"B osd", "C osd"}},
      {7, {"B osd"}},
  };
  for (const Case& c : cases) {
    settings::liveProfile().cameraMode = c.mode;
    g_events.clear();
    plugins::CallPluginOSD();
    EXPECT_EQ(g_events, c.calls) << "mode " << c.mode;
  }
  // The slot comes from the fake load as 40 + N, so c.dll (N = 2) gives 42; a non-tracker, 0 or an
  // unknown identifier gives -1.
  EXPECT_EQ(plugins::pluginSlotForTrackerId(3), 42);
  EXPECT_EQ(plugins::pluginSlotForTrackerId(0x4005), -1);
  EXPECT_EQ(plugins::pluginSlotForTrackerId(0), -1);
  EXPECT_EQ(plugins::pluginSlotForTrackerId(99), -1);
}

TEST_F(PluginLoader, HudDisplayThenStartsTheTrackerOfTheModeChosenInTheMenu) {
  platform::addFakeLibrary(kFolder, Fake<0>::library("a.dll", 7, kAll));
  platform::addFakeLibrary(kFolder, Fake<1>::library("b.dll", 0x4005, kAll));
  platform::addFakeLibrary(kFolder, Fake<2>::library("c.dll", 3, kAll));
  plugins::LoadPlugins();
  // Mode 6 belongs to C, so only B and C get ZAX_hudDisplay, and C is then started because it is
  // not yet running.
  settings::liveProfile().cameraMode = 6;
  g_events.clear();
  plugins::CallPluginHudDisplay();
  EXPECT_EQ(g_events, (std::vector<std::string>{"B hud", "C hud", "C start"}));
  g_events.clear();
  plugins::CallPluginHudDisplay();  // already started
  EXPECT_EQ(g_events, (std::vector<std::string>{"B hud", "C hud"}));
}

TEST_F(PluginLoader, StoppedActiveTrackerIsStartedAgainByTheNextActivation) {
  // A context deletion stops the active tracker; the next context's initialisation must start it.
  platform::addFakeLibrary(kFolder, Fake<0>::library("a.dll", 7, kAll));
  plugins::LoadPlugins();
  settings::liveProfile().cameraMode = 5;
  tracking::ActivateModeTracker();
  tracking::stopActiveTrackerPlugin();
  tracking::stopActiveTrackerPlugin();  // none active any more: no second stop
  tracking::ActivateModeTracker();
  EXPECT_EQ(g_events, (std::vector<std::string>{"A load", "A start", "A stop", "A start"}));
}

TEST_F(PluginLoader, MenuHiddenOverlayCallsOsdButNoHudDisplay) {
  platform::addFakeLibrary(kFolder, Fake<0>::library("a.dll", 0x4005, kAll));
  plugins::LoadPlugins();
  hud::OverlayEntries& o = hud::overlayEntries();
  const hud::OverlayEntries saved = o;
  o = hud::OverlayEntries{};
  hud::menuVisible = false;
  o.pluginOSD = plugins::CallPluginOSD;
  o.pluginHudDisplay = plugins::CallPluginHudDisplay;
  platform::clearMessages();  // no message to draw: this frame needs no OpenGL
  g_events.clear();
  hud::drawOverlay();
  // The saved entries go back before checking, so other tests see the overlay as it was.
  o = saved;
  EXPECT_EQ(g_events, (std::vector<std::string>{"A osd"}));
}

TEST_F(PluginLoader, NonTrackerPluginsStartAfterAHistoryResetAndStop) {
  platform::addFakeLibrary(kFolder, Fake<0>::library("a.dll", 0x4005, kAll));
  platform::addFakeLibrary(kFolder, Fake<1>::library("b.dll", 7, kAll));
  // 0x4005 and 0x8000 are both handled as non-trackers here, while b.dll with 7 is a tracker and
  // is neither started nor stopped.
  platform::addFakeLibrary(kFolder, Fake<2>::library("c.dll", 0x8000, kAll));
  plugins::LoadPlugins();
  tracking::PushSample(tracking::HeadSample{});
  g_events.clear();
  plugins::StartNonTrackerPlugins();
  // Starting the non-trackers empties the sample history, so the one sample pushed above is gone.
  EXPECT_EQ(tracking::sampleHistory().withLock([](const tracking::SampleRing& r, auto&) { return r.count; }), 0);
  plugins::StopNonTrackerPlugins();
  EXPECT_EQ(g_events, (std::vector<std::string>{"A start", "C start", "A stop", "C stop"}));
}

TEST_F(PluginLoader, NoPluginFolderLoadsNothing) {
  // An empty module folder stops loading before any directory change or library open, so the log
  // stays empty.
  platform::setNativeModuleFolder("");
  platform::addFakeLibrary(kFolder, Fake<0>::library("a.dll", 0x4005, kAll));
  plugins::LoadPlugins();
  EXPECT_EQ(pluginRegistry().size(), 0);
  EXPECT_TRUE(libraryLog().empty());
}

}  // namespace

// The transactions the loader opens around the plug-ins' ZAX_AttachDetours and ZAX_DetachDetours,
// the errors shown from them, and the interceptions a plug-in leaves in place at unload.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform_library.h"
#include "plugins/plugin_loader.h"
#include "plugins/plugin_loader_detours.h"
#include "plugins/plugin_registry.h"
#include "plugin_loader_fixture.h"

namespace {

using namespace loadertest;
using PluginLoaderDetours = loadertest::PluginLoader;

TEST_F(PluginLoaderDetours, InterceptionsAttachAndDetachOnceEachInsideCommittedTransactions) {
  platform::addFakeLibrary(kFolder, Fake<0>::library("a.dll", 0x4005, {"load", "unload", "attach", "detach"}));
  plugins::LoadPlugins();
  EXPECT_EQ(g_events, (std::vector<std::string>{"A load", "begin", "thread", "A attachDetours", "attach", "-> 0",
                                                "commit"}));
  EXPECT_EQ(pluginRegistry().at(0).detours.size(), 1u);
  g_events.clear();
  plugins::UnloadPlugins();
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"begin", "thread", "A detachDetours", "detach", "commit", "A unload"}));
  EXPECT_EQ(libraryLog().back(), "release a.dll");
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(PluginLoaderDetours, AttachFailureShowsTheErrorInHexAndReturnsIt) {
  g_attachResult = 0x1267;
  platform::addFakeLibrary(kFolder, Fake<0>::library("a.dll", 0x4005, {"load", "attach", "detach"}));
  plugins::LoadPlugins();
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "-> 4711"), g_events.end());
  ASSERT_EQ(g_boxes.size(), 1u);  // the failed commit that follows is not shown again
  EXPECT_EQ(g_boxes[0].first, "dbg::MessageBox");
  EXPECT_EQ(g_boxes[0].second, "detour err: 1267");
  EXPECT_TRUE(pluginRegistry().at(0).detours.empty());
}

TEST_F(PluginLoaderDetours, FailedCommitIsShownAndLeavesNothingToRemove) {
  g_commitResult = 8;
  platform::addFakeLibrary(kFolder, Fake<0>::library("a.dll", 0x4005, {"load", "attach"}));
  plugins::LoadPlugins();
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].second, "detour err: 8");
  g_events.clear();
  plugins::UnloadPlugins();
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(platform::fakeLoadedLibraries(), 0);
}

TEST_F(PluginLoaderDetours, InterceptionsLeftInPlaceAreRemovedBeforeReleaseOrKeepTheLibraryLoaded) {
  // Without ZAX_DetachDetours the loader removes the plug-in's interception itself; when that
  // fails, the library stays loaded so the patched function never jumps into released code.
  for (const long detachResult : {0L, 9L}) {
    SCOPED_TRACE(detachResult);
    SetUp();
    platform::addFakeLibrary(kFolder, Fake<0>::library("a.dll", 0x4005, {"load", "unload", "attach"}));
    plugins::LoadPlugins();
    g_detachResult = detachResult;
    g_events.clear();
    plugins::UnloadPlugins();
    EXPECT_EQ(g_events, (std::vector<std::string>{"A unload", "begin", "thread", "detach", "commit"}));
    EXPECT_EQ(platform::fakeLoadedLibraries(), detachResult == 0 ? 0 : 1);
  }
}

// One transaction each: an interception that cannot be removed keeps only itself in the record.
TEST_F(PluginLoaderDetours, EachLeftoverIsRemovedInATransactionOfItsOwn) {
  static void* targets[3];
  plugins::detourEntries().detach = [](void** target, void*) -> long {
    g_events.push_back("detach");
    return target == &targets[1] ? 5 : 0;
  };
  plugins::PluginRecord record;
  for (void*& t : targets) record.detours.push_back({&t, reinterpret_cast<void*>(&hookFn)});
  EXPECT_FALSE(plugins::removeRemainingDetours(record));
  ASSERT_EQ(record.detours.size(), 1u);
  EXPECT_EQ(record.detours[0].target, &targets[1]);
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "begin"), 3);
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "commit"), 3);

  // Without the interception library nothing can be removed, and the record keeps what it has.
  plugins::detourEntries() = {};
  EXPECT_FALSE(plugins::removeRemainingDetours(record));
  EXPECT_EQ(record.detours.size(), 1u);
  record.detours.clear();
  EXPECT_TRUE(plugins::removeRemainingDetours(record));
}

}  // namespace

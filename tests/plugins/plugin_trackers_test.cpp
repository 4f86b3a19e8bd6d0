// The tracker plug-ins as the tracker manager reaches them through the process-wide registry.
#include <gtest/gtest.h>

#include <string>

#include "plugins/plugin_registry.h"
#include "plugins/plugin_trackers.h"

namespace {

int g_calls = 0;

plugins::PluginRecord record(uint32_t id, const char* title = "#c777#Plugin:#r160# #cfff#") {
  plugins::PluginRecord r;
  r.identifier = id;
  r.title = std::string(title);
  return r;
}

class PluginTrackers : public ::testing::Test {
 protected:
  void SetUp() override {
    plugins::pluginRegistry().clear();
    plugins::pluginBridge() = {};
    g_calls = 0;
  }
  void TearDown() override {
    plugins::pluginRegistry().clear();
    plugins::pluginBridge() = {};
  }
};

TEST_F(PluginTrackers, TrackersAreListedInRegistryOrderUnderTheirMenuNames) {
  plugins::PluginRegistry& reg = plugins::pluginRegistry();
  reg.add(record(0x4001, "#c777#Plugin:#r160# #cfff#Effects"));
  reg.add(record(12, "#c777#Plugin:#r160# #cfff#Head"));
  reg.add(record(0));  // no menu: neither kind
  reg.add(record(3, "Eyes"));

  struct Case {
    int n;
    bool found;
    const char* name;
    int32_t id;
  };
  for (const Case& c : {Case{0, true, "Head", 12}, Case{1, true, "Eyes", 3}, Case{2, false, "", 0},
                        Case{-1, false, "", 0}}) {
    std::string name = "untouched";
    int32_t id = -7;
    EXPECT_EQ(plugins::trackerAt(c.n, name, id), c.found) << c.n;
    EXPECT_EQ(name, c.found ? c.name : "untouched") << c.n;
    EXPECT_EQ(id, c.found ? c.id : -7) << c.n;
  }

  EXPECT_EQ(plugins::trackerIndexForMode(6), 3);
  EXPECT_EQ(plugins::trackerIdForMode(5), 12);
  EXPECT_EQ(plugins::trackerIdForMode(7), -1);
  struct Mode {
    int32_t id;
    int mode;
  };
  for (const Mode& m : {Mode{12, 5}, Mode{3, 6}, Mode{0x4001, -1}, Mode{0, -1}, Mode{-3, -1}, Mode{99, -1}})
    EXPECT_EQ(plugins::trackerCameraMode(m.id), m.mode) << m.id;
}

TEST_F(PluginTrackers, EntryPointsAreCalledOnlyWhereThePluginHasThem) {
  plugins::PluginRecord with = record(12);
  with.start = [] { g_calls += 1; };
  with.stop = [] { g_calls += 10; };
  with.updatePlayerPosition = [] { g_calls += 100; };
  plugins::pluginRegistry().add(with);
  plugins::pluginRegistry().add(record(3));  // none of them

  plugins::startPluginAt(0);
  plugins::stopPluginAt(0);
  ASSERT_NE(plugins::updatePlayerPositionAt(0), nullptr);
  plugins::updatePlayerPositionAt(0)();
  EXPECT_EQ(g_calls, 111);

  for (int index : {1, 2, -1}) {
    plugins::startPluginAt(index);
    plugins::stopPluginAt(index);
    EXPECT_EQ(plugins::updatePlayerPositionAt(index), nullptr) << index;
  }
  EXPECT_EQ(g_calls, 111);
}

TEST_F(PluginTrackers, ArcadeModeGoesToTheCapturedAmbientOcclusionVariable) {
  plugins::setAmbientOcclusionArcadeMode(1);  // nothing captured yet: nothing written
  int mode = 5;
  plugins::pluginBridge().aoMode = &mode;
  plugins::setAmbientOcclusionArcadeMode(1);
  EXPECT_EQ(mode, 1);
  plugins::setAmbientOcclusionArcadeMode(0);
  EXPECT_EQ(mode, 0);
}

}  // namespace

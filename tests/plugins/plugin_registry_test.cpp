/*
 * Tests the plug-in registry with no menu: which records are trackers and which camera mode each
 * one takes, the name cut from a title, and which records have their start and stop entry points
 * run.
 */
#include <gtest/gtest.h>

#include "plugins/plugin_registry.h"

namespace {

// Only the identifier and title are set; every other field keeps its default.
plugins::PluginRecord record(uint32_t id, const char* title = "") {
  plugins::PluginRecord r;
  r.identifier = id;
  r.title = title;
  return r;
}

TEST(PluginRegistry, TrackerPluginsOwnCameraModesInRegistrationOrder) {
  plugins::PluginRegistry reg;
  reg.add(record(0x4001));   // 0: not a tracker
  reg.add(record(12));       // 1: mode 5
  reg.add(record(0x8000));   // 2: not a tracker
  reg.add(record(0x3FFF));   // 3: mode 6 (the highest tracker identifier)
  struct Case {
    int mode, index;
    int32_t id;
  };
  // Modes 0 and 4 belong to no tracker and mode 7 has no third tracker, so each of these gives -1.
  const Case cases[] = {{0, -1, -1}, {4, -1, -1}, {5, 1, 12}, {6, 3, 0x3FFF}, {7, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(reg.trackerIndexForMode(c.mode), c.index) << c.mode;
    EXPECT_EQ(reg.trackerIdForMode(c.mode), c.id) << c.mode;
  }
  EXPECT_EQ(reg.cameraModeForTracker(0x3FFF), 6);
  EXPECT_EQ(reg.cameraModeForTracker(0x4001), -1);
  EXPECT_EQ(reg.cameraModeForTracker(99), -1);
  EXPECT_EQ(reg.indexOfIdentifier(0x8000), 2);
  EXPECT_EQ(reg.trackersBefore(3), 1);
  reg.removeLast();
  // Removing the last record frees mode 6.
  EXPECT_EQ(reg.trackerIndexForMode(6), -1);
}

TEST(PluginRegistry, TrackerNameIsTheTitleAfterItsLastHash) {
  EXPECT_EQ(plugins::trackerName("#c777#Plugin:#r160# #cfff#Cam"), "Cam");
  EXPECT_EQ(plugins::trackerName("Plain"), "Plain");
  EXPECT_EQ(plugins::trackerName("ends#"), "");
}

int g_started = 0, g_stopped = 0;

// Record a (identifier 5) would add 100 and is skipped, so totals of 1 mean only b ran; the record
// with no entry points is skipped without failing.
TEST(PluginRegistry, NonTrackerEntryPointsSkipTrackersAndMissingOnes) {
  plugins::PluginRegistry reg;
  plugins::PluginRecord a = record(5);
  a.start = [] { g_started += 100; };
  a.stop = [] { g_stopped += 100; };
  plugins::PluginRecord b = record(0x4002);
  b.start = [] { ++g_started; };
  b.stop = [] { ++g_stopped; };
  reg.add(a);
  reg.add(b);
  reg.add(record(0x4003));  // no entry points
  plugins::startNonTrackerEntryPoints(reg);
  plugins::stopNonTrackerEntryPoints(reg);
  EXPECT_EQ(g_started, 1);
  EXPECT_EQ(g_stopped, 1);
}

}  // namespace

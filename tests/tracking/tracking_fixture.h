#pragma once
// A clean tracker manager, filters and settings on a manual clock for each test.
#include <gtest/gtest.h>

#include "filters/filter_pipeline.h"
#include "filters/filter_history_predictor.h"
#include "plugins/plugin_registry.h"
#include "settings/settings_records.h"
#include "tracking/tracking_filter_tester.h"
#include "tracking/tracking_sample_history.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_clock.h"
#include "tracking/tracking_head.h"
#include "host/host_assembly.h"

namespace zaxtest {

inline const double kHostCam[3] = {0, 500, 650};

class TrackingTest : public ::testing::Test {
 protected:
  tracking::ManualClocks clock;
  int frame = 0;

  void SetUp() override {
    tracking::setClocks(&clock);
    clock.now = 10000;
    settings::globalBlock() = settings::defaultGlobalBlock();
    settings::liveProfile() = settings::newDefaultProfile(kHostCam, true);
    plugins::pluginRegistry().clear();
    plugins::pluginBridge() = {};
    tracking::testerSettings() = {};
    tracking::fakeCameraState() = {};
    tracking::dotQueue().clear();
    filters::filterStates() = {};
    tracking::resetTrackerManager();
    host::AssembleTrackerPlugins();
    // The filtered-sample counter lives on across history resets (and so across tests); the
    // per-frame stage starts out having seen its current value, as it would in a running module.
    filters::predictV3FrameState() = {};
    filters::predictV3FrameState().lastCounter = tracking::sampleHistory().withLock(
        [](const tracking::SampleRing&, filters::HistoryPredictorState& s) { return s.filteredCount; });
  }
  void TearDown() override {
    tracking::setClocks(nullptr);
    plugins::pluginRegistry().clear();
  }

  // Manual filtering with the given filter type.
  static void useFilter(int type) {
    settings::globalBlock().filteringManual = 1;
    settings::globalBlock().filterType = type;
  }
  static void setStaticCam(double x, double y, double z) {
    settings::liveProfile().camPos[0] = x;
    settings::liveProfile().camPos[1] = y;
    settings::liveProfile().camPos[2] = z;
  }
  // W = identity rotation with a translation.
  static void setTranslationW(double tx, double ty, double tz) {
    const double w[16] = {1, 0, 0, tx, 0, 1, 0, ty, 0, 0, 1, tz, 0, 0, 0, 1};
    tracking::setCameraToWorld(w, true);
  }
  // The head position of a new frame.
  tracking::Vec3 nextFrame() {
    tracking::setFrameNumber(frame++);
    tracking::Vec3 p;
    tracking::ComputeHeadPosition(p.x, p.y, p.z);
    return p;
  }
  static int addPlugin(uint32_t id, const char* name, plugins::EntryPoint start = nullptr,
                       plugins::EntryPoint stop = nullptr) {
    plugins::PluginRecord r;
    r.identifier = id;
    r.title = std::string("#c777#Plugin:#r160# #cfff#") + name;
    r.start = start;
    r.stop = stop;
    return plugins::pluginRegistry().add(r);
  }
};

}  // namespace zaxtest

// Plug-in threads push while the frame thread computes head positions. Built with
// ThreadSanitizer: any data race between the pushes, the history and the frame fails the run.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "plugins/plugin_registry.h"
#include "settings/settings_records.h"
#include "tracking/tracking_sample_history.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_head.h"
#include "plugins/plugin_trackers.h"

extern "C" {
int ZAX_push_raw_XYZ(int id, double x, double y, double z);
int ZAX_push_raw_XYZ_2Eyes_wts(int id, double x1, double y1, double z1, double x2, double y2, double z2, double t);
int ZAX_push_raw_cam(const double* points1, int count1, const double* points2, int count2);
int ZAX_testing_SetCamXYZ(double x, double y, double z);
int ZAX_push_setFrameRate(int ignored, double fps);
int ZAX_push_real_XYZ_wts(int id, double x, double y, double z, double sourceTime);
}

namespace {

int g_failures = 0;
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    ++g_failures;
  }
}

void irStep(const tracking::IrInput& ir, tracking::TrackingInput& in, double now) {
  // Stands in for the IR head computation: touches the input like it would.
  in.rawPoint = {ir.points1[0], 100, ir.points1[1]};
  in.lastUpdateMs = now;
}

// The camera's cabinet transform, published by the frame thread at each head computation while
// real positions are pushed from another thread; it changes now and then, as a menu edit would.
int g_publishes = 0;
void publishCabinet() {
  const double k = 1 + (g_publishes++ / 50) % 3;
  const double m[16] = {k, 0, 0, 0, 0, k, 0, 10, 0, 0, k, 500, 0, 0, 0, 1};
  tracking::setRealToWorld(m, true);
}

}  // namespace

int main() {
  const double cam[3] = {0, 500, 650};
  settings::liveProfile() = settings::newDefaultProfile(cam, true);
  settings::globalBlock() = settings::defaultGlobalBlock();
  plugins::PluginRecord tracker;
  tracker.identifier = 7;
  tracker.title = "T";
  plugins::pluginRegistry().add(tracker);
  // The manager's plug-in entries the pushes and the frame use, as the assembly fills them.
  tracking::trackerPluginEntries().indexForMode = plugins::trackerIndexForMode;
  tracking::trackerPluginEntries().idForMode = plugins::trackerIdForMode;
  settings::liveProfile().cameraMode = 5;
  const double w[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  tracking::setCameraToWorld(w, true);
  tracking::setIrHeadComputation(irStep);
  tracking::trackingSystemEntries().publishRealToWorld = publishCabinet;

  constexpr int kPushes = 3000;
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  threads.emplace_back([] {
    for (int i = 0; i < kPushes; ++i) ZAX_push_raw_XYZ(7, i, 100 + i % 7, 20);
  });
  threads.emplace_back([] {
    for (int i = 0; i < kPushes; ++i) ZAX_push_raw_XYZ_2Eyes_wts(7, -3, 100, 20, 3, 100, 20, i * 4.0);
  });
  threads.emplace_back([] {
    const double pts[8] = {10, 20, -1, -1, -1, -1, -1, -1};
    for (int i = 0; i < kPushes; ++i) {
      if (i % 2)
        ZAX_push_raw_cam(pts, 1, pts, 1);
      else
        tracking::handleIrReport(pts, 1, nullptr, 0);
    }
  });
  threads.emplace_back([] {
    for (int i = 0; i < kPushes; ++i) {
      ZAX_testing_SetCamXYZ(i, 200, 30);
      if (i % 100 == 0) ZAX_push_setFrameRate(0, (i / 100) % 3 == 0 ? 0 : 60);
    }
  });
  threads.emplace_back([] {
    for (int i = 0; i < kPushes; ++i) ZAX_push_real_XYZ_wts(7, i % 11, 30, -5, i * 2.0);
  });
  // The frame thread: every filter type in turn, with the history reset now and then.
  int frames = 0;
  bool finite = true;
  std::thread frame([&] {
    while (!stop.load()) {
      settings::globalBlock().filteringManual = (frames / 50) % 2;
      settings::globalBlock().filterType = (frames / 10) % 6;
      tracking::setFrameNumber(frames++);
      double x, y, z;
      tracking::ComputeHeadPosition(x, y, z);
      finite = finite && std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
      if (frames % 97 == 0) tracking::ResetHistory();
    }
  });
  for (std::thread& t : threads) t.join();
  stop = true;
  frame.join();

  check(frames > 0, "the frame thread ran");
  // The frame thread may have reset the history after the last push; one more push must land.
  ZAX_push_raw_XYZ(7, 1, 100, 20);
  check(finite, "every head position is finite");
  const int count = tracking::sampleHistory().withLock([](const tracking::SampleRing& r, auto&) { return r.count; });
  check(count > 0 && count <= 200, "the history holds at most 200 samples");
  std::printf("%d frames, %d samples stored, %d failures\n", frames, count, g_failures);
  return g_failures == 0 ? 0 : 1;
}

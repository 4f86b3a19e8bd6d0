// Tracking benchmarks.
//  - BM_PushFullHistory: one push into a full 200-sample history of a steady (or jittered) 50 Hz
//    source, as pushes run now: the grid estimator runs when the sample count estimate finds no
//    rate, and otherwise once a frame for the quality figure.
//  - BM_PushFullHistoryGridEachPush: the same push followed by the grid estimate under the lock, as
//    every push ran it before (the figure the first one is compared with, in the same run).
//  - BM_HeadPositionPerFrame/<filter type>: ComputeHeadPosition once per frame, a plug-in pushing
//    every third frame.
//  - BM_Quality/<filter>/<source Hz>: a known head trajectory played through the fake camera
//    (source rate, delay and jitter) and pushed by a plug-in; the display runs at 60 Hz. Counters:
//    rms = RMS distance of the displayed position from the true position at display time (table
//    units), lag_ms = the time shift that best aligns the displayed track with the true one.
//    Filter 0-5 are the module's types, 6 is a reference 1-euro filter (Casiez, Roussel, Vogel 2012)
//    on the pushed samples, 7 is filter type 5 with the automatic settings.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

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

extern "C" int ZAX_push_raw_XYZ_wts(int id, double x, double y, double z, double sourceTime);

namespace {

using tracking::Vec3;

constexpr int kTrackerId = 42;
tracking::ManualClocks g_clock;

void resetWorld(int filterType, bool autoFiltering = false) {
  tracking::setClocks(&g_clock);
  g_clock.now = 1000;
  const double hostCam[3] = {0, 500, 650};
  settings::globalBlock() = settings::defaultGlobalBlock();
  settings::liveProfile() = settings::newDefaultProfile(hostCam, true);
  plugins::pluginRegistry().clear();
  plugins::PluginRecord r;
  r.identifier = kTrackerId;
  r.title = "Bench";
  plugins::pluginRegistry().add(r);
  settings::liveProfile().cameraMode = 5;
  settings::globalBlock().filteringManual = autoFiltering ? 0 : 1;
  settings::globalBlock().filterType = filterType;
  tracking::testerSettings() = {};
  tracking::fakeCameraState() = {};
  filters::filterStates() = {};
  filters::predictV3FrameState() = {};
  tracking::resetTrackerManager();
  host::AssembleTrackerPlugins();
  const double w[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  tracking::setCameraToWorld(w, true);
}

void pushFullHistory(benchmark::State& state, bool gridEachPush) {
  resetWorld(5);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(-3, 3);
  const bool jittered = state.range(0) != 0;
  double source = 0;
  for (int i = 0; i < 200; ++i) {
    source += 20 + (jittered ? jitter(rng) : 0);
    g_clock.now = source;
    ZAX_push_raw_XYZ_wts(kTrackerId, i, 300, 0, source);
  }
  for (auto _ : state) {
    source += 20 + (jittered ? jitter(rng) : 0);
    g_clock.now = source;
    benchmark::DoNotOptimize(ZAX_push_raw_XYZ_wts(kTrackerId, std::sin(source), 300, 0, source));
    if (gridEachPush)
      tracking::sampleHistory().withLock([](const tracking::SampleRing& r, filters::HistoryPredictorState& h) {
        return filters::gridRateEstimate(r, &h.quality);
      });
  }
  tracking::setClocks(nullptr);
}
void BM_PushFullHistory(benchmark::State& state) { pushFullHistory(state, false); }
void BM_PushFullHistoryGridEachPush(benchmark::State& state) { pushFullHistory(state, true); }
BENCHMARK(BM_PushFullHistory)->Arg(0)->Arg(1)->ArgName("jittered");
BENCHMARK(BM_PushFullHistoryGridEachPush)->Arg(0)->Arg(1)->ArgName("jittered");

void BM_HeadPositionPerFrame(benchmark::State& state) {
  resetWorld(static_cast<int>(state.range(0)));
  int frame = 0;
  for (auto _ : state) {
    g_clock.now += 16.7;
    if (frame % 3 == 0) ZAX_push_raw_XYZ_wts(kTrackerId, 10 * std::sin(g_clock.now / 300), 300, 20, g_clock.now);
    tracking::setFrameNumber(frame++);
    double x, y, z;
    tracking::ComputeHeadPosition(x, y, z);
    benchmark::DoNotOptimize(x + y + z);
  }
  tracking::setClocks(nullptr);
}
BENCHMARK(BM_HeadPositionPerFrame)->DenseRange(0, 5)->ArgName("filter");

// --- Tracking quality ---

// Reference 1-euro filter, one axis.
class OneEuro {
 public:
  OneEuro(double minCutoff, double beta, double dCutoff) : minCutoff_(minCutoff), beta_(beta), dCutoff_(dCutoff) {}
  double filter(double x, double tMs) {
    if (!init_) {
      init_ = true;
      x_ = x;
      dx_ = 0;
      t_ = tMs;
      return x;
    }
    const double dt = (tMs - t_) / 1000.0;
    t_ = tMs;
    if (dt <= 0) return x_;
    const double dx = (x - x_) / dt;
    dx_ = lowpass(dx_, dx, alpha(dCutoff_, dt));
    const double cutoff = minCutoff_ + beta_ * std::abs(dx_);
    x_ = lowpass(x_, x, alpha(cutoff, dt));
    return x_;
  }

 private:
  static double alpha(double cutoff, double dt) {
    const double tau = 1.0 / (2 * M_PI * cutoff);
    return 1.0 / (1.0 + tau / dt);
  }
  static double lowpass(double prev, double x, double a) { return prev + a * (x - prev); }
  double minCutoff_, beta_, dCutoff_;
  bool init_ = false;
  double x_ = 0, dx_ = 0, t_ = 0;
};

struct Track {
  std::vector<double> t;
  std::vector<Vec3> shown;
};

// Sway used as the known trajectory (around the Static Cam position (0, 500, 650)).
void setTrajectory() {
  settings::ProfileRecord& p = settings::liveProfile();
  p.swayX[0] = 60, p.swayX[1] = 2.3, p.swayX[2] = 0;
  p.swayY[0] = 8, p.swayY[1] = 3.1, p.swayY[2] = 0.4;
  p.swayZ[0] = 25, p.swayZ[1] = 1.7, p.swayZ[2] = 0.2;
}

Vec3 truth(double tMs) {
  const settings::ProfileRecord& p = settings::liveProfile();
  return Vec3{p.camPos[0], p.camPos[1], p.camPos[2]} + tracking::SwayOffset(tMs);
}

// filter: 0-5 module types, 6 one-euro, 7 type 5 with automatic settings.
void runQuality(int filter, double sourceHz, double& rms, double& lagMs) {
  resetWorld(filter >= 5 ? 5 : filter, filter == 7);
  setTrajectory();
  tracking::TesterSettings cam;
  cam.camFps = sourceHz;
  cam.camFpsInstability = 3;  // up to 3 frames per second slower, randomly
  cam.camDelayMs = 40;        // the camera sees the head 40 ms late
  cam.rndRange = 2;           // +-1 unit of jitter on x and z
  tracking::FakeCameraState camState;
  OneEuro euro[3] = {{1.0, 0.1, 1.0}, {1.0, 0.1, 1.0}, {1.0, 0.1, 1.0}};
  Vec3 euroOut = truth(0);

  const double start = 1000, end = 21000, frameMs = 1000.0 / 60;
  Track track;
  double lastHeld = -1;
  int frame = 0;
  for (double tick = start; tick <= end; tick += 1) {
    g_clock.now = tick;
    // The imitated camera: sees the head Cam Delay late, delivers frames at its own rate.
    Vec3 p = truth(tick - cam.camDelayMs);
    double t = tick;
    tracking::FakeCamera(p, t, camState, cam);
    if (t != lastHeld) {
      lastHeld = t;
      ZAX_push_raw_XYZ_wts(kTrackerId, p.x, p.y, p.z, t);
      euroOut = {euro[0].filter(p.x, t), euro[1].filter(p.y, t), euro[2].filter(p.z, t)};
    }
    if (tick >= start + frame * frameMs) {
      tracking::setFrameNumber(frame++);
      Vec3 shown;
      tracking::ComputeHeadPosition(shown.x, shown.y, shown.z);
      if (filter == 6) shown = euroOut;
      track.t.push_back(tick);
      track.shown.push_back(shown);
    }
  }
  // Skip the first two seconds (estimators settling).
  auto error = [&](double shift) {
    double sum = 0;
    int n = 0;
    for (size_t i = 0; i < track.t.size(); ++i) {
      if (track.t[i] < start + 2000) continue;
      const Vec3 d = track.shown[i] - truth(track.t[i] - shift);
      sum += d.x * d.x + d.y * d.y + d.z * d.z;
      ++n;
    }
    return std::sqrt(sum / n);
  };
  rms = error(0);
  double best = rms;
  lagMs = 0;
  for (double shift = -150; shift <= 300; shift += 1) {
    const double e = error(shift);
    if (e < best) {
      best = e;
      lagMs = shift;
    }
  }
  tracking::setClocks(nullptr);
}

void BM_Quality(benchmark::State& state) {
  double rms = 0, lag = 0;
  for (auto _ : state) runQuality(static_cast<int>(state.range(0)), static_cast<double>(state.range(1)), rms, lag);
  state.counters["rms"] = rms;
  state.counters["lag_ms"] = lag;
}
BENCHMARK(BM_Quality)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 7, 6}, {30, 60, 120}})
    ->ArgNames({"filter", "hz"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

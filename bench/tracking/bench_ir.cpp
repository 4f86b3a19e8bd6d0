// The two-camera IR tracker: cost of a head location (two LEDs, 4 + 4 dots), of one
// triangulation and of a calibration from 20 board frames; and head accuracy against the
// simulated scene at pixel noise 0, 0.2 and 0.5 (counters, millimetres RMS).
#include <benchmark/benchmark.h>

#include <cmath>

#include "camera/camera_three_point.h"
#include "ir_ground_truth.h"
#include "tracking/tracking_ir_capture.h"
#include "tracking/tracking_ir_head.h"
#include "tracking/tracking_ir_triangulate.h"

namespace {

const irscene::Scene& scene() {
  static const irscene::Scene s = irscene::defaultScene();
  return s;
}

const tracking::StereoCalibration& calibration() {
  static const tracking::StereoCalibration c = irtruth::calibrate(scene(), 0.2, 11, true).record;
  return c;
}

// W from the three marks (exact dots), onto the scene's own millimetres: world = scene.
bool sceneW(const irscene::Scene& s, const tracking::StereoCalibration& c, tracking::CameraToWorld& w) {
  double M[3][3], T[3][3];
  for (int k = 0; k < 3; ++k) {
    double d[4];
    irscene::projectScenePoint(s.cam[0], s.marks[k], d[0], d[1]);
    irscene::projectScenePoint(s.cam[1], s.marks[k], d[2], d[3]);
    tracking::Vec3 p;
    double e;
    if (!tracking::Triangulate(c, d[0], d[1], d[2], d[3], p, e)) return false;
    M[k][0] = p.x, M[k][1] = p.y, M[k][2] = p.z;
    T[k][0] = s.marks[k].x, T[k][1] = s.marks[k].y, T[k][2] = s.marks[k].z;
  }
  w.valid = camera::solveThreePoints(M, T, 0, w.m);
  return w.valid;
}

void BM_LocateHeadTwoLeds(benchmark::State& st) {
  const irscene::Scene& s = scene();
  tracking::CameraToWorld w;
  sceneW(scene(), calibration(), w);
  // Two LEDs on the head and two reflections below them: 4 + 4 dots, 16 pairings.
  const irscene::Vec3 h = s.headCentre;
  const irscene::Vec3 pts[4] = {{h.x - 75, h.y, h.z}, {h.x + 75, h.y, h.z}, {h.x - 60, h.y - 150, h.z}, {h.x + 90, h.y - 160, h.z}};
  irscene::Observer o({});
  const tracking::IrInput ir = irtruth::observe(s, o, pts, 4);
  tracking::IrHeadParams p;
  p.numLeds = 1;
  p.inchesPerWorld = 1 / 25.4;
  tracking::IrHeadState state;
  tracking::TrackingInput in;
  double now = 100000;
  int found = 0;
  for (auto _ : st) {
    now += 10;
    found += tracking::locateHead(ir, in, now, calibration(), w, p, state);
    benchmark::DoNotOptimize(in);
  }
  st.counters["located"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LocateHeadTwoLeds);

// One report through the tracker manager's IR handler as the Wiimote pair calls it: the input
// stored under the lock, the capture step, the head location (one LED, 1 + 1 dots) and the
// world point written: the module's share of the time from a report to the head position.
void BM_HandleIrReport(benchmark::State& st) {
  const irscene::Scene& s = scene();
  tracking::publishStereoCalibration(calibration());
  tracking::CameraToWorld w;
  sceneW(scene(), calibration(), w);
  tracking::setCameraToWorld(w.m, true);
  irscene::Observer o({});
  const tracking::IrInput ir = irtruth::observe(s, o, &s.headCentre, 1);
  for (auto _ : st) tracking::handleIrReport(ir.points1, ir.count1, ir.points2, ir.count2);
}
BENCHMARK(BM_HandleIrReport);

void BM_Triangulate(benchmark::State& st) {
  const irscene::Scene& s = scene();
  irscene::Observer o({});
  const tracking::IrInput ir = irtruth::observe(s, o, &s.headCentre, 1);
  tracking::Vec3 p;
  double e;
  for (auto _ : st) {
    tracking::Triangulate(calibration(), ir.points1[0], ir.points1[1], ir.points2[0], ir.points2[1], p, e);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_Triangulate);

// Args: 0 the board alone (the guided calibration), 1 ready intrinsics; pixel noise / 10.
// Counters: the quality figure (pixels) and the baseline's error (percent).
void BM_StereoCalibrate20Frames(benchmark::State& st) {
  irtruth::Calibrated c;
  for (auto _ : st) {
    c = irtruth::calibrate(scene(), st.range(1) / 10.0, 11, st.range(0) == 1);
    benchmark::DoNotOptimize(c);
  }
  const double b = irtruth::trueBaseline(scene());
  st.counters["quality_px"] = c.record.quality;
  st.counters["baseline_err_pct"] = 100 * (1 / std::abs(c.record.Q[14]) - b) / b;
}
BENCHMARK(BM_StereoCalibrate20Frames)->ArgsProduct({{0, 1}, {0, 2, 5}})->Unit(benchmark::kMillisecond);

// Head accuracy: calibration and head dots both at the noise (pixels / 10); integer pixels always.
// camera_mm: triangulated against the true point in the calibration's camera space (ready
// intrinsics). world_mm: after the three-point transform from the marks, against the scene, for
// the ready intrinsics and for the board alone.
void BM_HeadAccuracy(benchmark::State& st) {
  const double noise = st.range(0) / 10.0;
  const irscene::Scene& s = scene();
  double cameraRms = 0, worldReady = 0, worldBoard = 0;
  for (auto _ : st) {
    for (int path = 0; path < 2; ++path) {
      const irtruth::Calibrated c = irtruth::calibrate(s, noise, 11, path == 0);
      tracking::CameraToWorld w;
      if (!c.ok || !sceneW(s, c.record, w)) continue;
      irscene::Observer o({noise, 0, 5});
      double sc = 0, sw = 0;
      const int n = 5;
      for (int i = 0; i < n * n * n; ++i) {
        const irscene::Vec3 h = irtruth::volumePoint(s, i, n);
        const tracking::IrInput ir = irtruth::observe(s, o, &h, 1);
        tracking::Vec3 p;
        double e;
        tracking::Triangulate(c.record, ir.points1[0], ir.points1[1], ir.points2[0], ir.points2[1], p, e);
        const tracking::Vec3 t = irtruth::rectifiedCameraPoint(s, c.record, h);
        sc += std::pow(p.x - t.x, 2) + std::pow(p.y - t.y, 2) + std::pow(p.z - t.z, 2);
        const tracking::Vec3 q = tracking::applyCameraToWorld(w, p);
        sw += std::pow(q.x - h.x, 2) + std::pow(q.y - h.y, 2) + std::pow(q.z - h.z, 2);
      }
      if (path == 0) {
        cameraRms = std::sqrt(sc / (n * n * n));
        worldReady = std::sqrt(sw / (n * n * n));
      } else {
        worldBoard = std::sqrt(sw / (n * n * n));
      }
    }
  }
  st.counters["camera_mm"] = cameraRms;
  st.counters["world_ready_mm"] = worldReady;
  st.counters["world_board_mm"] = worldBoard;
}
BENCHMARK(BM_HeadAccuracy)->Arg(0)->Arg(2)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);

// The lenses of the scene's two cameras: 0 as the default scene has them (principal points within
// a few pixels of the centre), 1 with both principal points 25 px off centre (camera 0 right and
// up, camera 1 left) and stronger radial distortion, 2 with radial k1 2.5 times the scene's.
// Where the player shows the board: 0 around the middle of the picture (the board's centre within
// 100 x 200 px), 1 further out, as the page's "move and tilt it" asks (300 x 300 px).
irscene::Scene lensSet(int set, int spread) {
  irscene::Scene s = irscene::defaultScene();
  if (set == 1) {
    s.cam[0].cx += 25, s.cam[0].cy -= 25, s.cam[0].k1 *= 1.6;
    s.cam[1].cx -= 25, s.cam[1].cy += 10, s.cam[1].k2 *= 1.5;
  } else if (set == 2) {
    s.cam[0].k1 *= 2.5, s.cam[1].k1 *= 2.5;
  }
  if (spread == 1) s.boardSpreadU = s.boardSpreadV = 300;
  return s;
}

// The share of the tracking volume the head location accepts (a dot pair's triangulation error up
// to 5 x the quality figure), over calibrations from eight noise draws of the board's frames;
// calibration and head dots at the noise (pixels / 10). Arg 1: 0 the board alone, 1 ready
// intrinsics. Arg 2: the lens set. Arg 3: where the board is shown. Counters: accepted share, mean
// and worst of the eight; the baseline's error in percent, mean and worst (absolute); the head's
// world error over the whole volume after the three-point transform from the marks (mm RMS, mean
// and worst of the eight); the frames' cover of the view as the page shows it.
void BM_TrackedVolume(benchmark::State& st) {
  const double noise = st.range(0) / 10.0;
  const irscene::Scene s = lensSet(static_cast<int>(st.range(2)), static_cast<int>(st.range(3)));
  const double trueBaseline = irtruth::trueBaseline(s);
  double mean = 0, worst = 1, baselineMean = 0, baselineWorst = 0, variety = 0, worldMean = 0, worldWorst = 0;
  for (auto _ : st) {
    int accepted = 0, calibrations = 0;
    worst = 1;
    baselineMean = baselineWorst = variety = worldMean = worldWorst = 0;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
      const irtruth::Calibrated c = irtruth::calibrate(s, noise, seed, st.range(1) == 1);
      if (!c.ok) continue;
      variety += c.variety / 8;
      tracking::CameraToWorld w;
      sceneW(s, c.record, w);
      irscene::Observer o({noise, 0, 5});
      int here = 0;
      double world = 0;
      const int n = 5;
      for (int i = 0; i < n * n * n; ++i) {
        const irscene::Vec3 h = irtruth::volumePoint(s, i, n);
        const tracking::IrInput ir = irtruth::observe(s, o, &h, 1);
        tracking::Vec3 p;
        double e;
        const bool ok =
            tracking::Triangulate(c.record, ir.points1[0], ir.points1[1], ir.points2[0], ir.points2[1], p, e);
        if (ok && e <= 5 * c.record.quality) ++here;
        const tracking::Vec3 q = tracking::applyCameraToWorld(w, p);
        world += std::pow(q.x - h.x, 2) + std::pow(q.y - h.y, 2) + std::pow(q.z - h.z, 2);
      }
      world = std::sqrt(world / (n * n * n));
      worldMean += world / 8;
      worldWorst = std::max(worldWorst, world);
      accepted += here;
      ++calibrations;
      worst = std::min(worst, here / double(n * n * n));
      const double b = 100 * std::abs(1 / std::abs(c.record.Q[14]) - trueBaseline) / trueBaseline;
      baselineMean += b / 8;
      baselineWorst = std::max(baselineWorst, b);
    }
    mean = calibrations ? accepted / double(calibrations * 125) : 0;
  }
  st.counters["accepted_mean_pct"] = 100 * mean;
  st.counters["accepted_worst_pct"] = 100 * worst;
  st.counters["baseline_err_mean_pct"] = baselineMean;
  st.counters["baseline_err_worst_pct"] = baselineWorst;
  st.counters["world_mm_mean"] = worldMean;
  st.counters["world_mm_worst"] = worldWorst;
  st.counters["view_covered_pct"] = 100 * variety;
}
BENCHMARK(BM_TrackedVolume)
    ->ArgsProduct({{0, 2, 5}, {0, 1}, {0, 1, 2}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

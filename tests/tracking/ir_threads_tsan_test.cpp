// Both Wiimote read threads hand IR reports to the tracker (capture step and head location) while
// the rendering thread runs the calibration page's reads, publishes a new calibration, loads the
// stereo file and solves W. Built with ThreadSanitizer: any data race fails the run.
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "tracking/tracking_calibration_files.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_head.h"
#include "tracking/tracking_ir_calibrate.h"
#include "tracking/tracking_ir_capture.h"
#include "tracking/tracking_ir_head.h"
#include "tracking/tracking_manager.h"

#include "ir_rectified_pair.h"

int main() {
  settings::globalBlock() = settings::defaultGlobalBlock();
  settings::setModuleFolder("/nonexistent-zax-folder");
  tracking::publishStereoCalibration(irtest::rectifiedPair(0.5));
  const double w[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  tracking::setCameraToWorld(w, true);  // the module's own IR steps run on every report

  constexpr int kReports = 2000;
  std::vector<std::thread> readers;
  for (int t = 0; t < 2; ++t) {
    readers.emplace_back([t] {
      for (int i = 0; i < kReports; ++i) {
        const double x = 300 + (i % 50) + t;
        // Four dots (a board for the capture step), one LED's worth of pairings among them.
        const double p1[8] = {x, 300, x + 80, 300, x, 420, x + 80, 420};
        const double p2[8] = {x - 300, 300, x - 220, 300, x - 300, 420, x - 220, 420};
        tracking::handleIrReport(p1, 4, p2, 4);
      }
    });
  }
  // The rendering thread.
  int frames = 0;
  for (int i = 0; i < 400; ++i) {
    frames += tracking::calibrationCapture().count.load();
    tracking::publishStereoCalibration(irtest::rectifiedPair(0.5, i % 2 ? 1000 : 1010));
    if (i % 50 == 0) tracking::loadStereoCalibrationFile();  // no file: the zero record
    if (i % 50 == 1) tracking::publishStereoCalibration(irtest::rectifiedPair(0.5));
    tracking::setScreenGeometry(1000, 20 + i % 3);
    const tracking::TrackingInput in = tracking::trackingInputSnapshot();
    double dots[4] = {400, 300, 100, 300}, out[3];
    tracking::triangulateDots(dots, out);
    frames += in.lastUpdateMs > 0;
  }
  for (std::thread& r : readers) r.join();
  std::printf("frames %d, head %s\n", frames, tracking::trackingInputSnapshot().lastUpdateMs > 0 ? "found" : "none");
  return tracking::trackingInputSnapshot().lastUpdateMs > 0 ? 0 : 1;
}

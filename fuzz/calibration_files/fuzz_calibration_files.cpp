// Calibration files of any content: the input is both the board file and the stereo file. Whatever
// the bytes, the loaded records hold finite numbers, W is not valid after the load, the three-point
// solve of the loaded captures yields a finite W or none, and what is saved loads back the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "camera/camera_three_point.h"
#include "fuzz_scratch.h"
#include "platform/platform_data_files.h"
#include "settings/settings_store.h"
#include "settings/settings_writer.h"
#include "tracking/tracking_calibration_files.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_manager.h"

using namespace tracking;

namespace {

std::string folder() { return fuzz::scratchFolder("calibration"); }

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void checkFinite(const void* record, size_t end) {
  const auto* b = static_cast<const uint8_t*>(record);
  for (size_t off = 0; off + 8 <= end; off += 8) {
    double v;
    std::memcpy(&v, b + off, 8);
    check(std::isfinite(v));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = folder();
  settings::setModuleFolder(dir.c_str());
  resetTrackerManager();
  resetCalibrationFiles();
  calibrationFileEntries() = {};
  stereoCalibration() = StereoCalibration{};
  const std::string boardPath = dir + "/CalibrationBoardData.cfg";
  const std::string stereoPath = dir + "/stereoCalibrationData.cfg";
  platform::writeFileReplacing(boardPath.c_str(), data, size);
  platform::writeFileReplacing(stereoPath.c_str(), data, size);

  check(loadCalibrationBoardFile());
  check(loadStereoCalibrationFile());
  const CalibrationBoard& b = calibrationBoard();
  checkFinite(&b, offsetof(CalibrationBoard, threePointKind));
  check(b.threePointKind >= 0 && b.threePointKind <= 2);
  const StereoCalibration& s = stereoCalibration();
  checkFinite(&s, offsetof(StereoCalibration, stackedVertically));
  check(s.quality >= 0);
  check(!cameraToWorld().valid);

  // The captures as a start-up would solve them.
  camera::SolveFromCameraDots(false);
  camera::SolveFromRawPoints(true);
  const CameraToWorld w = cameraToWorld();
  if (w.valid)
    for (double x : w.m) check(std::isfinite(x));

  // Saved and loaded again: the same records (W is marked not valid by the load).
  check(saveCalibrationBoardIfChanged());
  check(saveStereoCalibrationIfChanged());
  settings::flushPendingSaves();  // the files go through the settings writer
  const CalibrationBoard savedBoard = b;
  StereoCalibration savedStereo = s;
  savedStereo.wValid = 0;
  check(loadCalibrationBoardFile());
  check(loadStereoCalibrationFile());
  check(std::memcmp(&savedBoard, &calibrationBoard(), sizeof savedBoard) == 0);
  check(std::memcmp(&savedStereo, &stereoCalibration(), sizeof savedStereo) == 0);
  return 0;
}

#include "tracking/tracking_calibration_files.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/platform_data_files.h"
#include "settings/settings_store.h"
#include "settings/settings_writer.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_ir_calibrate.h"
#include "tracking/tracking_manager.h"

namespace tracking {

namespace {

CalibrationFileEntries g_hooks;
CalibrationBoard g_boardWritten{};  // zero bytes until the first write
StereoCalibration g_stereoWritten{};
bool g_stereoWrittenSinceLoad = false;

// folder\name.ext in 260 bytes; a path that does not fit is refused, never cut.
bool dataPath(char out[settings::kPathBytes], const char* name, const char* ext) {
  const char* folder = settings::moduleFolder();
  if (!folder || !*folder) return false;
  const int n = std::snprintf(out, settings::kPathBytes, "%s%c%s.%s", folder,
                              platform::kPathSeparator, name, ext);
  return n > 0 && static_cast<size_t>(n) < settings::kPathBytes;
}

// The live stereo record with W and its flag as the tracker manager holds them.
StereoCalibration stereoSnapshot() {
  StereoCalibration r = stereoCalibrationSnapshot();
  const CameraToWorld w = cameraToWorld();
  std::memcpy(r.W, w.m, sizeof r.W);
  r.wValid = w.valid ? 1 : 0;
  return r;
}

}  // namespace

CalibrationFileEntries& calibrationFileEntries() { return g_hooks; }

bool loadCalibrationBoardFile() {
  char path[settings::kPathBytes];
  uint8_t bytes[sizeof(CalibrationBoard)];
  const long n = dataPath(path, "CalibrationBoardData", "cfg")
                     ? platform::readFileStart(path, bytes, sizeof bytes)
                     : -1;
  calibrationBoard() = boardFromFile(bytes, n);
  if (g_hooks.boardLoaded) g_hooks.boardLoaded();
  return n >= 0;
}

bool loadStereoCalibrationFile() {
  char path[settings::kPathBytes];
  static uint8_t bytes[kStereoReadLimit];
  const long n = dataPath(path, "stereoCalibrationData", "cfg")
                     ? platform::readFileStart(path, bytes, sizeof bytes)
                     : -1;
  StereoCalibration r = stereoSnapshot();
  stereoFromFile(bytes, n, r);
  // Everything but W here; W and its flag through the tracker manager's lock, since the
  // tracking threads read them.
  publishStereoCalibration(r);
  setCameraToWorld(r.W, false);
  g_stereoWrittenSinceLoad = false;
  return n >= 0;
}

bool saveCalibrationBoardIfChanged() {
  if (g_hooks.syncBoard) g_hooks.syncBoard();
  const CalibrationBoard& b = calibrationBoard();
  if (std::memcmp(&b, &g_boardWritten, sizeof b) == 0) return true;
  char path[settings::kPathBytes];
  if (!dataPath(path, "CalibrationBoardData", "cfg") || !settings::queueFileSave(path, nullptr, &b, sizeof b))
    return false;
  g_boardWritten = b;
  return true;
}

bool saveStereoCalibrationIfChanged() {
  const StereoCalibration r = stereoSnapshot();
  if (g_stereoWrittenSinceLoad && std::memcmp(&r, &g_stereoWritten, sizeof r) == 0) return true;
  char path[settings::kPathBytes];
  if (!dataPath(path, "stereoCalibrationData", "cfg") || !settings::queueFileSave(path, nullptr, &r, sizeof r))
    return false;
  g_stereoWritten = r;
  g_stereoWrittenSinceLoad = true;
  return true;
}

void syncBoardLeds(double menuLeds[6], bool fromBoard) {
  static double lastSynced[6] = {};
  for (int i = 0; i < 6; ++i) {
    double& board = calibrationBoard().led[1 + i / 2][i % 2];
    if (fromBoard || menuLeds[i] == lastSynced[i])
      menuLeds[i] = board;
    else
      board = menuLeds[i];
    lastSynced[i] = menuLeds[i];
  }
}

void resetCalibrationFiles() {
  g_boardWritten = CalibrationBoard{};
  g_stereoWritten = StereoCalibration{};
  g_stereoWrittenSinceLoad = false;
}

}  // namespace tracking

// The guided calibration of the Wiimote pair: show the board, count down, capture twenty frames,
// count down, calibrate, save, then go on to the three-point page. Its state is the three-point
// page's counter, so leaving either page starts it again.
#include "hud/hud_overlay_calibration.h"

#include <cstdio>

#include "camera/camera_three_point.h"
#include "hud/hud_markup.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_overlay.h"
#include "hud/hud_overlay_clock.h"
#include "platform/platform_gl.h"
#include "platform/platform_screen_messages.h"
#include "settings/settings_store.h"
#include "tracking/tracking_calibration_files.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_ir_calibrate.h"
#include "tracking/tracking_ir_capture.h"

namespace hud {
namespace {

uint32_t g_since = 0;  // multimedia time the current countdown started

// The board's LED positions as the menu has them (it keeps its own copy).
const double (*boardLeds())[3] {
  if (tracking::calibrationFileEntries().syncBoard) tracking::calibrationFileEntries().syncBoard();
  return tracking::calibrationBoard().led;
}

enum class Outcome { kDone, kFailed, kRefused };

// The calibration of the captured frames. A result whose dots fit the board worse than a few
// pixels (a stray IR light or a hidden LED taken for one of the board's) is refused and the
// previous calibration stays. A new one solves the display transform again from the stored
// camera-dot captures, as the start does: W belongs to the cameras' new space.
Outcome runCalibration(double* quality) {
  tracking::CalibrationCapture& cap = tracking::calibrationCapture();
  const int frames = cap.count.load();
  if (frames < tracking::kCaptureFrames) return Outcome::kFailed;
  boardLeds();
  double board[12];
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 3; ++j) board[k * 3 + j] = tracking::calibrationBoard().led[k][j];
  double p0[tracking::kCaptureFrames * 8], p1[tracking::kCaptureFrames * 8];
  tracking::capturedImagePoints(cap, 0, frames, p0);
  tracking::capturedImagePoints(cap, 1, frames, p1);
  tracking::StereoCalibration work = tracking::stereoCalibrationSnapshot();
  if (!tracking::calibrateBoardFrames(p0, p1, frames, board, work)) return Outcome::kFailed;
  *quality = work.quality;
  if (work.quality > tracking::kMaxAcceptedQuality) return Outcome::kRefused;
  tracking::publishStereoCalibration(work);
  camera::SolveFromCameraDots(false);
  return Outcome::kDone;
}

// The three-point page in place of the calibration page (Back returns where calibration was
// entered from), its first selectable row chosen.
void switchToThreePoints() {
  MenuList list = menuHomeLists().threePoints;
  if (!list) return;
  currentList = list;
  selectedIndex = 0;
  for (int i = 1; i < kMaxFlatRows && list[i] && list[i]->getText(); ++i) {
    if (list[i]->isSelectable()) {
      selectedIndex = i;
      break;
    }
  }
}

}  // namespace

CalibrationFrame calibrationSequenceStep(uint32_t now) {
  CalibrationFrame f;
  int& state = camera::threePointPage().pointsTaken;
  tracking::CalibrationCapture& cap = tracking::calibrationCapture();
  const double elapsed = static_cast<double>(now - g_since);
  switch (state) {
    case 0:
      std::snprintf(f.first, sizeof f.first, "Show me Calibration Board#m0#");
      if (cap.boardVisible.load()) {
        g_since = now;
        tracking::restartCapture(cap, boardLeds());
        state = 1;
      }
      break;
    case 1:
      std::snprintf(f.first, sizeof f.first, "Frames capture start in %.1f#m0#", 3 - elapsed / 1000);
      if (elapsed >= 3000) {
        tracking::restartCapture(cap, boardLeds());
        state = 2;
      }
      break;
    case 2:
      std::snprintf(f.first, sizeof f.first, "Frames captured: %d / %d#m0#", cap.count.load(), tracking::kCaptureFrames);
      // How much of the picture the board has reached: the lenses are fitted from there.
      std::snprintf(f.variety, sizeof f.variety, "Board poses cover %d%% of the view: move and tilt it#m0#",
                    static_cast<int>(100 * tracking::poseVariety(cap) + 0.5));
      f.second = f.variety;
      f.secondSize = 2.5f;
      if (cap.count.load() >= tracking::kCaptureFrames) {
        g_since = now;
        state = 3;
      }
      break;
    case 3:
      std::snprintf(f.first, sizeof f.first, "Calculations start in %.1f#m0#", 3 - elapsed / 1000);
      if (elapsed >= 3000) {
        std::snprintf(f.first, sizeof f.first, "Calculations in progress#m0#");
        f.second = "Please wait#m0#";
        state = 4;
      }
      break;
    case 4: {
      double quality = 0;
      const Outcome o = runCalibration(&quality);
      if (o == Outcome::kRefused) {
        // The previous calibration stays; the player starts again from the board.
        platform::hudMessage(540, 300, 3.0f, true, 6000, "#cf00#Calibration refused: quality %.1f px, over %.0f#m0#", quality,
                   tracking::kMaxAcceptedQuality);
        platform::hudMessage(540, 260, 2.5f, true, 6000,
                   "#cf00#The dots do not fit the board: a stray IR light or a hidden LED?#m0#");
        state = 0;
        break;
      }
      if (o == Outcome::kFailed) {
        platform::hudMessage(540, 300, 3.0f, true, 3000, "#cf00#Calibration failed#m0#");
        state = 0;
        break;
      }
      std::snprintf(f.first, sizeof f.first, "Saving results#m0#");
      state = 5;
      break;
    }
    case 5:
      settings::settingsSaved = false;
      settings::saveChangedFiles();
      state = 6;
      break;
    case 6:
      std::snprintf(f.first, sizeof f.first, "Calibration completed#m0#");
      f.second = "Now switching to \"3 Points setup\"#m0#";
      f.secondSize = 3;
      if (elapsed > 1000) {
        state = 0;
        f.toThreePoints = true;
      }
      break;
    default:
      state = 0;
      break;
  }
  return f;
}

void CalibrationSequence() {
  const CalibrationFrame f = calibrationSequenceStep(overlayTimerMs());
  platform::real().glColor4ub(255, 255, 60, 255);
  if (f.first[0]) hudPrint(740, 250, 4.0f, true, "%s", f.first);
  if (f.second) hudPrint(740, 200, f.secondSize, true, "%s", f.second);
  if (f.toThreePoints) switchToThreePoints();
}

}  // namespace hud

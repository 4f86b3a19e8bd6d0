// Connects the three-point setup and the calibration files to the module: the settings store
// reads and writes the two calibration files with its global block, the first swap solves W, the
// menu's "Set Point" button and page change, the overlay's three-point page, and the menu's copy
// of the calibration board's LED positions. Runs at static initialisation of the module.
#include "camera/three_point.h"
#include "host/host_subsystems.h"
#include "hud/menu_nav.h"
#include "hud/menu_tree.h"
#include "hud/overlay.h"
#include "tracking/calibration_files.h"

namespace camera {
namespace {

void solveDisplayTransform() {
  SolveFromCameraDots(false);
  SolveFromRawPoints(false);
}

// The menu's copy of the board's LED positions.
void boardToMenu() { tracking::syncBoardLeds(hud::menuTreeState().boardLeds, true); }
void syncBoardWithMenu() { tracking::syncBoardLeds(hud::menuTreeState().boardLeds, false); }

bool targets(double out[3][3]) {
  threePointTargets(currentThreePointGeometry(), out);
  return true;
}

template <typename F>
void fill(F*& entry, F* fn) {
  if (!entry) entry = fn;
}

struct Wiring {
  Wiring() { wireThreePointSetup(); }
};
const Wiring g_wiring;

}  // namespace

void wireThreePointSetup() {
  tracking::registerCalibrationFiles();
  tracking::CalibrationFileHooks& f = tracking::calibrationFileHooks();
  fill(f.boardLoaded, &boardToMenu);
  fill(f.syncBoard, &syncBoardWithMenu);

  fill(host::subsystems().solveDisplayTransform, &solveDisplayTransform);

  hud::MenuTreeHooks& m = hud::menuTreeHooks();
  fill(m.setPoint, &SetPoint);
  fill(m.resolveThreePoints, &solveDisplayTransform);

  hud::OverlayHooks& o = hud::overlayHooks();
  fill(o.threePointSequence, &ThreePointSequence);
  fill(o.resetPointCounter, &resetPointCounter);
  fill(o.threePoints, &targets);

  ThreePointHooks& t = threePointHooks();
  fill(t.leavePage, &hud::menuBack);
  fill(t.pageKind, &hud::menuOverlayKind);
}

}  // namespace camera

#pragma once
// The three-point display setup: the player holds an IR LED at three marks on the screen (bottom
// left, bottom right, centre), and the camera-to-world transform W is solved so that the three
// measurements land on the marks' world positions. The measurements are kept in the calibration
// board record, so W is solved again at every start; W itself lives in the stereo record.
#include <cstdint>

#include "tracking/tracking_manager.h"

namespace camera {

// What the marks' world positions depend on.
struct ThreePointGeometry {
  double effW = 1024, effH = 768;         // effective screen (after the rotation), pixels
  double L = 1000, W0 = 1;                // slanted table length and table width, table units
  double tvSize = 42;                     // inches
  double shiftY = 0, frontGlass = 0, rearGlass = 0;  // inches
  double width = 1024, height = 768;      // the host's registry Width and Height, unrotated
};
// From the settings, the host's screen and the table.
ThreePointGeometry currentThreePointGeometry();

// T1 (bottom left) = (-X, D, Y), T2 (bottom right) = (X, D, Y), T3 (centre) = (0, D, 0), in table
// units: x across the screen, y the LED's height above the screen surface, z down the screen.
void threePointTargets(const ThreePointGeometry& g, double T[3][3]);
// The glass's tilt against the screen, radians: atan2(rear - front glass distance, long side).
double threePointGlassAngle(const ThreePointGeometry& g);

// W (row-major 4 x 4) from the measured M1..M3 and the targets: M1 maps to T1, M2 onto the
// bottom edge, at the scale of the bottom edge. False, and W untouched, when the measurements are
// coincident or collinear or anything is not finite.
bool solveThreePoints(const double M[3][3], const double T[3][3], double angle, double W[16]);

// Solve W from the stored captures (see the record's three-point kind). Each sets W and marks it
// valid when it solved; false when it did not run or the captures were degenerate (W is then
// left as it was). The camera dots are triangulated with the stereo calibration
// (tracking::triangulateDots); without a calibration (quality 0) that solver does not run.
bool SolveFromRawPoints(bool force);
bool SolveFromCameraDots(bool force);

// Page state, shared with the stereo calibration sequence: points taken (0 to 3) and the
// multimedia time of the last one.
struct ThreePointPage {
  int pointsTaken = 0;
  uint32_t lastPointMs = 0;
};
ThreePointPage& threePointPage();
void resetPointCounter();

// "Set Point": the next capture. pageKind is the current menu page's picture kind (2: the Wiimote
// camera pages, which capture one dot per camera; others capture the tracker's raw point).
void takeThreePoint(int pageKind, const tracking::IrInput& ir, tracking::Vec3 rawPoint, uint32_t nowMs);
// The same with the live IR input, raw point and clock.
void SetPoint(int pageKind);
// "Setup complete." has been shown for more than 1000 ms: the page is left.
bool threePointSetupComplete(uint32_t nowMs);
// Where the three marks are drawn, in HUD units: bottom left, bottom right, centre.
const double (*threePointMarks())[2];

// The checkerboard measurement of a plug-in: A, B, C (x, y, z each) at the board's reference
// corners a, b, c (reference: a, b, c, d in HUD units, as the board was drawn). Writes
// "set3points.dat", extrapolates the three captures, solves W.
void setCheckerboardThreePoints(const double points[9], const double reference[4][2]);

}  // namespace camera

#pragma once
// The head position from the two cameras' IR dots: every pairing of a dot of camera 0 with a dot
// of camera 1 is triangulated, implausible ones are dropped, and the LED (or the pair of LEDs)
// that belongs to the head is picked by nearness, speed, separation and a pair cost.
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_manager.h"

namespace tracking {

struct IrCandidate {
  Vec3 camera;  // camera space
  double error;
  Vec3 world;
  int dot0, dot1;
};

// What the location reads besides the dots.
struct IrHeadParams {
  int numLeds = 0;              // 0 one LED, 1 two LEDs
  int eye = 0;                  // 0 left, 1 centre, 2 right
  double maxHeadSpeed = 100;    // inches per second
  double maxLedSeparationCm = 35;
  double eyeSeparationCm = 6.5;
  double inchesPerWorld = 0;    // Hs / L; 0 while the screen geometry is unknown
};

// Kept between reports for the whole module lifetime.
struct IrHeadState {
  Vec3 previousHead;
  double lastMeasurementMs = 0;
  bool firstLock = true;
  Vec3 previousLed[2];
  double previousPairSum = 0;
  bool triangulated = false;  // some report gave a candidate
};

// Up to 16 candidates of one report; returns their number.
int irCandidates(const IrInput& ir, const StereoCalibration& cal, const CameraToWorld& w, IrCandidate out[16]);

// One report: true when it gave a head position (written into the input), false when it stopped
// or was rejected (nothing changed).
bool locateHead(const IrInput& ir, TrackingInput& input, double now, const StereoCalibration& cal,
                const CameraToWorld& w, const IrHeadParams& p, IrHeadState& state);

// The step the tracker manager runs with every IR input, under its input lock: the process-wide
// calibration, W, settings and state.
void LocateHead(const IrInput& ir, TrackingInput& input, double trackingNow);
IrHeadState& irHeadState();

// The three-point setup's triangulation of one dot pair with the process-wide calibration.
bool triangulateDots(const double dots[4], double out[3]);

}  // namespace tracking

#pragma once
// The building blocks of the tracking filters. Each stage keeps its own fixed-size state and works
// on one position per frame; now is the tracking-clock reading of the frame, the sample time the
// time the position was measured.
#include "tracking/tracking_types.h"

namespace filters {

using tracking::Vec3;

// A position that has not changed keeps the time at which it was first seen (refreshed at most
// every 100 ms). Returns the sample time.
struct InputTimeHold {
  Vec3 previous;
  double previousTime = 0;
  double run(const Vec3& position, double inputTime);
};

// Accelerating smoother over three filtered positions.
struct SmoothingStep {
  Vec3 P0, P1, P2;   // P0 newest
  Vec3 R;            // last raw input
  double tU = 0;     // time of the last update
  double dt = 1000;  // update interval
  bool restart = true;
  Vec3 lastOutput;

  struct Params {
    double m1, m2, m3;  // speed modifiers per depth
    double exponent;
    double minDist;
    bool interpolating;  // interpolating output, else the newest filtered position
  };
  void run(Vec3& position, double sampleTime, double now, const Params& p);
};

// Weighted linear prediction over the last N positions.
struct LinearPredictor {
  Vec3 H[10];
  int count = 0;
  Vec3 previousPrediction, currentPrediction;
  double lastStep = -1;   // -1 = never
  double interval = 1000;
  void run(Vec3& position, double sampleTime, double now, int steps, double acceleration, double predict);
};

// Quadratic prediction over up to 8 timed samples, followed by a curved transition.
struct QuadraticPredictor {
  struct Timed {
    double x, y, z, t;
  };
  Timed samples[8];
  int count = 0;
  Vec3 previousVelocity;
  double previousMeanTime = 0;
  Timed target{0, 0, 0, 0};
  Timed segmentStart{0, 0, 0, 0};
  double meanInterval = 0;
  void run(Vec3& position, double sampleTime, double now, double inFuture);
};

// A straight move of L ms from wherever the output is to each new target; moves of at most
// minDist are ignored.
struct LatencyStage {
  Vec3 S, E, O;
  double t0 = -1;  // -1 = empty
  double tO = 0;
  void run(Vec3& position, double now, double latency, double minDist);
};

}  // namespace filters

#pragma once
// The filter stage run once per frame on the head position: filter types 0-5, their automatic
// settings and the status text appended to the host's frame-rate line.
#include <cstdint>

#include "filters/filter_blocks.h"
#include "tracking/tracking_types.h"

namespace filters {

enum FilterType : int32_t {
  kFilterNone = 0,
  kFilterLatency = 1,
  kFilterAccelMk3 = 2,
  kFilterPredict = 3,
  kFilterPredictV2 = 4,
  kFilterPredictV3 = 5,
};

// Filters the position (in/out) with the selected filter type; inputTime is the time the position
// was measured (tracking clock). fromSource is false while the position is a fallback (no source,
// or a stale one): the frame-rate aware predictor, which works on the source's samples, then hands
// the position through and drops its move.
void ApplyFilter(tracking::Vec3& position, double inputTime, bool fromSource);

// Automatic filter settings for the active tracker and the status text. cameraMode is the live
// camera mode, trackerId the identifier of its tracker plug-in (-1 when it has none).
void UpdateFilterStatus(int cameraMode, int32_t trackerId);

// Text appended to the host's frame-rate line (rendering thread; written every frame).
constexpr int kStatusSuffixSize = 1024;
extern char statusSuffix[kStatusSuffixSize];

// The filter states, one instance each (rendering thread).
struct FilterStates {
  InputTimeHold hold;
  SmoothingStep smoothing;    // Accel mk3 and Predict
  SmoothingStep smoothingV2;  // Predict v2
  LinearPredictor linear;
  QuadraticPredictor quadratic;
  LatencyStage latency;
};
FilterStates& filterStates();

}  // namespace filters

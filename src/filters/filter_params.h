#pragma once
// Range clamps of the filter parameters. A value below the lower bound becomes the lower bound,
// else a value above the upper bound becomes the upper bound; a value that is not a number passes.
#include "settings/settings_records.h"

namespace filters {

template <class T>
inline void clampTo(T& v, T lo, T hi) {
  if (v < lo)
    v = lo;
  else if (v > hi)
    v = hi;
}

// Latency filter: "Min dist" 0..100, "Latency" 1..1000.
void clampLatencyParameters(settings::GlobalBlock& g);
// Accel mk3, Predict and Predict v2 (the smoothing-step users).
void clampSmoothingParameters(settings::GlobalBlock& g);
// Predict v3.
void clampPredictV3Parameters(settings::GlobalBlock& g);

}  // namespace filters

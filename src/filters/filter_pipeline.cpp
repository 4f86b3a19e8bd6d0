/*
 * Runs the selected head-position filter on each call, keeps the filter parameters inside their
 * ranges, picks the automatic Predict v3 settings and writes the status text. ApplyFilter reads
 * the shared settings block, clamps the filter type and the parameters that type uses, then passes
 * the position, in place, through that type's stages. Their states live in the single FilterStates
 * instance, so history carries over from call to call. UpdateFilterStatus writes the same settings
 * block when filtering is automatic, then fills statusSuffix from the current filter type. A NaN
 * parameter passes every clamp unchanged.
 */
#include "filters/filter_pipeline.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "filters/filter_params.h"
#include "filters/filter_history_predictor.h"
#include "settings/settings_records.h"
#include "tracking/tracking_sample_history.h"
#include "tracking/tracking_clock.h"

namespace filters {

// Overwritten by UpdateFilterStatus on every call; each branch there writes it or empties it.
char statusSuffix[kStatusSuffixSize] = " [hello]";

// Function-local static, built on first use. Stages of filter types that are not selected keep
// their last state untouched.
FilterStates& filterStates() {
  static FilterStates s;
  return s;
}

void clampLatencyParameters(settings::GlobalBlock& g) {
  clampTo(g.latencyMinDist, 0.0, 100.0);
  clampTo(g.latencyMs, 1.0, 1000.0);
}

void clampSmoothingParameters(settings::GlobalBlock& g) {
  clampTo(g.accelSpeedModifier, 0.1, 50.0);
  clampTo(g.accelSpeedModifier2, 0.1, 999.0);
  clampTo(g.accelSpeedModifier3, 0.1, 999.0);
  clampTo(g.accelExponent, 0.025, 5.0);
  clampTo(g.accelLatency, 0.0, 500.0);
  clampTo(g.predictSpeedModifier, 0.001, 500.0);
  clampTo(g.predictExponent, 0.025, 5.0);
  clampTo(g.predictLatency, 0.0, 500.0);
  clampTo(g.predictAcceleration, 0.001, 0.999);
  clampTo(g.predictSteps, 2.0, 10.0);
  // Rounds to the nearest step count after the clamp, e.g. 3.6 becomes trunc(4.1) = 4 and 2.4
  // becomes trunc(2.9) = 2. NaN is skipped here and handled by ApplyFilter.
  if (!std::isnan(g.predictSteps)) g.predictSteps = std::trunc(g.predictSteps + 0.5);
  clampTo(g.predictPredict, 0.0, 30.0);
  clampTo(g.predictMinDist, 0.0, 50.0);
  clampTo(g.predict2InFuture, 0.0, 500.0);
  clampTo(g.predict2Exponent, 1.0, 10.0);
  clampTo(g.predict2SpeedModifier, 0.1, 500.0);
  clampTo(g.predict2Latency, 0.0, 1000.0);
}

void clampPredictV3Parameters(settings::GlobalBlock& g) {
  clampTo(g.predict3Exponent, 1.0, 10.0);
  clampTo(g.predict3Range, 0.1, 1000.0);
  clampTo(g.predict3JitterDeadZone, 0.0, 10.0);
  // Integer bounds: clampTo deduces one T from the field and both bounds, so this compiles only
  // while the field is an int.
  clampTo(g.predict3JitterDepth, 0, 2);
  clampTo(g.predict3InFuture, -50.0, 300.0);
  clampTo(g.unused672, 0.0, 500.0);
  clampTo(g.avgSpeedSteps, 0, 2);
  clampTo(g.framerate, 10.0, 150.0);
  clampTo(g.framesInAdvance, 0.5, 3.0);
}

void ApplyFilter(tracking::Vec3& position, double inputTime, bool fromSource) {
  settings::GlobalBlock& g = settings::globalBlock();
  // Out-of-range types are pulled to the nearest one, e.g. 9 runs Predict v3 and -2 runs no
  // filter.
  clampTo(g.filterType, 0, 5);
  FilterStates& st = filterStates();
  const double now = tracking::trackingNowMs();
  // Clamps again right before the latency stage runs, so that stage always sees the ranged values.
  auto latency = [&](double L, double d) {
    clampLatencyParameters(g);
    st.latency.run(position, now, L, d);
  };
  switch (g.filterType) {
    case kFilterNone:
      break;
    case kFilterLatency:
      clampLatencyParameters(g);
      latency(g.latencyMs, g.latencyMinDist);
      break;
    case kFilterAccelMk3: {
      // The time from the input hold is the time every later stage of this type works with.
      const double t = st.hold.run(position, inputTime);
      clampSmoothingParameters(g);
      st.smoothing.run(position, t, now,
                       {g.accelSpeedModifier, g.accelSpeedModifier2, g.accelSpeedModifier3, g.accelExponent, g.accelMinDist, true});
      latency(g.accelLatency, g.accelMinDist);
      break;
    }
    case kFilterPredict: {
      const double t = st.hold.run(position, inputTime);
      clampSmoothingParameters(g);
      // Predict passes 9999 for the second and third speed modifiers and false for the flag, where
      // Accel mk3 passes its own modifiers and true.
      st.smoothing.run(position, t, now,
                       {g.predictSpeedModifier, 9999, 9999, g.predictExponent, g.predictMinDist, false});
      // A NaN step count, which the clamp let through, falls back to 4; otherwise the value is an
      // integer in 2..10.
      const int steps = std::isnan(g.predictSteps) ? 4 : static_cast<int>(g.predictSteps);
      st.linear.run(position, t, now, steps, g.predictAcceleration, g.predictPredict);
      latency(g.predictLatency, g.predictMinDist);
      break;
    }
    case kFilterPredictV2: {
      const double t = st.hold.run(position, inputTime);
      clampSmoothingParameters(g);
      // Predict v2 runs the quadratic predictor before its own smoothing state, the reverse of
      // Predict's order.
      st.quadratic.run(position, t, now, g.predict2InFuture);
      st.smoothingV2.run(position, t, now, {g.predict2SpeedModifier, 9999, 9999, g.predict2Exponent, 0, true});
      latency(g.predict2Latency, 0);
      break;
    }
    // The move is built only from source positions; for a fallback position the pending move is
    // dropped instead.
    case kFilterPredictV3:
      if (fromSource)
        PredictV3Stage(position);
      else
        dropPredictV3Move();
      break;
    default:
      break;
  }
}

namespace {

struct AutoRow {
  double exponent, range;
  int avgIndex;
  double inFuture;
  bool manualRate;
  double framesInAdvance;
};

// Listed identifiers get fixed rows. A negative identifier in camera mode 3 gets average index 2.
// Every other case gets index 3 and 0 frames in advance, which clampPredictV3Parameters turns into
// 2 and 0.5.
AutoRow autoRowFor(int cameraMode, int32_t trackerId) {
  switch (trackerId) {
    case 129: case 130: case 145: case 146:
      return {2.5, 500, 1, 0, false, 1.5};
    case 131:
      return {1, 100, 1, 30, false, 1.5};
    case 257:
      return {1, 100, 1, 20, true, 1};
    case 258:
      return {1, 100, 1, 30, true, 1};
    default:
      break;
  }
  if (trackerId < 0 && cameraMode == 3) return {1, 100, 2, 30, false, 1.5};
  return {1, 100, 3, 0, false, 0};
}

}  // namespace

void UpdateFilterStatus(int cameraMode, int32_t trackerId) {
  settings::GlobalBlock& g = settings::globalBlock();
  // In automatic mode the type and these fields are rewritten on every call, so edits to them do
  // not last.
  if (g.filteringManual == 0) {
    g.filterType = kFilterPredictV3;
    const AutoRow row = autoRowFor(cameraMode, trackerId);
    g.predict3Exponent = row.exponent;
    g.predict3Range = row.range;
    g.avgSpeedSteps = row.avgIndex;  // index 3 is brought back to 2 by the per-frame clamp
    g.predict3InFuture = row.inFuture;
    g.framesInAdvance = row.framesInAdvance;
    g.predict3JitterDeadZone = 0;
    g.predict3JitterDepth = 1;
    g.predict3JitterGain = 1;
    g.unused672 = 0;
    // The rate of 30 is also written into the history predictor's state under the sample history's
    // lock, with its automatic rate turned off.
    if (row.manualRate) {
      g.setFramerateManual = 1;
      g.framerate = 30;
      tracking::sampleHistory().withLock([](const tracking::SampleRing&, HistoryPredictorState& s) {
        s.autoRate = false;
        s.rate = 30;
      });
    } else {
      g.setFramerateManual = 0;
    }
  }
  // The automatic settings above are still written before this early return.
  if (trackerId < 0 && cameraMode != 3) {
    std::snprintf(statusSuffix, sizeof statusSuffix, "%s", ", Head Tracking disabled");
    return;
  }
  switch (g.filterType) {
    case kFilterNone: std::snprintf(statusSuffix, sizeof statusSuffix, ", Filter: none"); break;
    case kFilterLatency: std::snprintf(statusSuffix, sizeof statusSuffix, ", Filter: Letency"); break;
    case kFilterAccelMk3: std::snprintf(statusSuffix, sizeof statusSuffix, ", Filter: MK3"); break;
    case kFilterPredict: std::snprintf(statusSuffix, sizeof statusSuffix, ", Filter: Predict"); break;
    case kFilterPredictV2: std::snprintf(statusSuffix, sizeof statusSuffix, ", Filter: Predict V2"); break;
    case kFilterPredictV3: {
      const PredictV3Figures f = predictV3Figures();
      // Quality is capped at 100 for display only. With rate 59.94, quality 87.4 and dT 16.68, the
      // line reads ",f:59.9,Q:087,dT:16.7ms".
      const double q = f.quality > 100 ? 100 : f.quality;
      std::snprintf(statusSuffix, sizeof statusSuffix, ",f:%03.1f,Q:%03.f,dT:%.1fms", f.rate, q, f.dT);
      g.predict3CurrentFrameRate = f.rate;
      break;
    }
    default:
      // The type is not clamped here, so an out-of-range value leaves an empty suffix.
      statusSuffix[0] = '\0';
      break;
  }
}

}  // namespace filters

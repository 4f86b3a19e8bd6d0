#pragma once
// The timed head-sample history: a fixed 200-entry ring behind a mutex, with the history-side
// predictor state. Pushes come from any thread; the frame thread reads under the same mutex.
// Nothing is allocated after construction.
#include <mutex>

#include "filters/filter_history_predictor.h"
#include "tracking/tracking_types.h"

namespace tracking {

class SampleHistory {
 public:
  // Stores the sample (arrival time = history clock now) and runs the history-side estimates.
  int PushSample(HeadSample sample);
  // Empties the ring and restores the history predictor state.
  void ResetHistory();

  // Runs fn(ring, state) under the mutex.
  template <class Fn>
  auto withLock(Fn&& fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    return fn(static_cast<const SampleRing&>(ring_), state_);
  }

 private:
  std::mutex mutex_;
  SampleRing ring_{};
  filters::HistoryPredictorState state_;
};

SampleHistory& sampleHistory();

inline int PushSample(const HeadSample& s) { return sampleHistory().PushSample(s); }
inline void ResetHistory() { sampleHistory().ResetHistory(); }

}  // namespace tracking

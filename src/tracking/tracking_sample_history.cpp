#include "tracking/tracking_sample_history.h"

#include <cstring>

#include "tracking/tracking_clock.h"

namespace tracking {

int SampleHistory::PushSample(HeadSample sample) {
  std::lock_guard<std::mutex> lock(mutex_);
  const double now = historyNowMs();
  sample.arrivalMs = now;
  ring_.head = ring_.head == 0 ? SampleRing::kCapacity - 1 : ring_.head - 1;
  ring_.samples[ring_.head] = sample;
  if (ring_.count < SampleRing::kCapacity) ++ring_.count;
  filters::UpdateHistoryEstimates(ring_, state_, now);
  return 0;
}

void SampleHistory::ResetHistory() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::memset(ring_.samples, 0, sizeof(ring_.samples));
  ring_.count = 0;
  ring_.head = 0;
  filters::resetHistoryPredictor(state_);
}

SampleHistory& sampleHistory() {
  static SampleHistory history;
  return history;
}

}  // namespace tracking

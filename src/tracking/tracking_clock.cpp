#include "tracking/tracking_clock.h"

#include <atomic>

#include "platform/platform_clock.h"

namespace tracking {
namespace {

// The history clock counts from module load (static initialisation of this file); the tracking
// clock from its first reading.
const double g_loadMs = platform::perfCounterMs();

class CounterClocks : public TrackingClocks {
 public:
  double trackingMs() override {
    // The first caller fixes the epoch; later callers on other threads see the same one.
    double epoch = epoch_.load(std::memory_order_acquire);
    if (epoch < 0) {
      double expected = -1.0;
      const double candidate = platform::perfCounterMs();
      epoch_.compare_exchange_strong(expected, candidate, std::memory_order_acq_rel);
      epoch = epoch_.load(std::memory_order_acquire);
    }
    return platform::perfCounterMs() - epoch;
  }
  double historyMs() override { return platform::perfCounterMs() - g_loadMs; }

 private:
  std::atomic<double> epoch_{-1.0};
};

CounterClocks g_counterClocks;
TrackingClocks* g_clocks = &g_counterClocks;

}  // namespace

TrackingClocks& clocks() { return *g_clocks; }
void setClocks(TrackingClocks* c) { g_clocks = c ? c : &g_counterClocks; }

}  // namespace tracking

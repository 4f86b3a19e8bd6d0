#pragma once
// The two tracking clocks, behind one small interface so that tests can drive time exactly.
//  - tracking clock: milliseconds since its first use;
//  - history clock: milliseconds since the module was loaded.
// Both come from the high-resolution performance counter in production.

namespace tracking {

class TrackingClocks {
 public:
  virtual ~TrackingClocks() = default;
  virtual double trackingMs() = 0;
  virtual double historyMs() = 0;
};

// The clocks in use (the performance-counter clocks unless a test installed others).
TrackingClocks& clocks();
// Install other clocks (null restores the production clocks). Not thread-safe: call it while no
// tracking thread runs.
void setClocks(TrackingClocks* clocks);

inline double trackingNowMs() { return clocks().trackingMs(); }
inline double historyNowMs() { return clocks().historyMs(); }

// A clock for tests and simulations: both clocks read the same settable time, the history clock
// shifted by historyOffset.
class ManualClocks : public TrackingClocks {
 public:
  double now = 0.0;
  double historyOffset = 0.0;
  double trackingMs() override { return now; }
  double historyMs() override { return now + historyOffset; }
};

}  // namespace tracking

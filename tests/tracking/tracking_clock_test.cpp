// The tracking clocks: the clocks a test installs stand in for the production ones until removed;
// the production clocks run with real time, the tracking clock from its first reading and the
// history clock from the module's load.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tracking/tracking_clock.h"

namespace {

TEST(TrackingClock, InstalledClocksStandInUntilRemoved) {
  tracking::ManualClocks manual;
  manual.now = 1234;
  manual.historyOffset = 100;
  tracking::setClocks(&manual);
  EXPECT_EQ(tracking::trackingNowMs(), 1234);
  EXPECT_EQ(tracking::historyNowMs(), 1334);
  tracking::setClocks(nullptr);
  EXPECT_NE(&tracking::clocks(), static_cast<tracking::TrackingClocks*>(&manual));
}

TEST(TrackingClock, ProductionClocksRunWithRealTime) {
  tracking::setClocks(nullptr);
  const double t0 = tracking::trackingNowMs(), h0 = tracking::historyNowMs();
  // The tracking clock starts at its first reading, which comes after the module's load.
  EXPECT_GE(t0, 0);
  EXPECT_LE(t0, h0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double t1 = tracking::trackingNowMs(), h1 = tracking::historyNowMs();
  EXPECT_GE(t1 - t0, 80);  // a coarse system timer may round the sleep down by a tick
  EXPECT_LT(t1 - t0, 5000);
  // Both count the same time: their difference is the fixed gap between load and first reading
  // (within what a busy machine may take between two reads).
  EXPECT_NEAR((h1 - t1) - (h0 - t0), 0, 50);
}

}  // namespace

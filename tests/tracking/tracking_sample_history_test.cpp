// The timed head-sample history: samples stamped with their arrival on the history clock, newest
// first in a ring of 200 that drops the oldest, and emptied by a reset.
#include <gtest/gtest.h>

#include "tracking/tracking_sample_history.h"
#include "tracking_fixture.h"

namespace {

using zaxtest::TrackingTest;

class SampleHistoryTest : public TrackingTest {
 protected:
  tracking::SampleRing ring() {
    return tracking::sampleHistory().withLock([](const tracking::SampleRing& r, auto&) { return r; });
  }
  static tracking::HeadSample sample(double x) { return tracking::HeadSample{0, 5, x, 0, 0, 1, 0, 0}; }
};

TEST_F(SampleHistoryTest, SamplesAreStampedWithTheHistoryClockNewestFirst) {
  clock.historyOffset = 500;
  for (int n = 0; n < 3; ++n) {
    tracking::HeadSample s = sample(n);
    s.arrivalMs = -1;  // whatever the source says: the arrival is now
    tracking::PushSample(s);
    clock.now += 20;
  }
  const tracking::SampleRing r = ring();
  ASSERT_EQ(r.count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.at(i).x, 2 - i) << i;
    EXPECT_EQ(r.at(i).arrivalMs, 10000 + 500 + 20 * (2 - i)) << i;
    EXPECT_EQ(r.at(i).sourceMs, 5) << i;
  }
}

TEST_F(SampleHistoryTest, AFullRingDropsTheOldestAndAResetEmptiesIt) {
  const int pushed = tracking::SampleRing::kCapacity + 50;
  for (int n = 0; n < pushed; ++n) {
    tracking::PushSample(sample(n));
    clock.now += 1;
  }
  tracking::SampleRing r = ring();
  ASSERT_EQ(r.count, tracking::SampleRing::kCapacity);
  EXPECT_EQ(r.at(0).x, pushed - 1);
  EXPECT_EQ(r.at(r.count - 1).x, pushed - tracking::SampleRing::kCapacity);

  tracking::ResetHistory();
  EXPECT_EQ(ring().count, 0);
  tracking::PushSample(sample(7));
  r = ring();
  ASSERT_EQ(r.count, 1);
  EXPECT_EQ(r.at(0).x, 7);
}

}  // namespace

// The millisecond clocks on readings the test controls: the performance counter, a frequency that
// cannot be read or reads 0, and the multimedia timer with its 32-bit wrap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/platform_clock.h"
#include "tracking/tracking_clock.h"

namespace {

// The fake readings handed to the clock: each reader function below reads g_r on every call, so a
// test changes the next reading by changing a field between calls.
struct Readings {
  bool frequencyOk = true;
  int64_t frequency = 1000;
  bool counterOk = true;
  int64_t counter = 0;
  uint32_t ms = 0;
};
// Shared by all the tests in this file; SetUp resets it to the defaults of 1000 ticks a second,
// counter 0 and timer 0.
Readings g_r;

bool frequency(int64_t* out) {
  *out = g_r.frequency;
  return g_r.frequencyOk;
}
bool counter(int64_t* out) {
  *out = g_r.counter;
  return g_r.counterOk;
}
uint32_t milliseconds() { return g_r.ms; }
// Installing this source with setClockSource makes the platform clock read g_r instead of the
// system.
const platform::ClockSource kTestSource{frequency, counter, milliseconds};

class PlatformClock : public ::testing::Test {
 protected:
  void SetUp() override {
    g_r = Readings{};
    // The readings are reset before the source is installed, the same order the fallback test
    // repeats for each of its cases.
    platform::setClockSource(&kTestSource);
  }
  // Passing null puts the system clock back, which the first test relies on.
  void TearDown() override { platform::setClockSource(nullptr); }
};

TEST(PlatformClockSystem, RunsOnThePerformanceCounter) {
  // On the system clock the values are unknown, so only finiteness and order are checked.
  platform::setClockSource(nullptr);
  EXPECT_TRUE(platform::perfCounterAvailable());
  const double a = platform::perfCounterMs();
  const double b = platform::perfCounterMs();
  ASSERT_TRUE(std::isfinite(a));
  EXPECT_GE(b, a);
}

TEST_F(PlatformClock, CounterTicksBecomeMilliseconds) {
  g_r.frequency = 3579545;
  // Seven seconds of ticks: 3579545 * 7 / 3579545 = 7 s, read as exactly 7000 ms.
  g_r.counter = 3579545 * 7;
  EXPECT_DOUBLE_EQ(platform::perfCounterMs(), 7000.0);
  // Integer division makes this 1789772 ticks, 0.5 tick short of half a second, so the result is
  // 7499.99986 ms and needs the 1e-3 tolerance.
  g_r.counter += 3579545 / 2;
  EXPECT_NEAR(platform::perfCounterMs(), 7500.0, 1e-3);
  EXPECT_TRUE(platform::perfCounterAvailable());
}

TEST_F(PlatformClock, UnreadableFrequencyFallsBackToTheMillisecondTimer) {
  struct Case {
    const char* name;
    bool ok;
    int64_t frequency;
  } cases[] = {{"call fails", false, 1000}, {"reads 0", true, 0}, {"reads negative", true, -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_r = Readings{};
    g_r.frequencyOk = c.ok;
    g_r.frequency = c.frequency;
    g_r.counter = 123456;
    g_r.ms = 5000;
    platform::setClockSource(&kTestSource);
    const double a = platform::perfCounterMs();
    ASSERT_TRUE(std::isfinite(a));
    // With the frequency unusable, the timer's reading comes back as it is, 5000 ms, not the
    // counter's 123456.
    EXPECT_EQ(a, 5000.0);
    g_r.ms += 250;
    EXPECT_EQ(platform::perfCounterMs() - a, 250.0);
    EXPECT_FALSE(platform::perfCounterAvailable());
    // The tracking clock built on it keeps running too.
    const double t = tracking::trackingNowMs();
    g_r.ms += 40;
    EXPECT_TRUE(std::isfinite(t));
    EXPECT_EQ(tracking::trackingNowMs() - t, 40.0);
  }
}

TEST_F(PlatformClock, FailingCounterHandsOverToTheTimerForGood) {
  // The default frequency applies here, so 2000 ticks read as 2000 ms.
  g_r.counter = 2000;  // 2000 ms at 1000 ticks a second
  g_r.ms = 90000;
  EXPECT_EQ(platform::perfCounterMs(), 2000.0);
  g_r.counterOk = false;
  // From the failed read on, the timer's reading is returned as it stands, with no offset to
  // continue from the 2000 ms before.
  EXPECT_EQ(platform::perfCounterMs(), 90000.0);
  g_r.counterOk = true;  // no swapping back to the other origin
  g_r.ms += 10;
  EXPECT_EQ(platform::perfCounterMs(), 90010.0);
}

TEST_F(PlatformClock, MillisecondStandInRunsOnPastTheTimerWrap) {
  g_r.frequencyOk = false;
  // 0xFFFFFF00 is 256 ms before the 32-bit wrap and 0x100 is 256 ms after it, so b - a is 512.
  g_r.ms = 0xFFFFFF00u;
  const double a = platform::perfCounterMs();
  g_r.ms = 0x100u;
  const double b = platform::perfCounterMs();
  EXPECT_EQ(b - a, 512.0);
  g_r.ms = 0xFFFFFFF0u;  // a late reading from before the wrap stays before it
  // 0xFFFFFFF0 - 0xFFFFFF00 = 0xF0, 240 ms after a, not a second wrap forward.
  EXPECT_EQ(platform::perfCounterMs() - a, 0xF0);
  g_r.ms = 0x200u;
  // 0x200 - 0x100 = 256 ms after b, counted from the same wrap.
  EXPECT_EQ(platform::perfCounterMs() - b, 256.0);
}

}  // namespace

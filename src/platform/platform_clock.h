#pragma once
#include <cstdint>

namespace platform {

// Milliseconds from the high-resolution performance counter (fractional). Where the counter's
// frequency cannot be read (or reads 0), the multimedia timer's milliseconds stand in, carried on
// past its 32-bit wrap, so that times stay finite and keep running.
double perfCounterMs();
// Millisecond ticks of the multimedia timer (wraps after about 49 days).
uint32_t timerMs();
// Whether perfCounterMs runs on the performance counter (false: on the millisecond stand-in).
bool perfCounterAvailable();

// The readings the two clocks are made of: the performance counter and its frequency (each false
// when the call fails) and the multimedia timer. Windows reads QueryPerformanceCounter,
// QueryPerformanceFrequency and timeGetTime; the native build a steady clock.
struct ClockSource {
  bool (*counterFrequency)(int64_t* ticksPerSecond);
  bool (*counter)(int64_t* ticks);
  uint32_t (*milliseconds)();
};
// Installs other readings (null restores the platform's). The frequency is read again on the next
// use. Not thread-safe: call it while no other thread reads the clocks (tests).
void setClockSource(const ClockSource* source);

}  // namespace platform

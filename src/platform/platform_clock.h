#pragma once
#include <cstdint>

namespace platform {

// Milliseconds from the high-resolution performance counter (fractional).
double perfCounterMs();
// Millisecond ticks of the multimedia timer (wraps after about 49 days).
uint32_t timerMs();

}  // namespace platform

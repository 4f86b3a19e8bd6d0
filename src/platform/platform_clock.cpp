#include "platform/platform_clock.h"

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#include <mmsystem.h>
#else
#include <chrono>
#endif

namespace platform {
namespace {

#ifdef _WIN32
bool systemFrequency(int64_t* out) {
  LARGE_INTEGER f;
  if (!QueryPerformanceFrequency(&f)) return false;
  *out = f.QuadPart;
  return true;
}
bool systemCounter(int64_t* out) {
  LARGE_INTEGER c;
  if (!QueryPerformanceCounter(&c)) return false;
  *out = c.QuadPart;
  return true;
}
uint32_t systemMilliseconds() { return timeGetTime(); }
#else
bool systemFrequency(int64_t* out) {
  *out = 1000000000;  // the counter below counts nanoseconds
  return true;
}
bool systemCounter(int64_t* out) {
  using namespace std::chrono;
  *out = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
  return true;
}
uint32_t systemMilliseconds() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
#endif

const ClockSource kSystemSource{systemFrequency, systemCounter, systemMilliseconds};
const ClockSource* g_source = &kSystemSource;

// Milliseconds per counter tick: read once; 0 when the frequency is unusable, -1 before reading.
std::atomic<double> g_msPerTick{-1.0};
// The millisecond stand-in carried past the 32-bit wrap: the newest value handed out.
std::atomic<uint64_t> g_extendedMs{0};

double msPerTick() {
  double v = g_msPerTick.load(std::memory_order_acquire);
  if (v >= 0) return v;
  int64_t f = 0;
  v = (g_source->counterFrequency(&f) && f > 0) ? 1000.0 / static_cast<double>(f) : 0.0;
  g_msPerTick.store(v, std::memory_order_release);
  return v;
}

// The 32-bit timer reading widened to 64 bits. A reading more than half the range below the
// newest one means the timer wrapped; one more than half the range above it is a late reading
// from before the wrap.
uint64_t extendedMs(uint32_t now) {
  constexpr uint64_t kWrap = 1ull << 32, kHalf = 1ull << 31;
  uint64_t last = g_extendedMs.load(std::memory_order_acquire);
  for (;;) {
    uint64_t v = (last & ~(kWrap - 1)) | now;
    if (v + kHalf < last)
      v += kWrap;
    else if (v > last + kHalf && v >= kWrap)
      v -= kWrap;
    if (v <= last) return v;
    if (g_extendedMs.compare_exchange_weak(last, v, std::memory_order_acq_rel)) return v;
  }
}

}  // namespace

double perfCounterMs() {
  const double k = msPerTick();
  int64_t ticks = 0;
  if (k > 0) {
    if (g_source->counter(&ticks)) return static_cast<double>(ticks) * k;
    // A counter that failed once is not trusted again: times must not swap between two origins.
    g_msPerTick.store(0.0, std::memory_order_release);
  }
  return static_cast<double>(extendedMs(g_source->milliseconds()));
}

uint32_t timerMs() { return g_source->milliseconds(); }

bool perfCounterAvailable() { return msPerTick() > 0; }

void setClockSource(const ClockSource* source) {
  g_source = source ? source : &kSystemSource;
  g_msPerTick.store(-1.0, std::memory_order_release);
  g_extendedMs.store(0, std::memory_order_release);
}

}  // namespace platform

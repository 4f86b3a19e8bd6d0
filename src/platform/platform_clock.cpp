#include "platform/platform_clock.h"

#ifdef _WIN32
#include <windows.h>
#include <mmsystem.h>

namespace platform {

double perfCounterMs() {
  static const double msPerTick = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1000.0 / static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * msPerTick;
}

uint32_t timerMs() { return timeGetTime(); }

}  // namespace platform

#else
#include <chrono>

namespace platform {

double perfCounterMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

uint32_t timerMs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace platform
#endif

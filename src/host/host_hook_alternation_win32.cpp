// The per-object interceptions taken off and put back in blocks of frames, for a measurement of
// their cost inside one process: the host's frames in both kinds of block share the process's
// memory layout, its JIT-compiled code and the machine's moment, which between two processes
// differ by more than what is measured. bench/frame/run.sh --alternate reads the blocks off the
// host's trace.
#include <windows.h>

#include <cstdlib>

#include "host/host_hooks.h"
#include "platform/platform_contexts.h"

namespace host {
namespace {

constexpr long kMaxSwapsPerBlock = 100000;

long g_swapsPerBlock = 0;  // 0: no alternation
long g_swapsInBlock = 0;
bool g_attachedNow = true;

}  // namespace

void startHookAlternation() {
  char text[16] = {};
  const DWORD n = GetEnvironmentVariableA("ZAX_ALTERNATE_HOOKS", text, sizeof text);
  if (n == 0 || n >= sizeof text) return;
  char* end = nullptr;
  const long swaps = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || swaps < 1 || swaps > kMaxSwapsPerBlock) return;
  g_swapsPerBlock = swaps;
  g_swapsInBlock = 0;
  g_attachedNow = true;
}

void hookAlternationAtSwap(void* dc) {
  if (g_swapsPerBlock == 0 || platform::roleOf(platform::contextTable(), dc) != platform::kRoleMain) return;
  if (++g_swapsInBlock < g_swapsPerBlock) return;
  g_swapsInBlock = 0;
  // A failed transaction leaves every row as it was; the alternation stops there.
  if (setPerObjectInterceptions(!g_attachedNow) != 0) {
    g_swapsPerBlock = 0;
    return;
  }
  g_attachedNow = !g_attachedNow;
}

}  // namespace host

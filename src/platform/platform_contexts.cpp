/*
 * Records the host's context table, the count of wglMakeCurrent calls, the pair made current last
 * and the role of the current device context. noteActivation derives that role from the table
 * through roleOf, and resetContexts returns all four to their values at load.
 */
#include "platform/platform_contexts.h"

#include "platform/platform_first_use.h"

namespace platform {
namespace {
HostContextTable g_table;
uint32_t g_activations = 0;
void* g_currentDc = nullptr;
void* g_currentRc = nullptr;
}  // namespace
namespace detail {
ZAX_HOT int32_t g_role = kRoleMain;
}  // namespace detail
using detail::g_role;

HostContextTable& contextTable() { return g_table; }
uint32_t activationCount() { return g_activations; }
void lastMadeCurrent(void*& dc, void*& rc) {
  dc = g_currentDc;
  rc = g_currentRc;
}

int32_t roleOf(const HostContextTable& t, void* dc) {
  // active is clamped to 0..kMaxContexts, so a negative or oversized count never reads past the
  // arrays; e.g. active 12 scans only 10 entries.
  const int n = t.active < 0 ? 0 : (t.active > kMaxContexts ? kMaxContexts : t.active);
  for (int i = 0; i < n; ++i) {
    if (t.dc[i] != dc) continue;
    // The player window first, then the backbox; a further context is drawn by the host alone.
    if (i == 0) return kRoleMain;
    return i == 1 ? kRoleBackbox : kRoleUnrecorded;
  }
  return kRoleUnrecorded;
}

void noteActivation(void* dc) {
  ++g_activations;
  g_role = roleOf(g_table, dc);
}

void noteMadeCurrent(void* dc, void* rc) {
  // A null rc clears the recorded device context too, so a device context is kept only together
  // with its context.
  g_currentDc = rc ? dc : nullptr;
  g_currentRc = rc;
}

void resetContexts() {
  g_table = HostContextTable{};
  g_role = kRoleMain;
  g_activations = 0;
  g_currentDc = g_currentRc = nullptr;
}

}  // namespace platform

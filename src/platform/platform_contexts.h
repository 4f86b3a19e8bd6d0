#pragma once
// The host's OpenGL contexts as the module has seen them: which device context and context belong
// to which of the host's windows, which one is current, and how often one was made current. The
// host's lifecycle (host_lifecycle.cpp) keeps it; every other part of the module reads it.
#include <cstdint>

namespace platform {

constexpr int kMaxContexts = 10;

struct HostContextTable {
  void* dc[kMaxContexts] = {};
  void* rc[kMaxContexts] = {};
  int32_t pending = 0;  // entries written since the last compaction, at most 10
  int32_t active = 0;   // entries valid after the last compaction
};

// contextRole values.
constexpr int32_t kRoleMain = 0;
constexpr int32_t kRoleBackbox = 3;
constexpr int32_t kRoleUnrecorded = 4;

HostContextTable& contextTable();
namespace detail {
extern int32_t g_role;  // read inline: hooks of the host's every call ask for it
}  // namespace detail
// Role of the context made current last.
inline int32_t contextRole() { return detail::g_role; }
// The device context and context last made current through the interception (null before any).
void lastMadeCurrent(void*& dc, void*& rc);
// Number of wglMakeCurrent calls so far; the backbox placement acts once per activation.
uint32_t activationCount();

// Role of a device context among the active entries: 0 the first (the player window, which the
// table keeps first), 3 the second (the backbox window), 4 any other or not found.
int32_t roleOf(const HostContextTable& t, void* dc);

// --- Kept by the host's lifecycle ---
// A wglMakeCurrent for `dc` begins: one more activation, and the role of `dc` is current.
void noteActivation(void* dc);
// The wglMakeCurrent succeeded: `dc` and `rc` are current (no device context with no context).
void noteMadeCurrent(void* dc, void* rc);
// Back to the state at load: no context recorded, none current.
void resetContexts();

}  // namespace platform

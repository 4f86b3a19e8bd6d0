#include "render/render_front_material.h"

#include <atomic>

namespace render {
namespace {
// Read by the resource hooks, written by the renderer; both on the host's thread today, atomic so
// that a table loaded on another thread stays well defined.
std::atomic<bool> g_kept{false};
}  // namespace

bool frontMaterialDiffuseKept() { return g_kept.load(std::memory_order_acquire); }
void setFrontMaterialDiffuseKept(bool kept) { g_kept.store(kept, std::memory_order_release); }

}  // namespace render

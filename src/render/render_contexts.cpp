#include "render/render_contexts.h"

#include <memory>

#include "platform/platform_first_use.h"

namespace render {
namespace {

struct Contexts {
  ContextData fallback;
  std::unordered_map<const void*, std::unique_ptr<ContextData>> live;
};

Contexts& contexts() {
  static Contexts c;
  return c;
}

ContextData& dataOf(Contexts& c, const void* key) {
  if (key == nullptr) return c.fallback;
  auto it = c.live.find(key);
  return it != c.live.end() ? *it->second : c.fallback;
}

void setCurrent(Contexts& c, const void* key) {
  detail::g_currentKey = key;
  detail::g_currentContext = &dataOf(c, key);
  detail::g_currentMirror = &detail::g_currentContext->mirror;
}

}  // namespace

namespace detail {
ZAX_HOT const void* g_currentKey = nullptr;
ZAX_HOT ContextData* g_currentContext = nullptr;
ZAX_HOT MirrorState* g_currentMirror = nullptr;
ContextData& fallbackContext() { return contexts().fallback; }
MirrorState& fallbackMirror() { return contexts().fallback.mirror; }
}  // namespace detail

void contextCreated(const void* context) {
  Contexts& c = contexts();
  if (context == nullptr) return;
  auto it = c.live.find(context);
  if (it != c.live.end()) {
    // A handle given out again after a deletion we did not see: a new context all the same.
    *it->second = ContextData{};
  } else if (c.live.size() < static_cast<size_t>(kMaxContextData)) {
    c.live.emplace(context, std::make_unique<ContextData>());
  } else {
    c.fallback = ContextData{};
  }
  setCurrent(c, detail::g_currentKey);
}

void contextCurrent(const void* context) {
  setCurrent(contexts(), context);
}

void contextDeleted(const void* context) {
  Contexts& c = contexts();
  if (context == nullptr) return;
  c.live.erase(context);
  setCurrent(c, detail::g_currentKey == context ? nullptr : detail::g_currentKey);
}

void resetContexts() {
  Contexts& c = contexts();
  c.live.clear();
  c.fallback = ContextData{};
  setCurrent(c, nullptr);
}

GeometryCapture& geometryCapture() { return currentContext().capture; }
TextureCatalogue& textureCatalogue() { return currentContext().catalogue; }

}  // namespace render

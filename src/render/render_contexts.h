#pragma once
// What the renderer learns from the host's display lists and textures is kept per OpenGL context,
// as OpenGL keeps list and texture names: the backbox's list 1 and texture 1 are not the main
// window's. The host shares no names between its contexts (it never calls wglShareLists), so each
// context has its own capture, nested-call table, texture catalogue and mirror of the host's state. Hooks read and write the
// current context's; a context's data lives from its creation to its deletion.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "render/render_capture.h"
#include "render/render_state.h"

namespace render {

struct NestedCall {
  float matrix[16];
  uint32_t list;
};

struct ContextData {
  GeometryCapture capture;
  TextureCatalogue catalogue;
  // Display-list name -> the lists it calls, with the modelview matrix of each call.
  std::unordered_map<uint32_t, std::vector<NestedCall>> nested;
  // Bit (list % 64) is set for every list ever entered in `nested`: the host's every glCallList
  // asks, and most lists call none.
  uint64_t nestedBits = 0;
  bool callsNested(uint32_t list) const {
    return (nestedBits >> (list % 64) & 1) != 0 && nested.count(list) != 0;
  }
  // The host's state as its calls set it: OpenGL keeps bindings, enables and the program in use
  // per context, so what the backbox set is not what the main window sees.
  MirrorState mirror;
};

// A host makes a handful of contexts; beyond this many live ones a new context shares the
// fallback data (emptied at that creation), so memory stays bounded.
inline constexpr int kMaxContextData = 16;

// The host created `context` (after the real call): it starts empty.
void contextCreated(const void* context);
// wglMakeCurrent: later hooks work on this context's data (null: the fallback).
void contextCurrent(const void* context);
// wglDeleteContext: its data goes; deleting the current context leaves none current.
void contextDeleted(const void* context);
namespace detail {
// Set with the current context (null until then: the fallback's data). Inline: the hooks of the
// host's every call read them.
extern const void* g_currentKey;
extern ContextData* g_currentContext;
ContextData& fallbackContext();
}  // namespace detail
// The context handle whose data is current (null for the fallback).
inline const void* currentContextKey() { return detail::g_currentKey; }
inline ContextData& currentContext() {
  ContextData* c = detail::g_currentContext;
  return c != nullptr ? *c : detail::fallbackContext();
}
// Back to one empty fallback context (tests and unload).
void resetContexts();

}  // namespace render

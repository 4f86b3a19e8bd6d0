#pragma once
// Shared by the frame pipeline's files: the real OpenGL pointers and the optional-step call.
#include "platform/platform_contexts.h"
#include "platform/platform_gl.h"

namespace camera {

inline platform::RealPointers& gl() { return platform::real(); }

template <typename F, typename... A>
void call(F* fn, A... args) {
  if (fn) fn(args...);
}

// The host draws its table, its view and its lights in the main window; its other windows (the
// backbox) keep their own lights, materials and projection.
inline bool inMainWindow() { return platform::contextRole() == platform::kRoleMain; }

// Backbox placement at the host's glTranslatef / glScalef: true when the call was replaced (and
// the real function already called).
bool placeBackbox(bool isTranslate, float x, float y, float z);

}  // namespace camera

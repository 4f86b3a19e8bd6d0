// The stereo output's entry points: OpenGL 1.1 from opengl32, the newer ones from GLEW (initialised
// by the one-time initialisation before the stereo output starts).
#include <windows.h>
#include <GL/glew.h>

#include "render/render_stereo_gl.h"

namespace render {
namespace {

template <typename P, typename F>
void set(P& entry, F function) {
  entry = reinterpret_cast<P>(function);
}

}  // namespace

const StereoGl* stereoGl() {
  if (!wglGetCurrentContext()) return nullptr;
  static StereoGl t;
  set(t.useProgram, glUseProgram);
  set(t.getUniformLocation, glGetUniformLocation);
  set(t.uniform1i, glUniform1i);
  set(t.uniform1f, glUniform1f);
  set(t.uniform3f, glUniform3f);
  set(t.activeTexture, glActiveTexture);
  set(t.genFramebuffers, glGenFramebuffers);
  set(t.copyTexImage2D, &::glCopyTexImage2D);
  set(t.copyTexSubImage2D, &::glCopyTexSubImage2D);
  set(t.scissor, &::glScissor);
  set(t.drawBuffer, &::glDrawBuffer);
  const bool complete = t.useProgram && t.getUniformLocation && t.uniform1i && t.uniform1f &&
                        t.uniform3f && t.activeTexture && t.genFramebuffers;
  return complete ? &t : nullptr;
}

}  // namespace render

// Natively the system's GL library exports every entry point; the module takes the newer ones
// from GLEW instead (render_stereo_gl_win32.cpp).
#include "render/render_stereo_gl.h"

#if !defined(_WIN32)
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace render {
namespace {

template <typename P, typename F>
void set(P& entry, F function) {
  entry = reinterpret_cast<P>(function);
}

StereoGl makeTable() {
  StereoGl t{};
  set(t.useProgram, &::glUseProgram);
  set(t.getUniformLocation, &::glGetUniformLocation);
  set(t.uniform1i, &::glUniform1i);
  set(t.uniform1f, &::glUniform1f);
  set(t.uniform3f, &::glUniform3f);
  set(t.activeTexture, &::glActiveTexture);
  set(t.genFramebuffers, &::glGenFramebuffers);
  set(t.copyTexImage2D, &::glCopyTexImage2D);
  set(t.copyTexSubImage2D, &::glCopyTexSubImage2D);
  set(t.scissor, &::glScissor);
  set(t.drawBuffer, &::glDrawBuffer);
  return t;
}

}  // namespace

const StereoGl* stereoGl() {
  static const StereoGl table = makeTable();
  return &table;
}

}  // namespace render
#endif

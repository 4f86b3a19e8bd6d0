// The shader entry points from GLEW. The module initialises GLEW once a context exists; a plug-in
// (or an outside caller) may compile before that, so a missing entry point with a current context
// initialises GLEW here.
#include <windows.h>
#include <GL/glew.h>

#include "render/render_shader_gl.h"

namespace render {
namespace {

template <typename P, typename F>
void set(P& entry, F function) {
  entry = reinterpret_cast<P>(function);
}

bool complete(const ShaderGl& t) {
  return t.createShader && t.shaderSource && t.compileShader && t.getShaderiv && t.getShaderInfoLog &&
         t.deleteShader && t.createProgram && t.attachShader && t.detachShader && t.linkProgram &&
         t.getProgramiv && t.getProgramInfoLog && t.deleteProgram;
}

}  // namespace

const ShaderGl* shaderGl() {
  if (!wglGetCurrentContext()) return nullptr;
  if (!glCreateShader) {
    glewExperimental = GL_TRUE;
    glewInit();
  }
  static ShaderGl t;
  set(t.createShader, glCreateShader);
  set(t.shaderSource, glShaderSource);
  set(t.compileShader, glCompileShader);
  set(t.getShaderiv, glGetShaderiv);
  set(t.getShaderInfoLog, glGetShaderInfoLog);
  set(t.deleteShader, glDeleteShader);
  set(t.createProgram, glCreateProgram);
  set(t.bindAttribLocation, glBindAttribLocation);
  set(t.attachShader, glAttachShader);
  set(t.detachShader, glDetachShader);
  set(t.linkProgram, glLinkProgram);
  set(t.getProgramiv, glGetProgramiv);
  set(t.getProgramInfoLog, glGetProgramInfoLog);
  set(t.deleteProgram, glDeleteProgram);
  return complete(t) ? &t : nullptr;
}

}  // namespace render

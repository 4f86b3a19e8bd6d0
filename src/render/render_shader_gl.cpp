// Natively the system's GL library exports the OpenGL 2.0 functions; the module takes them from
// GLEW instead (render_shader_gl_win32.cpp).
#include "render/render_shader_gl.h"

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

ShaderGl makeTable() {
  ShaderGl t{};
  set(t.createShader, &::glCreateShader);
  set(t.shaderSource, &::glShaderSource);
  set(t.compileShader, &::glCompileShader);
  set(t.getShaderiv, &::glGetShaderiv);
  set(t.getShaderInfoLog, &::glGetShaderInfoLog);
  set(t.deleteShader, &::glDeleteShader);
  set(t.createProgram, &::glCreateProgram);
  set(t.bindAttribLocation, &::glBindAttribLocation);
  set(t.attachShader, &::glAttachShader);
  set(t.detachShader, &::glDetachShader);
  set(t.linkProgram, &::glLinkProgram);
  set(t.getProgramiv, &::glGetProgramiv);
  set(t.getProgramInfoLog, &::glGetProgramInfoLog);
  set(t.deleteProgram, &::glDeleteProgram);
  return t;
}

}  // namespace

const ShaderGl* shaderGl() {
  static const ShaderGl table = makeTable();
  return &table;
}

}  // namespace render
#endif

#include "render/render_gl.h"

#if defined(_WIN32)
#include <windows.h>
#include <GL/gl.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif

namespace render {
namespace {

RendererGl g_gl{};

template <typename P>
void set(P& entry, const void* function) {
  entry = reinterpret_cast<P>(const_cast<void*>(function));
}
template <typename P, typename F>
void setFn(P& entry, F function) {
  entry = reinterpret_cast<P>(function);
}

#if defined(_WIN32)
// The real wglGetProcAddress: the intercepted one would hand back the module's own hooks.
const void* lookup(const char* name) {
  auto get = platform::real().wglGetProcAddress;
  return get ? get(name) : nullptr;
}
#endif

}  // namespace

RendererGl& rgl() { return g_gl; }

bool loadRendererGl() {
  RendererGl t{};
  setFn(t.DrawElements, &::glDrawElements);
  setFn(t.TexGeni, &::glTexGeni);
  setFn(t.DepthMask, &::glDepthMask);
  setFn(t.GetString, &::glGetString);
  setFn(t.CullFace, &::glCullFace);
#if defined(_WIN32)
  set(t.ActiveTexture, lookup("glActiveTexture"));
  set(t.UseProgram, lookup("glUseProgram"));
  set(t.GetUniformLocation, lookup("glGetUniformLocation"));
  set(t.GetAttribLocation, lookup("glGetAttribLocation"));
  set(t.Uniform1i, lookup("glUniform1i"));
  set(t.Uniform3fv, lookup("glUniform3fv"));
  set(t.Uniform4fv, lookup("glUniform4fv"));
  set(t.Uniform4iv, lookup("glUniform4iv"));
  set(t.UniformMatrix3fv, lookup("glUniformMatrix3fv"));
  set(t.UniformMatrix4fv, lookup("glUniformMatrix4fv"));
  set(t.DeleteProgram, lookup("glDeleteProgram"));
  set(t.GetProgramiv, lookup("glGetProgramiv"));
  set(t.GetActiveUniform, lookup("glGetActiveUniform"));
  set(t.Uniform1f, lookup("glUniform1f"));
  set(t.Uniform3iv, lookup("glUniform3iv"));
  set(t.GenBuffers, lookup("glGenBuffers"));
  set(t.BindBuffer, lookup("glBindBuffer"));
  set(t.BufferData, lookup("glBufferData"));
  set(t.DeleteBuffers, lookup("glDeleteBuffers"));
  set(t.GenVertexArrays, lookup("glGenVertexArrays"));
  set(t.BindVertexArray, lookup("glBindVertexArray"));
  set(t.DeleteVertexArrays, lookup("glDeleteVertexArrays"));
  set(t.EnableVertexAttribArray, lookup("glEnableVertexAttribArray"));
  set(t.VertexAttribPointer, lookup("glVertexAttribPointer"));
#else
  setFn(t.ActiveTexture, &::glActiveTexture);
  setFn(t.UseProgram, &::glUseProgram);
  setFn(t.GetUniformLocation, &::glGetUniformLocation);
  setFn(t.GetAttribLocation, &::glGetAttribLocation);
  setFn(t.Uniform1i, &::glUniform1i);
  setFn(t.Uniform3fv, &::glUniform3fv);
  setFn(t.Uniform4fv, &::glUniform4fv);
  setFn(t.Uniform4iv, &::glUniform4iv);
  setFn(t.UniformMatrix3fv, &::glUniformMatrix3fv);
  setFn(t.UniformMatrix4fv, &::glUniformMatrix4fv);
  setFn(t.DeleteProgram, &::glDeleteProgram);
  setFn(t.GetProgramiv, &::glGetProgramiv);
  setFn(t.GetActiveUniform, &::glGetActiveUniform);
  setFn(t.Uniform1f, &::glUniform1f);
  setFn(t.Uniform3iv, &::glUniform3iv);
  setFn(t.GenBuffers, &::glGenBuffers);
  setFn(t.BindBuffer, &::glBindBuffer);
  setFn(t.BufferData, &::glBufferData);
  setFn(t.DeleteBuffers, &::glDeleteBuffers);
  setFn(t.GenVertexArrays, &::glGenVertexArrays);
  setFn(t.BindVertexArray, &::glBindVertexArray);
  setFn(t.DeleteVertexArrays, &::glDeleteVertexArrays);
  setFn(t.EnableVertexAttribArray, &::glEnableVertexAttribArray);
  setFn(t.VertexAttribPointer, &::glVertexAttribPointer);
#endif
  g_gl = t;
  return t.ActiveTexture && t.UseProgram && t.GetUniformLocation && t.GetAttribLocation &&
         t.Uniform1i && t.Uniform3fv && t.Uniform4fv && t.Uniform4iv && t.UniformMatrix3fv &&
         t.UniformMatrix4fv && t.DeleteProgram && t.GetProgramiv && t.GetActiveUniform && t.Uniform1f &&
         t.Uniform3iv && t.GenBuffers && t.BindBuffer && t.BufferData &&
         t.DeleteBuffers && t.GenVertexArrays && t.BindVertexArray && t.DeleteVertexArrays &&
         t.EnableVertexAttribArray && t.VertexAttribPointer;
}

}  // namespace render

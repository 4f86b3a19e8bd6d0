/*
 * Fills the renderer's table of OpenGL entry points, which every later call reaches through rgl().
 * A table handed in by provideRendererGl is copied as it stands; otherwise each entry is looked
 * up. On Windows, glDrawElements comes from the real platform table and the functions added after
 * OpenGL 1.1 come by name from the real wglGetProcAddress. Elsewhere every address is taken from
 * the linked prototypes. loadRendererGl must run before the table is used, and on Windows with a
 * context current.
 */
#include "render/render_gl.h"

#if defined(_WIN32)
#include <windows.h>
#include <GL/gl.h>
#else
// Makes glext.h declare the extension functions, so that their addresses can be taken directly
// below.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif

namespace render {
namespace {

// Stays zeroed until loadRendererGl fills it.
RendererGl g_gl{};
// When set, loadRendererGl copies this table and looks nothing up.
const RendererGl* g_provided = nullptr;
const ShaderGl* g_providedShaders = nullptr;

#if defined(_WIN32)
// The real wglGetProcAddress: the intercepted one would hand back the module's own hooks.
void* lookup(const char* name) {
  auto get = platform::real().wglGetProcAddress;
  // Without the real function, every name looked up stays null and the final check fails.
  return get ? get(name) : nullptr;
}
#endif

}  // namespace

RendererGl& rgl() { return g_gl; }

// Only the pointers are stored: the table takes effect at the next loadRendererGl, and the shader
// table must stay valid for as long as providedShaderGl hands it out.
void provideRendererGl(const RendererGl* table, const ShaderGl* shaders) {
  g_provided = table;
  g_providedShaders = shaders;
}
const ShaderGl* providedShaderGl() { return g_providedShaders; }

bool loadRendererGl() {
  // Starts zeroed, so an entry that is not found stays null.
  RendererGl t{};
  if (g_provided) {
    t = *g_provided;
    g_gl = t;
    // A provided table is accepted when these four entries are present.
    return t.UseProgram && t.GenBuffers && t.BindVertexArray && t.DrawElements;
  }
#if defined(_WIN32)
  // Intercepted for the host's own draws: the renderer's go past the interception.
  setEntry(t.DrawElements, platform::real().glDrawElements);
#else
  setEntry(t.DrawElements, &::glDrawElements);
#endif
  // These are OpenGL 1.x functions exported by the system library on both platforms, so their
  // addresses are taken directly.
  setEntry(t.TexGeni, &::glTexGeni);
  setEntry(t.DepthMask, &::glDepthMask);
  setEntry(t.GetString, &::glGetString);
  setEntry(t.CullFace, &::glCullFace);
  setEntry(t.GetBooleanv, &::glGetBooleanv);
#if defined(_WIN32)
  // On Windows, functions beyond OpenGL 1.1 are not exported by the system library, so the driver
  // is asked for them by name.
  setEntry(t.ActiveTexture, lookup("glActiveTexture"));
  setEntry(t.UseProgram, lookup("glUseProgram"));
  setEntry(t.GetUniformLocation, lookup("glGetUniformLocation"));
  setEntry(t.GetAttribLocation, lookup("glGetAttribLocation"));
  setEntry(t.Uniform1i, lookup("glUniform1i"));
  setEntry(t.Uniform3fv, lookup("glUniform3fv"));
  setEntry(t.Uniform4fv, lookup("glUniform4fv"));
  setEntry(t.Uniform4iv, lookup("glUniform4iv"));
  setEntry(t.UniformMatrix3fv, lookup("glUniformMatrix3fv"));
  setEntry(t.UniformMatrix4fv, lookup("glUniformMatrix4fv"));
  setEntry(t.DeleteProgram, lookup("glDeleteProgram"));
  setEntry(t.GetProgramiv, lookup("glGetProgramiv"));
  setEntry(t.GetActiveUniform, lookup("glGetActiveUniform"));
  setEntry(t.Uniform1f, lookup("glUniform1f"));
  setEntry(t.Uniform3iv, lookup("glUniform3iv"));
  setEntry(t.GenBuffers, lookup("glGenBuffers"));
  setEntry(t.BindBuffer, lookup("glBindBuffer"));
  setEntry(t.BufferData, lookup("glBufferData"));
  setEntry(t.DeleteBuffers, lookup("glDeleteBuffers"));
  setEntry(t.GenVertexArrays, lookup("glGenVertexArrays"));
  setEntry(t.BindVertexArray, lookup("glBindVertexArray"));
  setEntry(t.DeleteVertexArrays, lookup("glDeleteVertexArrays"));
  setEntry(t.EnableVertexAttribArray, lookup("glEnableVertexAttribArray"));
  setEntry(t.VertexAttribPointer, lookup("glVertexAttribPointer"));
#else
  setEntry(t.ActiveTexture, &::glActiveTexture);
  setEntry(t.UseProgram, &::glUseProgram);
  setEntry(t.GetUniformLocation, &::glGetUniformLocation);
  setEntry(t.GetAttribLocation, &::glGetAttribLocation);
  setEntry(t.Uniform1i, &::glUniform1i);
  setEntry(t.Uniform3fv, &::glUniform3fv);
  setEntry(t.Uniform4fv, &::glUniform4fv);
  setEntry(t.Uniform4iv, &::glUniform4iv);
  setEntry(t.UniformMatrix3fv, &::glUniformMatrix3fv);
  setEntry(t.UniformMatrix4fv, &::glUniformMatrix4fv);
  setEntry(t.DeleteProgram, &::glDeleteProgram);
  setEntry(t.GetProgramiv, &::glGetProgramiv);
  setEntry(t.GetActiveUniform, &::glGetActiveUniform);
  setEntry(t.Uniform1f, &::glUniform1f);
  setEntry(t.Uniform3iv, &::glUniform3iv);
  setEntry(t.GenBuffers, &::glGenBuffers);
  setEntry(t.BindBuffer, &::glBindBuffer);
  setEntry(t.BufferData, &::glBufferData);
  setEntry(t.DeleteBuffers, &::glDeleteBuffers);
  setEntry(t.GenVertexArrays, &::glGenVertexArrays);
  setEntry(t.BindVertexArray, &::glBindVertexArray);
  setEntry(t.DeleteVertexArrays, &::glDeleteVertexArrays);
  setEntry(t.EnableVertexAttribArray, &::glEnableVertexAttribArray);
  setEntry(t.VertexAttribPointer, &::glVertexAttribPointer);
#endif
  // Stored even when entries are missing, so after a failed load the table is only partly filled.
  g_gl = t;
  // True only when every entry looked up by name is present; the entries taken from the 1.x
  // functions and glDrawElements are not checked.
  return t.ActiveTexture && t.UseProgram && t.GetUniformLocation && t.GetAttribLocation &&
         t.Uniform1i && t.Uniform3fv && t.Uniform4fv && t.Uniform4iv && t.UniformMatrix3fv &&
         t.UniformMatrix4fv && t.DeleteProgram && t.GetProgramiv && t.GetActiveUniform && t.Uniform1f &&
         t.Uniform3iv && t.GenBuffers && t.BindBuffer && t.BufferData &&
         t.DeleteBuffers && t.GenVertexArrays && t.BindVertexArray && t.DeleteVertexArrays &&
         t.EnableVertexAttribArray && t.VertexAttribPointer;
}

}  // namespace render

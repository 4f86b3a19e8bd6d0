#pragma once
// The OpenGL entry points the renderer calls beyond the interception table: shaders, buffers,
// vertex arrays and texture units (OpenGL 2.0 to 3.x, looked up at the renderer's initialisation
// through the real wglGetProcAddress on Windows), and the 1.1 functions no hook intercepts.
#include <cstddef>
#include <cstdint>

#include "platform/platform_gl.h"

namespace render {

// Stores an entry point (a function, or an address looked up at run time) in a table's slot.
template <typename Slot, typename Function>
void setEntry(Slot& slot, Function function) {
  slot = reinterpret_cast<Slot>(function);
}

struct RendererGl {
  // OpenGL 1.1 (DrawElements is intercepted for the host: this is its real entry).
  void(ZAX_APIENTRY* DrawElements)(gl::GLenum mode, gl::GLsizei count, gl::GLenum type,
                                   const void* offset);
  void(ZAX_APIENTRY* TexGeni)(gl::GLenum coord, gl::GLenum pname, gl::GLint param);
  void(ZAX_APIENTRY* DepthMask)(gl::GLboolean flag);
  const uint8_t*(ZAX_APIENTRY* GetString)(gl::GLenum name);
  void(ZAX_APIENTRY* CullFace)(gl::GLenum mode);
  void(ZAX_APIENTRY* GetBooleanv)(gl::GLenum pname, gl::GLboolean* out);
  // Later versions.
  void(ZAX_APIENTRY* ActiveTexture)(gl::GLenum unit);
  void(ZAX_APIENTRY* UseProgram)(gl::GLuint program);
  gl::GLint(ZAX_APIENTRY* GetUniformLocation)(gl::GLuint program, const char* name);
  gl::GLint(ZAX_APIENTRY* GetAttribLocation)(gl::GLuint program, const char* name);
  void(ZAX_APIENTRY* Uniform1i)(gl::GLint location, gl::GLint v);
  void(ZAX_APIENTRY* Uniform3fv)(gl::GLint location, gl::GLsizei n, const float* v);
  void(ZAX_APIENTRY* Uniform4fv)(gl::GLint location, gl::GLsizei n, const float* v);
  void(ZAX_APIENTRY* Uniform4iv)(gl::GLint location, gl::GLsizei n, const gl::GLint* v);
  void(ZAX_APIENTRY* UniformMatrix3fv)(gl::GLint location, gl::GLsizei n, gl::GLboolean transpose,
                                       const float* v);
  void(ZAX_APIENTRY* UniformMatrix4fv)(gl::GLint location, gl::GLsizei n, gl::GLboolean transpose,
                                       const float* v);
  void(ZAX_APIENTRY* DeleteProgram)(gl::GLuint program);
  void(ZAX_APIENTRY* GetProgramiv)(gl::GLuint program, gl::GLenum pname, gl::GLint* out);
  void(ZAX_APIENTRY* GetActiveUniform)(gl::GLuint program, gl::GLuint index, gl::GLsizei bufSize,
                                       gl::GLsizei* length, gl::GLint* size, gl::GLenum* type,
                                       char* name);
  void(ZAX_APIENTRY* Uniform1f)(gl::GLint location, float v);
  void(ZAX_APIENTRY* Uniform3iv)(gl::GLint location, gl::GLsizei n, const gl::GLint* v);
  void(ZAX_APIENTRY* GenBuffers)(gl::GLsizei n, gl::GLuint* buffers);
  void(ZAX_APIENTRY* BindBuffer)(gl::GLenum target, gl::GLuint buffer);
  void(ZAX_APIENTRY* BufferData)(gl::GLenum target, ptrdiff_t size, const void* data,
                                 gl::GLenum usage);
  void(ZAX_APIENTRY* DeleteBuffers)(gl::GLsizei n, const gl::GLuint* buffers);
  void(ZAX_APIENTRY* GenVertexArrays)(gl::GLsizei n, gl::GLuint* arrays);
  void(ZAX_APIENTRY* BindVertexArray)(gl::GLuint array);
  void(ZAX_APIENTRY* DeleteVertexArrays)(gl::GLsizei n, const gl::GLuint* arrays);
  void(ZAX_APIENTRY* EnableVertexAttribArray)(gl::GLuint index);
  void(ZAX_APIENTRY* VertexAttribPointer)(gl::GLuint index, gl::GLint size, gl::GLenum type,
                                          gl::GLboolean normalized, gl::GLsizei stride,
                                          const void* offset);
};

// Filled by loadRendererGl; every entry null before.
RendererGl& rgl();
struct ShaderGl;
// A recording OpenGL of the tests and the GL-stream fuzzer: while set, loadRendererGl takes these
// entry points instead of the system's, and so does the shader library (null: the system's).
void provideRendererGl(const RendererGl* table, const ShaderGl* shaders);
const ShaderGl* providedShaderGl();
// Looks the entry points up (needs a current context on Windows). True when every shader,
// buffer and vertex-array entry point was found.
bool loadRendererGl();
using ActiveTextureFn = void(ZAX_APIENTRY*)(gl::GLenum unit);
using UseProgramFn = void(ZAX_APIENTRY*)(gl::GLuint program);

}  // namespace render

#pragma once
// The OpenGL 2.0 shader entry points the shader library calls: GLEW's in the module, the system
// library's natively. Not intercepted by the module, so called straight.
#include "platform/platform_gl.h"

namespace render {

namespace glsl {
constexpr gl::GLenum kFragmentShader = 0x8B30;
constexpr gl::GLenum kVertexShader = 0x8B31;
constexpr gl::GLenum kGeometryShader = 0x8DD9;
constexpr gl::GLenum kCompileStatus = 0x8B81;
constexpr gl::GLenum kLinkStatus = 0x8B82;
constexpr gl::GLenum kInfoLogLength = 0x8B84;
}  // namespace glsl

struct ShaderGl {
  gl::GLuint(ZAX_APIENTRY* createShader)(gl::GLenum type);
  void(ZAX_APIENTRY* shaderSource)(gl::GLuint shader, gl::GLsizei count, const char* const* text,
                                   const gl::GLint* length);
  void(ZAX_APIENTRY* compileShader)(gl::GLuint shader);
  void(ZAX_APIENTRY* getShaderiv)(gl::GLuint shader, gl::GLenum pname, gl::GLint* value);
  void(ZAX_APIENTRY* getShaderInfoLog)(gl::GLuint shader, gl::GLsizei size, gl::GLsizei* length,
                                       char* log);
  void(ZAX_APIENTRY* deleteShader)(gl::GLuint shader);
  gl::GLuint(ZAX_APIENTRY* createProgram)();
  // May be null: the slots are then left to the linker.
  void(ZAX_APIENTRY* bindAttribLocation)(gl::GLuint program, gl::GLuint index, const char* name);
  void(ZAX_APIENTRY* attachShader)(gl::GLuint program, gl::GLuint shader);
  void(ZAX_APIENTRY* detachShader)(gl::GLuint program, gl::GLuint shader);
  void(ZAX_APIENTRY* linkProgram)(gl::GLuint program);
  void(ZAX_APIENTRY* getProgramiv)(gl::GLuint program, gl::GLenum pname, gl::GLint* value);
  void(ZAX_APIENTRY* getProgramInfoLog)(gl::GLuint program, gl::GLsizei size, gl::GLsizei* length,
                                        char* log);
  void(ZAX_APIENTRY* deleteProgram)(gl::GLuint program);
};

// The entry points of the current context, or null when it offers no shaders (or none is current).
const ShaderGl* shaderGl();

}  // namespace render

#include "render/render_shader_library.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "render/render_debug_log.h"
#include "render/render_shader_gl.h"
#include "render/render_shader_texts.h"

namespace render {
namespace {

// A name is shorter than this; a longer text is GLSL source.
constexpr size_t kSourceLength = 51;
// Bound on the info log copied into the debug log.
constexpr gl::GLint kMaxInfoLog = 64 * 1024;

void appendFailure(const char* format, const char* a, const char* b, const std::string& log) {
  const int n = b ? std::snprintf(nullptr, 0, format, a, b, log.c_str())
                  : std::snprintf(nullptr, 0, format, a, log.c_str());
  if (n < 0) return;
  std::string text(static_cast<size_t>(n) + 1, '\0');
  if (b)
    std::snprintf(text.data(), text.size(), format, a, b, log.c_str());
  else
    std::snprintf(text.data(), text.size(), format, a, log.c_str());
  text.resize(static_cast<size_t>(n));
  appendDebugLogFile(text.c_str());
}

std::string infoLog(gl::GLuint object, void(ZAX_APIENTRY* getiv)(gl::GLuint, gl::GLenum, gl::GLint*),
                    void(ZAX_APIENTRY* getLog)(gl::GLuint, gl::GLsizei, gl::GLsizei*, char*)) {
  gl::GLint length = 0;
  getiv(object, glsl::kInfoLogLength, &length);
  if (length <= 0) return {};
  if (length > kMaxInfoLog) length = kMaxInfoLog;
  std::string log(static_cast<size_t>(length), '\0');
  gl::GLsizei written = 0;
  getLog(object, length, &written, log.data());
  if (written < 0) written = 0;
  log.resize(static_cast<size_t>(written) < log.size() ? static_cast<size_t>(written) : log.size());
  return log;
}

uint32_t compileWith(const ShaderGl& gl, const char* nameOrSource, uint32_t type) {
  const char* text = nullptr;
  size_t size = 0;
  const size_t length = std::strlen(nameOrSource);
  if (length >= kSourceLength) {
    text = nameOrSource;
    size = length;
  } else if (!findShaderText(nameOrSource, &text, &size)) {
    return 0;
  }
  if (size > 0x7FFFFFFF) return 0;
  const gl::GLuint shader = gl.createShader(type);
  if (shader == 0) return 0;
  const gl::GLint glLength = static_cast<gl::GLint>(size);
  gl.shaderSource(shader, 1, &text, &glLength);
  gl.compileShader(shader);
  gl::GLint ok = 0;
  gl.getShaderiv(shader, glsl::kCompileStatus, &ok);
  if (ok) return shader;
  appendFailure("Failed to compile: %s\nErr: %s", nameOrSource, nullptr,
                infoLog(shader, gl.getShaderiv, gl.getShaderInfoLog));
  gl.deleteShader(shader);
  return 0;
}

}  // namespace

uint32_t compileShader(const char* nameOrSource, uint32_t glShaderType) {
  if (!nameOrSource) return 0;
  const ShaderGl* gl = shaderGl();
  if (!gl) return 0;
  try {
    return compileWith(*gl, nameOrSource, glShaderType);
  } catch (...) {
    return 0;
  }
}

uint32_t createProgram(const char* vertex, const char* geometry, const char* fragment) {
  const ShaderGl* gl = shaderGl();
  if (!gl || !vertex || !fragment) return 0;
  const gl::GLuint vs = compileShader(vertex, glsl::kVertexShader);
  const gl::GLuint gs = geometry ? compileShader(geometry, glsl::kGeometryShader) : 0;
  const gl::GLuint fs = compileShader(fragment, glsl::kFragmentShader);
  const gl::GLuint shaders[3] = {vs, gs, fs};
  const gl::GLuint program = gl->createProgram();
  gl::GLint linked = 0;
  if (program != 0) {
    if (gl->bindAttribLocation) {
      gl->bindAttribLocation(program, 0, "vertex");
      gl->bindAttribLocation(program, 1, "normal");
      gl->bindAttribLocation(program, 2, "texture");
      gl->bindAttribLocation(program, 3, "tangent");
    }
    // A shader that did not compile is left out (attaching 0 would only raise a GL error in the
    // host's context).
    for (gl::GLuint s : shaders)
      if (s) gl->attachShader(program, s);
    gl->linkProgram(program);
    gl->getProgramiv(program, glsl::kLinkStatus, &linked);
  }
  // Without one of its named shaders a program links with fixed-function stages in their place,
  // which is not the program asked for.
  const bool complete = vs != 0 && fs != 0 && (!geometry || gs != 0);
  if (program != 0 && linked && complete) {
    for (gl::GLuint s : shaders) {
      if (!s) continue;
      gl->detachShader(program, s);
      gl->deleteShader(s);
    }
    return program;
  }
  try {
    std::string log = program ? infoLog(program, gl->getProgramiv, gl->getProgramInfoLog) : std::string();
    if (!complete) {
      log += log.empty() || log.back() == '\n' ? "" : "\n";
      log += "a shader is missing or did not compile";
    }
    appendFailure("Failed to link: %s + %s\nErr: %s", vertex, fragment, log);
  } catch (...) {
  }
  for (gl::GLuint s : shaders) {
    if (!s) continue;
    if (program) gl->detachShader(program, s);
    gl->deleteShader(s);
  }
  if (program) gl->deleteProgram(program);
  return 0;
}

}  // namespace render

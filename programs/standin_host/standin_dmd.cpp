#include "standin_dmd.h"

#include <GL/glext.h>

#include "standin_scene.h"

namespace standin {
namespace {

// OpenGL 2.0 entry points, loaded once a context is current.
struct ShaderCalls {
  PFNGLCREATESHADERPROC createShader = nullptr;
  PFNGLSHADERSOURCEPROC shaderSource = nullptr;
  PFNGLCOMPILESHADERPROC compileShader = nullptr;
  PFNGLGETSHADERIVPROC getShaderiv = nullptr;
  PFNGLGETSHADERINFOLOGPROC getShaderInfoLog = nullptr;
  PFNGLCREATEPROGRAMPROC createProgram = nullptr;
  PFNGLATTACHSHADERPROC attachShader = nullptr;
  PFNGLLINKPROGRAMPROC linkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC getProgramiv = nullptr;
  PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog = nullptr;
  // The host binds its programs through the ARB name, as wglGetProcAddress hands it out.
  PFNGLUSEPROGRAMPROC useProgram = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC getUniformLocation = nullptr;
  PFNGLUNIFORM1IPROC uniform1i = nullptr;
};
ShaderCalls g_gl;

template <typename F>
bool load(F* f, const char* name) {
  *f = reinterpret_cast<F>(reinterpret_cast<void*>(wglGetProcAddress(name)));
  return *f != nullptr;
}

bool loadShaderCalls() {
  return load(&g_gl.createShader, "glCreateShader") && load(&g_gl.shaderSource, "glShaderSource") &&
         load(&g_gl.compileShader, "glCompileShader") && load(&g_gl.getShaderiv, "glGetShaderiv") &&
         load(&g_gl.getShaderInfoLog, "glGetShaderInfoLog") && load(&g_gl.createProgram, "glCreateProgram") &&
         load(&g_gl.attachShader, "glAttachShader") && load(&g_gl.linkProgram, "glLinkProgram") &&
         load(&g_gl.getProgramiv, "glGetProgramiv") && load(&g_gl.getProgramInfoLog, "glGetProgramInfoLog") &&
         load(&g_gl.useProgram, "glUseProgramObjectARB") && load(&g_gl.getUniformLocation, "glGetUniformLocation") &&
         load(&g_gl.uniform1i, "glUniform1i");
}

// The resource texts are not terminated: their lengths go with them.
GLuint compile(GLenum kind, const std::string& source, const char* what, std::string* error) {
  GLuint s = g_gl.createShader(kind);
  const GLchar* text = source.data();
  const GLint length = GLint(source.size());
  g_gl.shaderSource(s, 1, &text, &length);
  g_gl.compileShader(s);
  GLint ok = 0;
  g_gl.getShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return s;
  char log[1024] = {};
  g_gl.getShaderInfoLog(s, sizeof log, nullptr, log);
  *error = std::string(what) + " does not compile: " + log;
  return 0;
}

}  // namespace

std::vector<std::uint8_t> dmdImage() {
  const int w = kDmdColumns * kDmdDotPixels, h = kDmdRows * kDmdDotPixels;
  std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (x % kDmdDotPixels == kDmdDotPixels - 1 || y % kDmdDotPixels == kDmdDotPixels - 1) continue;  // gap
      const std::uint8_t v = dmdDotLit(x / kDmdDotPixels, y / kDmdDotPixels) ? 255 : kDmdUnlitLevel;
      std::uint8_t* p = &rgb[(std::size_t(y) * w + x) * 3];
      p[0] = p[1] = p[2] = v;
    }
  return rgb;
}

bool buildDmdProgram(const std::string& vertexSource, const std::string& fragmentSource, Dmd* dmd,
                     std::string* error) {
  if (!loadShaderCalls()) {
    *error = "OpenGL offers no shader programs";
    return false;
  }
  GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, "SHADERS 514", error);
  GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragmentSource, "SHADERS 515", error) : 0;
  if (!fs) return false;
  GLuint p = g_gl.createProgram();
  g_gl.attachShader(p, vs);
  g_gl.attachShader(p, fs);
  g_gl.linkProgram(p);
  GLint ok = 0;
  g_gl.getProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    g_gl.getProgramInfoLog(p, sizeof log, nullptr, log);
    *error = std::string("SHADERS 514 and 515 do not link: ") + log;
    return false;
  }
  g_gl.useProgram(p);
  g_gl.uniform1i(g_gl.getUniformLocation(p, "tex"), 0);
  g_gl.useProgram(0);
  dmd->program = p;
  return true;
}

void drawDmd(const Dmd& dmd, int windowWidth, int windowHeight) {
  const float w = float(kDmdColumns * kDmdDotPixels), h = float(kDmdRows * kDmdDotPixels);
  const float x0 = float(windowWidth - kDmdMargin) - w, y1 = float(windowHeight - kDmdMargin), y0 = y1 - h;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, dmd.texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  g_gl.useProgram(dmd.program);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex2f(x0, y0);
  glTexCoord2f(1, 1);
  glVertex2f(x0 + w, y0);
  glTexCoord2f(1, 0);
  glVertex2f(x0 + w, y1);
  glTexCoord2f(0, 0);
  glVertex2f(x0, y1);
  glEnd();
  g_gl.useProgram(0);
  glDisable(GL_TEXTURE_2D);
}

}  // namespace standin

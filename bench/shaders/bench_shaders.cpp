// The renderer's 21 programs created and deleted, through the shader library (resource lookup,
// attribute slots, status checks) and through the bare OpenGL calls on the same texts, side by
// side with one Mesa context. Mesa's shader cache is switched off, so every compile is a compile.
#define GL_GLEXT_PROTOTYPES 1
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <memory>

#include "gl_test_context.h"
#include "render/render_shader_library.h"
#include "render/render_shader_texts.h"

namespace {

struct Triple {
  const char* vertex;
  const char* geometry;
  const char* fragment;
};

const Triple kPrograms[] = {
    {"vsRe", nullptr, "fsReUNI"},        {"vsRe", nullptr, "fsReRED"},       {"vsRe", nullptr, "fsRe"},
    {"vsRe", nullptr, "fsReTex"},        {"vsRe", nullptr, "fsReTex2"},      {"vsRe", nullptr, "fsRe_Tex"},
    {"vsRe", nullptr, "fsReTexTex"},     {"vsRe", nullptr, "fsReTex_Tex"},   {"vsRe", nullptr, "fsReLL"},
    {"vsRe", nullptr, "fsRe_LL"},        {"vsRe", nullptr, "fsReTexLL"},     {"vsBall", nullptr, "fsBallDirt"},
    {"vsBall", nullptr, "fsBallRefDirt"}, {"vsBall", nullptr, "fsBallClean"}, {"vsBall", nullptr, "fsBallRefClean"},
    {"vsReTN", nullptr, "fsReTN"},       {"vsReTN", nullptr, "fsReTN_noh"},  {"vsReTN", nullptr, "fsReTNSH"},
    {"vsReTN", nullptr, "fsReTNSH_noh"}, {"vsRe", nullptr, "fsReGrey"},      {"vsReNorm", "gsReNorm", "fsReNorm"},
};

testsupport::GlTestContext& context() {
  static std::unique_ptr<testsupport::GlTestContext> c = [] {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    return std::make_unique<testsupport::GlTestContext>(8, 8);
  }();
  return *c;
}

void BM_LibraryCreatesAllPrograms(benchmark::State& state) {
  if (!context().ok()) return state.SkipWithError(context().error().c_str());
  for (auto _ : state) {
    for (const Triple& t : kPrograms) {
      const GLuint p = render::createProgram(t.vertex, t.geometry, t.fragment);
      if (!p) return state.SkipWithError(t.fragment);
      glDeleteProgram(p);
    }
  }
  state.counters["programs"] = static_cast<double>(std::size(kPrograms));
}
BENCHMARK(BM_LibraryCreatesAllPrograms)->Unit(benchmark::kMillisecond);

GLuint bareShader(const char* name, GLenum type) {
  const char* text = nullptr;
  size_t size = 0;
  render::findShaderText(name, &text, &size);
  const GLint length = static_cast<GLint>(size);
  const GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &text, &length);
  glCompileShader(s);
  return s;
}

void BM_BareCallsCreateAllPrograms(benchmark::State& state) {
  if (!context().ok()) return state.SkipWithError(context().error().c_str());
  for (auto _ : state) {
    for (const Triple& t : kPrograms) {
      const GLuint p = glCreateProgram();
      const GLuint vs = bareShader(t.vertex, GL_VERTEX_SHADER);
      const GLuint gs = t.geometry ? bareShader(t.geometry, GL_GEOMETRY_SHADER) : 0;
      const GLuint fs = bareShader(t.fragment, GL_FRAGMENT_SHADER);
      glAttachShader(p, vs);
      if (gs) glAttachShader(p, gs);
      glAttachShader(p, fs);
      glLinkProgram(p);
      glDeleteShader(vs);
      if (gs) glDeleteShader(gs);
      glDeleteShader(fs);
      glDeleteProgram(p);
    }
  }
}
BENCHMARK(BM_BareCallsCreateAllPrograms)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

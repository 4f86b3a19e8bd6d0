// One host frame of 2,000 lit table objects (Mesa through EGL, natively): per object the host binds
// its texture (every second object has none), sets its colour, pushes, multiplies its matrix, calls
// its display list and pops. Side by side: the calls sent straight to OpenGL (no module), through
// the module's hooks with the renderer off (every list drawn by the host), and with the renderer on
// (each list replaced by a shader draw), with "Use OneShader" on and off. Counted per frame: the
// OpenGL calls that reach the driver, and the program and vertex-array switches.
#define GL_GLEXT_PROTOTYPES 1
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <vector>

#include "camera/camera_frame.h"
#include "camera/camera_tracker.h"
#include "gl_test_context.h"
#include "hud/hud_menu_tree.h"
#include "platform/platform_gl.h"
#include "render/render_draw.h"
#include "render/render_gl.h"
#include "render/render_hooks.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"

namespace {

constexpr int kObjects = 2000;
long g_calls = 0;

// Counts the calls through one entry of a table of entry points.
template <auto Member, typename F>
struct Count;
template <auto Member, typename R, typename... A>
struct Count<Member, R(ZAX_APIENTRY*)(A...)> {
  static inline R(ZAX_APIENTRY* original)(A...) = nullptr;
  static R ZAX_APIENTRY call(A... a) {
    ++g_calls;
    return original(a...);
  }
  template <typename T>
  static void install(T& table) {
    original = table.*Member;
    if (original) table.*Member = call;
  }
};
#define COUNT(table, Type, field) Count<&Type::field, decltype(Type::field)>::install(table)

struct HostVertex {
  float p[3], uv[2], n[3];
};

struct Scene {
  testsupport::GlTestContext ctx{256, 256};
  std::vector<HostVertex> quad;
  uint32_t texture = 0;
  bool ready = false;

  Scene() {
    if (!ctx.ok()) return;
    platform::RealPointers& r = platform::real();
    r = platform::systemGl();
    settings::GlobalBlock& g = settings::globalBlock();
    g.newRendererState = 1;
    g.fileRead = 1;
    settings::ProfileRecord& p = settings::liveProfile();
    settings::setNewRendererDefaults(p);
    p.lightSize = 1;
    p.localNrState = 2;
    camera::setTrackedMatrixMode(GL_MODELVIEW);
    render::resetCapturedData();
    // The table's objects: one small quad each, compiled from the host's interleaved array.
    for (int q = 0; q < 6; ++q) {
      const float x = (q == 1 || q == 2 || q == 4) ? 0.01f : -0.01f;
      const float y = (q == 2 || q == 4 || q == 5) ? 0.01f : -0.01f;
      quad.push_back({{x, y, -5}, {x * 50 + 0.5f, y * 50 + 0.5f}, {0, 0, 1}});
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    const char* base = reinterpret_cast<const char*>(quad.data());
    for (uint32_t list = 1; list <= kObjects; ++list) {
      render::HookNewList(list, GL_COMPILE);
      render::HookVertexPointer(3, GL_FLOAT, 32, base);
      render::HookTexCoordPointer(2, GL_FLOAT, 32, base + 12);
      render::HookNormalPointer(GL_FLOAT, 32, base + 20);
      render::HookDrawArrays(GL_TRIANGLES, 0, 6);
      render::HookEndList();
    }
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    render::initialiseRenderer();
    // Everything the host and the renderer call from here on is counted.
    COUNT(r, platform::RealPointers, glCallList);
    COUNT(r, platform::RealPointers, glBindTexture);
    COUNT(r, platform::RealPointers, glEnable);
    COUNT(r, platform::RealPointers, glDisable);
    COUNT(r, platform::RealPointers, glColor4f);
    COUNT(r, platform::RealPointers, glPushMatrix);
    COUNT(r, platform::RealPointers, glPopMatrix);
    COUNT(r, platform::RealPointers, glMultMatrixf);
    COUNT(r, platform::RealPointers, glTexEnvi);
    render::RendererGl& x = render::rgl();
    COUNT(x, render::RendererGl, DrawElements);
    COUNT(x, render::RendererGl, ActiveTexture);
    COUNT(x, render::RendererGl, UseProgram);
    COUNT(x, render::RendererGl, Uniform1i);
    COUNT(x, render::RendererGl, Uniform1f);
    COUNT(x, render::RendererGl, Uniform3fv);
    COUNT(x, render::RendererGl, Uniform4fv);
    COUNT(x, render::RendererGl, Uniform3iv);
    COUNT(x, render::RendererGl, Uniform4iv);
    COUNT(x, render::RendererGl, UniformMatrix3fv);
    COUNT(x, render::RendererGl, UniformMatrix4fv);
    COUNT(x, render::RendererGl, BindVertexArray);
    ready = render::newRendererRunning();
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

enum class Path { NoModule, RendererOff, RendererOn };

void hostFrame(Path path) {
  const Scene& s = scene();
  platform::RealPointers& r = platform::real();
  const bool hooks = path != Path::NoModule;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, 1, 20);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  camera::modelviewTracker() = camera::ModelviewTracker();
  const float light[4] = {0, 0, 10, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  render::lightChanged(GL_LIGHT0, GL_POSITION, light);
  if (hooks) {
    render::HookEnable(GL_LIGHT0);
    render::HookEnable(GL_LIGHTING);
  } else {
    r.glEnable(GL_LIGHT0);
    r.glEnable(GL_LIGHTING);
  }
  for (int i = 0; i < kObjects; ++i) {
    const bool textured = (i & 1) == 0;
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, (i % 50) * 0.04f - 1, (i / 50) * 0.05f - 1, 0, 1};
    if (hooks) {
      render::HookBindTexture(GL_TEXTURE_2D, textured ? s.texture : 0);
      if (textured) {
        render::HookEnable(GL_TEXTURE_2D);
      } else {
        render::HookDisable(GL_TEXTURE_2D);
      }
      render::HookColor4f(0.8f, 0.7f, 0.6f, 1);
      render::HookPushMatrix();
      camera::HookMultMatrixf(m);
      render::HookCallList(static_cast<uint32_t>(i + 1));
      render::HookPopMatrix();
    } else {
      r.glBindTexture(GL_TEXTURE_2D, textured ? s.texture : 0);
      if (textured) {
        r.glEnable(GL_TEXTURE_2D);
      } else {
        r.glDisable(GL_TEXTURE_2D);
      }
      r.glColor4f(0.8f, 0.7f, 0.6f, 1);
      r.glPushMatrix();
      r.glMultMatrixf(m);
      r.glCallList(static_cast<uint32_t>(i + 1));
      r.glPopMatrix();
    }
  }
  // The end of the frame as the swap runs it: per-frame flags, the drawing flag.
  ++camera::frameCamera().frameNumber;
  if (hooks) {
    render::frameReset();
    render::endOfFrame();
  }
  glFinish();
}

void BM_HostFrame(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ready) {
    state.SkipWithError("no renderer (no Mesa context or programs)");
    return;
  }
  const Path path = static_cast<Path>(state.range(0));
  settings::globalBlock().useOneShader = static_cast<int32_t>(state.range(1));
  render::rendererState().activeValue = path == Path::RendererOn ? 1 : 0;
  render::endOfFrame();
  hostFrame(path);  // warm-up, and the previous frame's counts are published by the next one
  long calls = 0;
  for (auto _ : state) {
    g_calls = 0;
    hostFrame(path);
    calls = g_calls;
  }
  const render::DrawStatistics& st = render::statistics();
  state.counters["GL calls/frame"] = static_cast<double>(calls);
  state.counters["GL calls/draw"] = static_cast<double>(calls) / kObjects;
  state.counters["program switches"] = path == Path::RendererOn ? st.programChanges : 0;
  state.counters["vertex-array switches"] = path == Path::RendererOn ? st.vertexStructureChanges : 0;
}
BENCHMARK(BM_HostFrame)
    ->ArgNames({"path", "oneShader"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

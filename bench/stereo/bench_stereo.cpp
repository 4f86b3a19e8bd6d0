// One host frame (a stand-in scene: a clear and 16 blended window-sized quads, about the overdraw
// of a table) followed by the module's present, for mono, mono with post-processing, and each
// two-eye mode. Counters: milliseconds per host frame and per presented picture (two-eye modes
// show every second frame). Shutter glasses need a quad-buffered context, which Mesa lacks.
#define GL_GLEXT_PROTOTYPES 1
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_frame.h"
#include "gl_test_context.h"
#include "settings/settings_host.h"
#include "platform/platform_gl.h"
#include "render/render_stereo.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"

namespace {

constexpr int kW = 1024, kH = 768;
int ZAX_APIENTRY noSwap(void*) { return 1; }

testsupport::GlTestContext& context() {
  static std::unique_ptr<testsupport::GlTestContext> c = [] {
    auto ctx = std::make_unique<testsupport::GlTestContext>(kW, kH);
    static const std::string folder = (std::filesystem::temp_directory_path() / "zax_bench_stereo").string();
    std::filesystem::create_directories(folder);
    settings::setModuleFolder(folder.c_str());
    settings::HostSettings hs;
    hs.Width = hs.effectiveWidth = kW;
    hs.Height = hs.effectiveHeight = kH;
    settings::setHostSettings(hs);
    platform::real().SwapBuffers = noSwap;
    render::StartStereoOutput();
    return ctx;
  }();
  return *c;
}

void scene(int frame);

// Every mode once before measuring: the driver builds its code for each program at its first draw.
void warmUp() {
  static bool done = false;
  if (done) return;
  done = true;
  settings::GlobalBlock& g = settings::globalBlock();
  camera::frameCamera().stereo3DActive = 1;
  for (int mode = 0; mode < 4; ++mode)
    for (int pp = 0; pp < 2; ++pp)
      for (int variant = 0; variant < 6; ++variant) {
        g.stereoMode = mode, g.ppEnabled = pp, g.anaglyphMode = variant, g.split = variant & 1;
        for (int f = 0; f < 4; ++f) {
          scene(f);
          ++camera::frameCamera().frameNumber;
          render::PresentFrame(nullptr);
        }
      }
  glFinish();
}

void scene(int frame) {
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBegin(GL_QUADS);
  for (int i = 0; i < 16; ++i) {
    glColor4f(0.05f * i, 0.5f, (frame & 1) ? 0.8f : 0.2f, 0.3f);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
  }
  glEnd();
  glDisable(GL_BLEND);
}

// The loop's own wall time, measured beside the framework's.
std::chrono::steady_clock::time_point g_loopStart;
double elapsed(const benchmark::State&) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_loopStart).count();
}

// Arguments: 3D mode (0 mono .. 3 anaglyph), post-processing, anaglyph scheme / split.
void BM_Present(benchmark::State& state) {
  if (!context().ok()) return state.SkipWithError(context().error().c_str());
  warmUp();
  settings::GlobalBlock& g = settings::globalBlock();
  g = settings::defaultGlobalBlock();
  g.stereoMode = static_cast<int>(state.range(0));
  g.ppEnabled = static_cast<int>(state.range(1));
  g.anaglyphMode = static_cast<int>(state.range(2));
  g.split = static_cast<int>(state.range(2));
  camera::frameCamera().stereo3DActive = 1;
  camera::frameCamera().frameNumber = 0;
  int frames = 0;
  g_loopStart = std::chrono::steady_clock::now();
  for (auto _ : state) {
    scene(frames);
    ++camera::frameCamera().frameNumber;
    render::PresentFrame(nullptr);
    glFinish();
    ++frames;
  }
  const double pictures = g.stereoMode == 0 ? frames : frames / 2.0;
  state.counters["frames_per_picture"] = frames / pictures;
  state.counters["ms_per_picture"] =
      benchmark::Counter(pictures * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Each picture's time over the mono picture's of the same run (the first row).
  static double monoSecondsPerPicture = 0;
  const double perPicture = state.iterations() > 0 ? elapsed(state) / pictures : 0;
  if (state.range(0) == 0 && state.range(1) == 0) monoSecondsPerPicture = perPicture;
  if (monoSecondsPerPicture > 0) state.counters["vs_mono"] = perPicture / monoSecondsPerPicture;
}

// Where a two-eye picture's time goes, each part alone over the same window: the host's scene,
// one copy of the whole window into an eye texture (glCopyTexSubImage2D, as the present does), and
// one full-window composition pass of each program with the eye textures bound.
void BM_Part(benchmark::State& state) {
  if (!context().ok()) return state.SkipWithError(context().error().c_str());
  warmUp();
  settings::globalBlock() = settings::defaultGlobalBlock();
  const render::StereoPrograms& p = render::stereoPrograms();
  const int part = static_cast<int>(state.range(0));
  const uint32_t programs[] = {p.anaglyph[0], p.anaglyph[1], p.anaglyph[2], p.anaglyph[3], p.anaglyph[4],
                               p.anaglyph[5], p.interlacedH, p.postProcess};
  scene(0);
  int frames = 0;
  for (auto _ : state) {
    if (part == 0) {
      scene(frames);
    } else if (part == 1) {
      glBindTexture(GL_TEXTURE_2D, render::stereoTextures()[0]);
      glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, kW, kH);
      glBindTexture(GL_TEXTURE_2D, 0);
    } else if (part == 10 || part == 11) {
      glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE);
      render::drawFullScreenPass(part == 10 ? programs[0] : p.anaglyphRed);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    } else {
      render::drawFullScreenPass(programs[part - 2]);
    }
    glFinish();
    ++frames;
  }
}
// 0 scene, 1 copy, 2..7 anaglyph schemes 0..5, 8 interlaced, 9 post-process, 10 the half-colour
// pass writing red alone, 11 the half-colour red program (the one the present draws over the right
// eye) writing red alone.
BENCHMARK(BM_Part)->ArgName("part")->DenseRange(0, 11)->Unit(benchmark::kMillisecond)->UseRealTime();

// One anaglyph picture (two host frames) composed five ways, beside a mono picture (one host
// frame), interleaved: each iteration draws all six in turn (the order rotating), so a shared
// machine's drift weighs on all alike; each two-eye way is reported as the median over iterations
// of its time over the mono picture's of the same iteration. The ways: 0 as the present composes
// every scheme (each eye copied from the back buffer into its texture, one full-window pass); 1 as
// it composes half colour and optimised without post-processing (the left eye copied, red drawn
// over the right eye's frame, which keeps its green and blue); 2 each eye drawn into a framebuffer
// object of its own (depth and stencil included), no copy, one pass into the window; 3 the left
// eye into a framebuffer object, the right into the window, red drawn over it; 4 as 1, red drawn by
// the full composition's program (as the present drew it before it had a red-alone program).
// Ways 1 and 3 draw red with the red-alone program.
void BM_AnaglyphWays(benchmark::State& state) {
  if (!context().ok()) return state.SkipWithError(context().error().c_str());
  warmUp();
  settings::globalBlock() = settings::defaultGlobalBlock();
  const uint32_t pass = render::stereoPrograms().anaglyph[0];
  const uint32_t* eyes = render::stereoTextures();
  // The window: the test context's own framebuffer object (surfaceless EGL has no window).
  GLint window = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &window);
  uint32_t fbo[2], colour[2], depth[2];
  glGenFramebuffers(2, fbo);
  glGenTextures(2, colour);
  glGenRenderbuffers(2, depth);
  for (int e = 0; e < 2; ++e) {
    glBindTexture(GL_TEXTURE_2D, colour[e]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindRenderbuffer(GL_RENDERBUFFER, depth[e]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kW, kH);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo[e]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour[e], 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth[e]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      return state.SkipWithError("framebuffer object incomplete");
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(window));
  glBindTexture(GL_TEXTURE_2D, 0);
  auto copyEye = [&](int e) {
    glBindTexture(GL_TEXTURE_2D, eyes[e]);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, kW, kH);
    glBindTexture(GL_TEXTURE_2D, 0);
  };
  // Red drawn over the window by the red-alone program the present uses (or by the full one).
  const uint32_t red = render::stereoPrograms().anaglyphRed;
  auto redOver = [&](uint32_t left, uint32_t program) {
    const uint32_t leftTwice[2] = {left, left};
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE);
    render::drawFullScreenPassFrom(program, leftTwice);
    glPopAttrib();
  };
  auto picture = [&](int way) {
    switch (way) {
      case 0:
        scene(0), copyEye(0), scene(1), copyEye(1);
        render::drawFullScreenPassFrom(pass, eyes);
        break;
      case 1:
        scene(0), copyEye(0), scene(1);
        redOver(eyes[0], red);
        break;
      case 2:
        glBindFramebuffer(GL_FRAMEBUFFER, fbo[0]);
        scene(0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo[1]);
        scene(1);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(window));
        render::drawFullScreenPassFrom(pass, colour);
        break;
      case 3:
        glBindFramebuffer(GL_FRAMEBUFFER, fbo[0]);
        scene(0);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(window));
        scene(1);
        redOver(colour[0], red);
        break;
      case 4:
        scene(0), copyEye(0), scene(1);
        redOver(eyes[0], pass);
        break;
      default:
        scene(0);  // mono
    }
    glFinish();
  };
  constexpr int kWays = 5;  // and the mono picture after them
  std::vector<double> ratios[kWays];
  int iteration = 0;
  for (auto _ : state) {
    double seconds[kWays + 1] = {};
    for (int k = 0; k <= kWays; ++k) {
      const int way = (k + iteration) % (kWays + 1);
      const auto t0 = std::chrono::steady_clock::now();
      picture(way);
      seconds[way] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    for (int w = 0; w < kWays; ++w) ratios[w].push_back(seconds[w] / seconds[kWays]);
    ++iteration;
  }
  for (int w = 0; w < kWays; ++w) {
    std::sort(ratios[w].begin(), ratios[w].end());
    if (!ratios[w].empty()) state.counters["way" + std::to_string(w) + "_vs_mono"] = ratios[w][ratios[w].size() / 2];
  }
  glDeleteFramebuffers(2, fbo);
  glDeleteRenderbuffers(2, depth);
  glDeleteTextures(2, colour);
}
BENCHMARK(BM_AnaglyphWays)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(20);

BENCHMARK(BM_Present)
    ->ArgNames({"mode", "pp", "variant"})
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({2, 0, 1})
    ->Args({3, 0, 0})
    ->Args({3, 1, 0})
    ->Args({3, 0, 1})
    ->Args({3, 0, 2})
    ->Args({3, 0, 3})
    ->Args({3, 0, 4})
    ->Args({3, 0, 5})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// A snapshot of a 1920 x 1080 window (Mesa through EGL, natively): the time the host's frame waits
// (the back buffer read, the playfield turned 90 degrees, the file's name taken and the picture
// queued) against the whole snapshot with its PNG written, which happens on the writer's thread.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <string>

#include "gl_test_context.h"
#include "platform/platform_contexts.h"
#include "settings/settings_host.h"
#include "hud/hud_keys.h"
#include "hud/hud_overlay.h"
#include "platform/platform_gl.h"
#include "platform/platform_screen_messages.h"
#include "render/render_snapshot.h"
#include "render/render_snapshot_writer.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "temp_folder.h"

namespace {

constexpr int kW = 1920, kH = 1080;

struct Window {
  testsupport::GlTestContext ctx{kW, kH};
  std::string dir = testsupport::makeTempDir("zax-snapbench-");
  Window() {
    if (!ctx.ok() || dir.empty()) return;
    platform::real() = platform::systemGl();
    settings::setModuleFolder(dir.c_str());
    settings::setTableName("bench");
    settings::globalBlock().snapshotRotate = 1;
    settings::HostSettings hs = settings::hostSettings();
    hs.Width = kW;
    hs.Height = kH;
    settings::setHostSettings(hs);
    platform::contextTable().active = 1;
    // A picture with some detail for the encoder: coloured bands.
    glEnable(GL_SCISSOR_TEST);
    for (int i = 0; i < 64; ++i) {
      glScissor(i * kW / 64, 0, kW / 64, kH);
      glClearColor(float(i % 7) / 6, float(i % 5) / 4, float(i % 3) / 2, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    glFinish();
  }
  bool ok() const { return ctx.ok() && !dir.empty(); }
};

Window& window() {
  static Window w;
  return w;
}

void keepMessagesShort() {
  render::collectSnapshotWrites([](bool) {});
  platform::clearMessages();
}

void BM_SnapshotOnTheHostsThread(benchmark::State& state) {
  if (!window().ok()) return state.SkipWithError("no OpenGL context");
  for (auto _ : state) {
    render::TakeSnapshot();
    state.PauseTiming();
    render::finishSnapshotWrites();
    keepMessagesShort();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SnapshotOnTheHostsThread)->Unit(benchmark::kMillisecond);

void BM_SnapshotWithItsFileWritten(benchmark::State& state) {
  if (!window().ok()) return state.SkipWithError("no OpenGL context");
  for (auto _ : state) {
    render::TakeSnapshot();
    render::finishSnapshotWrites();
    state.PauseTiming();
    keepMessagesShort();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SnapshotWithItsFileWritten)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The camera images' per-frame cost with Mesa natively: one 640 x 480 image reported and uploaded
// each frame, with and without pixel-buffer objects (glFinish after each frame, so the driver's
// copy is counted), and the plug-in export's red-blue swap of image 3 into image 2.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstring>

#include "gl_test_context.h"
#include "platform/platform_gl.h"
#include "tracking/tracking_cam_images.h"
#include "zax_plugin.h"

namespace {

void BM_UploadImage2(benchmark::State& state) {
  testsupport::GlTestContext ctx(64, 64);
  if (!ctx.ok()) {
    state.SkipWithError("no GL context");
    return;
  }
  platform::real() = platform::systemGl();
  if (state.range(0) == 0) {
    platform::RealPointers& g = platform::real();
    g.glGenBuffers = nullptr;
    g.glBindBuffer = nullptr;
    g.glBufferData = nullptr;
    g.glMapBuffer = nullptr;
    g.glUnmapBuffer = nullptr;
    g.glDeleteBuffers = nullptr;
  }
  tracking::CreateCamImageTextures();
  uint8_t* image = ZAX_get_cam_buffer(2);
  std::memset(image, 0x5a, tracking::camImageBytes(2));
  for (auto _ : state) {
    ZAX_get_cam_update_completed(2);
    tracking::UploadCamImages();
    glFinish();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(tracking::camImageBytes(2)));
  tracking::ReleaseCamImages();
  platform::real() = platform::systemGl();
}
BENCHMARK(BM_UploadImage2)->Arg(0)->Arg(1)->ArgName("bufferObjects")->Unit(benchmark::kMicrosecond);

void BM_UpdateCompletedSwapsThreeIntoTwo(benchmark::State& state) {
  std::memset(ZAX_get_cam_buffer(3), 0x33, tracking::camImageBytes(3));
  for (auto _ : state) benchmark::DoNotOptimize(ZAX_get_cam_update_completed(3));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(tracking::camImageBytes(3)));
  tracking::freeCamImageBuffers();
}
BENCHMARK(BM_UpdateCompletedSwapsThreeIntoTwo)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();

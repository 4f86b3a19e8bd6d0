// CPU cost the module adds to a host frame: the host's arcade frame call sequence (projection,
// view, light 0, then per object a push, translate, rotate, scale, pop, and the end of the frame)
// issued through the module's hook bodies, against the same sequence sent straight to the
// OpenGL table. The OpenGL functions are empty, so the difference is the module's own work.
#include <benchmark/benchmark.h>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "camera/camera_tracker.h"
#include "platform/platform_gl.h"
#include "host/host_lifecycle.h"
#include "settings/settings_host.h"
#include "settings/settings_records.h"

namespace {

constexpr int kObjects = 300;  // table objects placed per frame

void nop0() {}
void nop1u(gl::GLenum) {}
void nop3f(float, float, float) {}
void nop3d(double, double, double) {}
void nop4f(float, float, float, float) {}
void nopM(const float*) {}
void nop6d(double, double, double, double, double, double) {}
void nopLv(gl::GLenum, gl::GLenum, const float*) {}
void nopLf(gl::GLenum, gl::GLenum, float) {}
void nopVp(int, int, int, int) {}
void getM(gl::GLenum, float* m) { camera::identity(m); }
int swap(void*) { return 1; }
int mc(void*, void*) { return 1; }

void install() {
  platform::RealPointers& r = platform::real();
  r.glMultMatrixf = nopM;
  r.glLoadMatrixf = nopM;
  r.glTranslated = nop3d;
  r.glScaled = nop3d;
  r.glTranslatef = nop3f;
  r.glScalef = nop3f;
  r.glRotatef = nop4f;
  r.glLightfv = nopLv;
  r.glLightf = nopLf;
  r.glOrtho = nop6d;
  r.glFrustum = nop6d;
  r.glMatrixMode = nop1u;
  r.glPushMatrix = nop0;
  r.glPopMatrix = nop0;
  r.glLoadIdentity = nop0;
  r.glGetFloatv = getM;
  r.glViewport = nopVp;
  r.glDisable = nop1u;
  r.glClear = nop1u;
  r.SwapBuffers = swap;
  r.wglMakeCurrent = mc;
  // This camera position matches the translation by (0, -500, -650) that both frames apply.
  const double cam[3] = {0, 500, 650};
  settings::liveProfile() = settings::newDefaultProfile(cam, false);
  settings::liveProfile().cameraMode = 2;
  settings::setHostSettings(settings::HostSettings{});
  camera::setTableDimensions(500, 1000, 40, 120);
  camera::ComputeExpectedArcadeOrientation();
  host::resetLifecycle();
  host::startupFlags().firstSwapDone = 1;
  host::startupFlags().systemInitialised = 1;
}

// Position of light 0; w = 1 makes it a positional light.
const float kLight[4] = {0, 1000, 300, 1};

// Each run calls install again, so the two benchmarks start from the same state.
void BM_FrameThroughHooks(benchmark::State& state) {
  install();
  const float* rot = camera::frameCamera().expectedArcadeOrientation;
  for (auto _ : state) {
    camera::HookMatrixMode(gl::kProjection);
    camera::HookLoadIdentity();
    camera::HookOrtho(0, 1024, 0, 768, 1, 10000);
    camera::HookMatrixMode(gl::kModelview);
    camera::HookLoadIdentity();
    camera::HookMultMatrixf(rot);
    camera::HookTranslated(0, -500, -650);
    camera::HookLightfv(gl::kLight0, gl::kPosition, kLight);
    for (int i = 0; i < kObjects; ++i) {
      camera::HookPushMatrix();
      camera::HookTranslatef(float(i), 2, 3);
      camera::HookRotatef(30, 0, 0, 1);
      camera::HookScalef(1, 1, 1);
      camera::HookPopMatrix();
    }
    host::OnSwapBuffers(nullptr);
  }
}
BENCHMARK(BM_FrameThroughHooks);

void BM_FrameDirect(benchmark::State& state) {
  install();
  platform::RealPointers& r = platform::real();
  const float* rot = camera::frameCamera().expectedArcadeOrientation;
  for (auto _ : state) {
    r.glMatrixMode(gl::kProjection);
    r.glLoadIdentity();
    r.glOrtho(0, 1024, 0, 768, 1, 10000);
    r.glMatrixMode(gl::kModelview);
    r.glLoadIdentity();
    r.glMultMatrixf(rot);
    r.glTranslated(0, -500, -650);
    r.glLightfv(gl::kLight0, gl::kPosition, kLight);
    for (int i = 0; i < kObjects; ++i) {
      r.glPushMatrix();
      r.glTranslatef(float(i), 2, 3);
      r.glRotatef(30, 0, 0, 1);
      r.glScalef(1, 1, 1);
      r.glPopMatrix();
    }
    r.SwapBuffers(nullptr);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameDirect);

}  // namespace

BENCHMARK_MAIN();

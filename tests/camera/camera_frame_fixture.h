#pragma once
// The camera's frame as the host drives it: a recording OpenGL table, default settings, a Static
// Cam away from the host's camera, and the host's arcade view as one call.
#include <gtest/gtest.h>

#include <cmath>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "camera/camera_renderer_entries.h"
#include "camera/camera_tracker.h"
#include "host/host_lifecycle.h"
#include "platform/platform_gl.h"
#include "recording_gl.h"
#include "settings/settings_host.h"
#include "settings/settings_records.h"
#include "tracking/tracking_manager.h"

namespace camera_test {

using namespace camera;

class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    testgl::install();
    host::resetLifecycle();
    camera::rendererEntries() = camera::RendererEntries{};
    settings::HostSettings hs;  // arcade camera (0, 500, 650), 1024 x 768
    settings::setHostSettings(hs);
    settings::globalBlock() = settings::defaultGlobalBlock();
    tracking::resetTrackerManager();
    const double cam[3] = {0, 500, 650};
    settings::liveProfile() = settings::newDefaultProfile(cam, false);
    resetTableDimensions();
    resetFrameCamera();
    // A frame after the first: "once per frame" marks start at -1, the first frame's number.
    frameCamera().frameNumber = 3;
    modelviewTracker().TrackerResetToBase();
    setTrackedMatrixMode(gl::kModelview);
    ComputeExpectedArcadeOrientation();
    // A Static Cam away from the host camera, so the build's own translations differ from the host's.
    settings::liveProfile().camPos[0] = 40;
    settings::liveProfile().camPos[1] = 600;
    settings::liveProfile().camPos[2] = 700;
  }

  // The host's arcade view: orthographic projection, its rotation, then its translation.
  // Each call is a new frame: the head position is computed once per frame.
  void hostArcadeFrame(const double t[3], const float* orientation = nullptr) {
    ++frameCamera().frameNumber;
    HookMatrixMode(gl::kProjection);
    HookLoadIdentity();
    HookOrtho(0, 1024, 0, 768, 1, 10000);
    HookMatrixMode(gl::kModelview);
    HookLoadIdentity();
    HookMultMatrixf(orientation ? orientation : frameCamera().expectedArcadeOrientation);
    HookTranslated(t[0], t[1], t[2]);
  }
  bool hostTranslationPassed() {
    for (const auto& c : testgl::callsNamed("glTranslated"))
      if (std::fabs(c.args[1] + 500) < 0.01) return true;
    return false;
  }
};

}  // namespace camera_test

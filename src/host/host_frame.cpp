// The end of each window's frame, in the order the module works through it.
#include "host/host_frame.h"

#include <cstring>

#include "camera/camera_frame.h"
#include "filters/filter_pipeline.h"
#include "host/host_lifecycle.h"
#include "hud/hud_frame.h"
#include "hud/hud_keys.h"
#include "platform/platform_contexts.h"
#include "platform/platform_gl.h"
#include "render/render_draw.h"
#include "render/render_hooks.h"
#include "render/render_snapshot.h"
#include "render/render_stereo.h"
#include "settings/settings_host.h"
#include "settings/settings_store.h"
#include "tracking/tracking_cam_images.h"

namespace host {
using platform::real;

namespace {
// Buffer of the extended frame-rate line (the suffix itself is the filter stage's status text).
constexpr int kStatusLineSize = 1024;

// The main window's context whose depth buffer waits to be cleared (null: none).
void* g_depthClearFor = nullptr;

bool pendingHere() {
  if (!g_depthClearFor) return false;
  void *dc = nullptr, *rc = nullptr;
  platform::lastMadeCurrent(dc, rc);
  return rc == g_depthClearFor;
}
}  // namespace

void BeforeHostDraws() {
  if (!pendingHere()) return;
  g_depthClearFor = nullptr;
  real().glClear(gl::kDepthBufferBit);
}

void OnClearPending(uint32_t mask) {
  if (!pendingHere()) return;
  if (mask & gl::kDepthBufferBit) g_depthClearFor = nullptr;  // the host's clear does it
  else BeforeHostDraws();
}

void ForgetPendingClear(void* rc) {
  if (rc == g_depthClearFor) g_depthClearFor = nullptr;
}

void OnBegin(uint32_t mode) {
  BeforeHostDraws();
  render::HookBegin(mode);
}

bool BeforeCallList(uint32_t list) {
  BeforeHostDraws();
  return render::HookCallListBeforeHostCall(list);
}


void OnDrawArrays(uint32_t mode, int32_t first, int32_t count) {
  BeforeHostDraws();
  render::HookDrawArrays(mode, first, count);
}

void OnDrawElements(uint32_t mode, int32_t count, uint32_t type, const void* indices) {
  if (platform::ownDrawing()) {
    real().glDrawElements(mode, count, type, indices);
    return;
  }
  BeforeHostDraws();
  render::HookDrawElements(mode, count, type, indices);
}

void EndOfFrame(void* dc) {
  real().glDisable(gl::kFramebufferSrgb);
  camera::enterSwap();
  render::frameReset();
  settings::saveTableXmlIfRequested();
  render::takeSnapshotIfRequested(dc);

  const platform::HostContextTable& table = platform::contextTable();
  if (platform::roleOf(table, dc) != platform::kRoleMain) {
    real().SwapBuffers(dc);
    if (table.active > 0 && OnMakeCurrent(table.dc[0], table.rc[0]) &&
        // Swapped in the middle of the main window's frame, which goes on: its depth buffer is
        // the host's.
        !camera::mainFrameOpen())
      g_depthClearFor = table.rc[0];
  } else {
    // What the frame did not draw needs no clear: after the swap the depth buffer is undefined.
    g_depthClearFor = nullptr;
    camera::closeMainFrame();
    settings::syncProfile();
    // The overlay frame starts with the host's screen as the registry gives it.
    const settings::HostSettings& hs = settings::hostSettings();
    hud::setHostScreen(hs.Width, hs.Height, hs.RotateDegrees);
    hud::hudBeginFrame();
    hud::pollKeys();
    hud::drawOverlay();
    render::frameStep();
    hud::hudEndFrame();
    camera::advanceFrame();
    tracking::UploadCamImages();
    // Without a stereo output the picture is presented as it is.
    if (!render::PresentFrame(dc)) real().SwapBuffers(dc);
  }

  camera::leaveSwap();
  if (render::isSetUp()) render::endOfFrame();
}

void OnMultMatrixf(const float* m) {
  OnMultMatrixSeen();
  camera::HookMultMatrixf(m);
}

void OnCallLists(int32_t n, uint32_t type, const void* lists) {
  BeforeHostDraws();
  if (!camera::insideSwap() && render::isSetUp() && n > 10 && lists && type == gl::kUnsignedByte &&
      std::memcmp(lists, "Fps: ", 5) == 0) {
    const char* text = filters::statusSuffix;
    const size_t suffix = strnlen(text, filters::kStatusSuffixSize - 1);
    char line[kStatusLineSize];
    // A line that does not fit with the suffix and a terminator goes on unextended.
    if (static_cast<size_t>(n) + suffix + 1 <= sizeof line) {
      std::memcpy(line, lists, static_cast<size_t>(n));
      std::memcpy(line + n, text, suffix);
      line[static_cast<size_t>(n) + suffix] = '\0';
      real().glCallLists(n + static_cast<int32_t>(suffix), type, line);
      return;
    }
  }
  real().glCallLists(n, type, lists);
}

}  // namespace host

#pragma once
// The start-up and shutdown sequences through the assembled module, over the recording OpenGL.
// The recording hands out texture names, so the camera images are made and deleted where the
// sequences do it; the renderer and the stereo output find no OpenGL 2.0 and start without
// programs. The Windows-only steps are fakes, and two plug-ins (one of the other kind, one tracker
// for camera mode 5) say when they start and stop. Each of them adds a note to the recorded calls,
// so one list shows the OpenGL calls and the steps in the order they came.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "../camera/recording_gl.h"
#include "camera/camera_frame.h"
#include "host/host_assembly.h"
#include "host/host_lifecycle.h"
#include "hud/hud_menu_nav.h"
#include "platform/platform_gl.h"
#include "plugins/plugin_registry.h"
#include "render/render_gl.h"
#include "render/render_stereo_gl.h"
#include "settings/settings_host.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "settings/settings_writer.h"
#include "support/temp_folder.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_wiimote_pair.h"

namespace lifecycletest {

constexpr uint32_t kTrackerId = 0x22;        // the tracker plug-in of camera mode 5
constexpr uint32_t kOtherPluginId = 0x4001;  // a plug-in of the other kind

// A note among the recorded calls; its argument is the device context current at that moment.
inline void note(const char* name) {
  testgl::state().calls.push_back(
      {name, {static_cast<double>(reinterpret_cast<uintptr_t>(testgl::state().lastMakeCurrentDc))}});
}

// The recorded calls with one of the given names, in order.
inline std::vector<std::string> recorded(std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const testgl::Call& c : testgl::state().calls)
    for (const char* n : names)
      if (c.name == n) out.push_back(c.name);
  return out;
}

#define LT_APIENTRY ZAX_APIENTRY
inline void LT_APIENTRY genTextures(gl::GLsizei n, gl::GLuint* names) {
  static gl::GLuint next = 0;
  for (gl::GLsizei i = 0; i < n; ++i) names[i] = ++next;
  note("glGenTextures");
}
inline void LT_APIENTRY deleteTextures(gl::GLsizei, const gl::GLuint*) { note("glDeleteTextures"); }
inline void LT_APIENTRY genBuffers(gl::GLsizei n, gl::GLuint* names) {
  for (gl::GLsizei i = 0; i < n; ++i) names[i] = static_cast<gl::GLuint>(100 + i);
  note("glGenBuffers");
}
inline void LT_APIENTRY bindBuffer(gl::GLenum, gl::GLuint) {}
inline void LT_APIENTRY bufferData(gl::GLenum, intptr_t, const void*, gl::GLenum) {}
inline void* LT_APIENTRY mapBuffer(gl::GLenum, gl::GLenum) { return nullptr; }
inline gl::GLboolean LT_APIENTRY unmapBuffer(gl::GLenum) { return 1; }
inline void LT_APIENTRY deleteBuffers(gl::GLsizei, const gl::GLuint*) { note("glDeleteBuffers"); }
#undef LT_APIENTRY

// The extension loader's fake: it hands out the buffer-object entry points, as GLEW does.
inline bool g_extensionsLoad = true;
inline bool initExtensionLoader() {
  note("initExtensionLoader");
  platform::RealPointers& r = platform::real();
  r.glGenBuffers = g_extensionsLoad ? genBuffers : nullptr;
  r.glBindBuffer = g_extensionsLoad ? bindBuffer : nullptr;
  r.glBufferData = g_extensionsLoad ? bufferData : nullptr;
  r.glMapBuffer = g_extensionsLoad ? mapBuffer : nullptr;
  r.glUnmapBuffer = g_extensionsLoad ? unmapBuffer : nullptr;
  r.glDeleteBuffers = g_extensionsLoad ? deleteBuffers : nullptr;
  return g_extensionsLoad;
}

// Windows whose device context is in this list have the player's title.
inline std::vector<void*> g_playerWindows;

inline void installFakeSteps() {
  host::LifecycleEntries& e = host::lifecycleEntries();
  e.initExtensionLoader = initExtensionLoader;
  e.initExtensionLoaderWgl = [] { note("initExtensionLoaderWgl"); };
  e.startRenderingEngine = [](void*, const char*) {
    note("startRenderingEngine");
    return engine::EngineStart::Ready;
  };
  e.releaseEngineModels = [] { note("releaseEngineModels"); };
  e.isPlayerWindow = [](void* dc) {
    for (void* w : g_playerWindows)
      if (w == dc) return true;
    return false;
  };
  e.bringPlayerWindowToFront = [](const platform::HostContextTable&) { note("bringPlayerWindowToFront"); };
}

inline void addPlugins() {
  plugins::PluginRecord other;
  other.identifier = kOtherPluginId;
  other.start = [] { note("plugin start"); };
  other.stop = [] { note("plugin stop"); };
  plugins::pluginRegistry().add(other);
  plugins::PluginRecord tracker;
  tracker.identifier = kTrackerId;
  tracker.title = "#c777#Plugin:#r160# #cfff#Tracker";
  tracker.start = [] { note("tracker start"); };
  tracker.stop = [] { note("tracker stop"); };
  plugins::pluginRegistry().add(tracker);
}

// Every subsystem at its start state, the module assembled as its attach does it, its folder an
// empty temporary one, the host's registry camera and the default settings live.
class AssembledLifecycle {
 public:
  AssembledLifecycle() {
    folder_ = testsupport::makeTempDir("zax-lifecycle-");
    testgl::install();
    platform::RealPointers& r = platform::real();
    r.glGenTextures = genTextures;
    r.glDeleteTextures = deleteTextures;
    static const render::RendererGl noRendererGl{};
    render::provideRendererGl(&noRendererGl, nullptr);
#ifndef _WIN32
    stereoGl_ = render::nativeStereoGl();
    render::nativeStereoGl().genFramebuffers = nullptr;
#endif
    host::resetLifecycle();
    camera::resetFrameCamera();
    settings::resetStore();
    plugins::pluginRegistry().clear();
    tracking::resetTrackerManager();
    settings::setHostSettings(settings::HostSettings{});
    host::AssembleModule();
    settings::setModuleFolder(folder_.string().c_str());
    settings::globalBlock() = settings::defaultGlobalBlock();
    const double cam[3] = {0, 500, 650};
    settings::liveProfile() = settings::newDefaultProfile(cam, false);
    g_extensionsLoad = true;
    g_playerWindows.clear();
    installFakeSteps();
    addPlugins();
  }
  ~AssembledLifecycle() {
    tracking::stopWiimotes();
    settings::flushPendingSaves();
    host::lifecycleEntries() = host::LifecycleEntries{};
    plugins::pluginRegistry().clear();
    render::provideRendererGl(nullptr, nullptr);
#ifndef _WIN32
    render::nativeStereoGl() = stereoGl_;
#endif
    settings::resetStore();
    host::resetLifecycle();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
#ifndef _WIN32
  render::StereoGl stereoGl_{};
#endif
};

}  // namespace lifecycletest

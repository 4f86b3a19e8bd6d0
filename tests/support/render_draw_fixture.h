#pragma once
// The renderer's hooks without OpenGL output: the real-pointer table records the calls that reach
// OpenGL (lists called, matrices multiplied, texture names given), the renderer's own entry points
// do nothing, and the settings, camera and renderer state start as a table's first frame has them.
#include <gtest/gtest.h>

#include <vector>

#include "camera/camera_frame.h"
#include "camera/camera_renderer_entries.h"
#include "camera/camera_tracker.h"
#include "platform/platform_gl.h"
#include "render/render_contexts.h"
#include "render/render_draw.h"
#include "render/render_gl.h"
#include "render/render_state.h"
#include "settings/settings_host.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"

namespace drawtest {

using namespace render;

inline std::vector<uint32_t> g_lists;        // lists that reached the real glCallList
inline std::vector<std::vector<float>> g_mult;  // matrices that reached the real glMultMatrixf
inline uint32_t g_nextTexture = 0;  // the name the host's glGenTextures gives

inline void ZAX_APIENTRY recordCallList(uint32_t list) { g_lists.push_back(list); }
inline void ZAX_APIENTRY recordMult(const float* m) { g_mult.emplace_back(m, m + 16); }
inline void ZAX_APIENTRY giveTexture(int32_t n, uint32_t* names) {
  for (int32_t i = 0; i < n; ++i) names[i] = g_nextTexture;
}
inline void ZAX_APIENTRY nothing0() {}
inline void ZAX_APIENTRY nothing1(uint32_t) {}
inline void ZAX_APIENTRY nothing2(uint32_t, uint32_t) {}
inline void ZAX_APIENTRY nothingF(float, float, float, float) {}
inline void ZAX_APIENTRY nothingI(uint32_t, uint32_t, int32_t) {}
inline void ZAX_APIENTRY nothingGen(uint32_t, uint32_t, float) {}

class Draw : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::real();
    platform::RealPointers& r = platform::real();
    r = platform::RealPointers{};
    r.glCallList = recordCallList;
    r.glMultMatrixf = recordMult;
    r.glGenTextures = giveTexture;
    r.glPushMatrix = nothing0;
    r.glPopMatrix = nothing0;
    r.glNewList = nothing2;
    r.glEndList = nothing0;
    r.glEnable = nothing1;
    r.glDisable = nothing1;
    r.glBindTexture = nothing2;
    r.glMatrixMode = nothing1;
    r.glLoadIdentity = nothing0;
    r.glTranslatef = [](float, float, float) ZAX_APIENTRY {};
    r.glRotatef = nothingF;
    r.glColor4fv = [](const float*) ZAX_APIENTRY {};
    r.glMaterialf = [](uint32_t, uint32_t, float) ZAX_APIENTRY {};
    r.glTexEnvi = nothingI;
    r.glTexGenf = nothingGen;
    g_lists.clear();
    g_mult.clear();
    mirror() = MirrorState{};
    rendererState() = RendererState{};
    // The renderer's own entry points do nothing here (no shader draw is made in these tests).
    RendererGl& x = rgl();
    x = RendererGl{};
    x.ActiveTexture = nothing1;
    x.UseProgram = nothing1;
    x.BindVertexArray = nothing1;
    x.DepthMask = [](uint8_t) ZAX_APIENTRY {};
    x.TexGeni = nothingI;
    rendererState().glReady = true;
    resetContexts();
    settings::globalBlock().newRendererState = 1;
    settings::globalBlock().dontDrawInvisible = 1;
    settings::globalBlock().useOneShader = 0;
    settings::liveProfile().localNrState = 2;
    settings::setHostSettings(settings::HostSettings{});
    camera::resetFrameCamera();
    // The camera's hooks reach the ball recogniser as the module's assembly connects them.
    camera::rendererEntries().ballMultMatrix = ballMultMatrix;
    camera::rendererEntries().ballTranslate = ballTranslate;
    camera::rendererEntries().ballReset = ballReset;
    camera::setTrackedMatrixMode(gl::kModelview);
    camera::modelviewTracker() = camera::ModelviewTracker();
  }
  void TearDown() override {
    platform::real() = saved_;
    rgl() = RendererGl{};
    camera::rendererEntries() = camera::RendererEntries{};
    rendererState() = RendererState{};
    mirror() = MirrorState{};
    resetContexts();
  }
  // Renderer active for the context and drawing.
  static void drawing() {
    rendererState().activeValue = 1;
    rendererState().drawingFlag = true;
  }
  static void enableUnit(int unit, uint32_t texture, uint32_t env, uint32_t gen = 0) {
    mirror().activeTexture = glc::kTexture0 + static_cast<uint32_t>(unit);
    recordEnable(glc::kTexture2D, true);
    recordBindTexture(glc::kTexture2D, texture);
    recordTexEnv(glc::kTextureEnv, glc::kTextureEnvMode, static_cast<int32_t>(env));
    if (gen) {
      recordEnable(glc::kTextureGenS, true);
      recordTexGen(glc::kS, glc::kTextureGenMode, static_cast<float>(gen));
    }
    mirror().activeTexture = glc::kTexture0;
  }
  platform::RealPointers saved_;
};

}  // namespace drawtest

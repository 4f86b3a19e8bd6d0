// Replacement models through the renderer's interceptions, with a stand-in rendering engine: the
// executor and the queue, loading once for a table with the version constant, REMOVE reaching the
// draw interception, the draw points in and around the host's mirrored pass, and the lights.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "camera/camera_tracker.h"
#include "host/host_lifecycle.h"
#include "platform/platform_gl.h"
#include "render/render_draw.h"
#include "render/render_gl.h"
#include "render/render_hooks.h"
#include "render/render_models.h"
#include "render/render_state.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "table/table_script.h"

namespace {

using namespace render;

struct DrawnPass {
  ModelCull cull;
  float ambientAlpha;
  float view[16];
  std::vector<uint32_t> instances;
};
std::vector<DrawnPass> g_passes;
std::vector<uint32_t> g_lists;
std::map<std::string, std::vector<float>> g_uniforms;
int g_starts = 0, g_releases = 0;
bool g_engineThere = true;
const table::EngineModel kModel{{-1, 0, -1}, {1, 2, 1}, {1.0}, 10};

// The table has no images here: the engine's start stands in for the archive the scan would find.
bool start() {
  ++g_starts;
  if (g_engineThere) modelScene().addGroup("Robot", 0, 1);
  return g_engineThere;
}
int32_t modelCount() { return 1; }
const table::EngineModel* model(int32_t i) { return i == 0 ? &kModel : nullptr; }
void draw(const ModelDrawPass& p, const ModelDrawItem* items, size_t n) {
  DrawnPass d{p.cull, p.ambientAlpha, {}, {}};
  std::memcpy(d.view, p.view, sizeof d.view);
  for (size_t i = 0; i < n; ++i) d.instances.push_back(items[i].instance);
  g_passes.push_back(d);
}
void setUniform(const char* name, const float* v, int32_t n) { g_uniforms[name].assign(v, v + n); }
void setUniformInt(const char* name, int32_t v) { g_uniforms[name].assign(1, static_cast<float>(v)); }
void releaseAll() { ++g_releases; }

void ZAX_APIENTRY recordCallList(uint32_t list) { g_lists.push_back(list); }
void ZAX_APIENTRY nothing1(uint32_t) {}
void ZAX_APIENTRY nothing2(uint32_t, uint32_t) {}
void ZAX_APIENTRY nothingMaterial(uint32_t, uint32_t, const float*) {}
void ZAX_APIENTRY projection(uint32_t, float* m) { camera::identity(m); }

class Models : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::real();
    platform::RealPointers& r = platform::real();
    r = platform::RealPointers{};
    r.glCallList = recordCallList;
    r.glEnable = nothing1;
    r.glDisable = nothing1;
    r.glBindTexture = nothing2;
    r.glDepthFunc = nothing1;
    r.glColor4f = [](float, float, float, float) ZAX_APIENTRY {};
    r.glMaterialfv = nothingMaterial;
    r.glGetFloatv = projection;
    rgl() = RendererGl{};
    mirror() = MirrorState{};
    rendererState() = RendererState{};
    textureCatalogue().clear();
    camera::resetFrameCamera();
    camera::modelviewTracker() = camera::ModelviewTracker();
    camera::identity(camera::frameCamera().savedViewMatrix);
    g_passes.clear();
    g_lists.clear();
    g_uniforms.clear();
    g_starts = g_releases = 0;
    g_engineThere = true;
    ModelEngineEntries& ops = modelEngineEntries();
    ops = ModelEngineEntries{};
    ops.start = start;
    ops.modelCount = modelCount;
    ops.model = model;
    ops.draw = draw;
    ops.setUniform = setUniform;
    ops.setUniformInt = setUniformInt;
    ops.releaseAll = releaseAll;
    resetModels();
    std::u16string out;
    table::RewriteParsedScript(u"Const ZAX_VERSION = 0\n", out);
  }
  void TearDown() override {
    host::resetLifecycle();
    resetModels();
    modelEngineEntries() = ModelEngineEntries{};
    table::resetVersionConstantDeclared();
    platform::real() = saved_;
    textureCatalogue().clear();
    mirror() = MirrorState{};
  }
  // Commands sent before loading, then the first frame.
  void ready(const std::vector<const char*>& commands) {
    for (const char* c : commands) executeModelCommand(c);
    frameStep();
    ASSERT_EQ(modelsState(), ModelsState::Ready);
  }
  static void nextFrame() { ++camera::frameCamera().frameNumber; }
  static uint32_t id(const char* name) { return modelScene().instance(name)->id; }
  platform::RealPointers saved_;
};

TEST_F(Models, CommandsWaitForTheFirstFrameAfterLoadingAndRunInOrder) {
  ready({" CREATE Robot a 1 0 0 0 0 0", " POSITION a 5 6 7", " CREATE Robot a 9 0 0 0 0 0",
         " CREATE Robot b 0 0 0 0 0 0 1", " CREATE Robot c 0 0 0 0 x 0"});
  EXPECT_EQ(g_starts, 1);
  ASSERT_TRUE(modelScene().instance("a"));
  EXPECT_EQ(modelScene().instance("a")->position[0], 9);  // the second CREATE replaced it
  EXPECT_TRUE(modelScene().instance("b"));
  EXPECT_FALSE(modelScene().instance("c"));  // rejected: a bad number
  EXPECT_EQ(rejectedModelCommands(), 1u);
  EXPECT_EQ(modelCommandQueue().size(), 0u);
  frameStep();
  EXPECT_EQ(g_starts, 1);  // loaded once
}

TEST_F(Models, WithoutTheVersionConstantOrTheEngineTheFeatureIsInert) {
  table::resetVersionConstantDeclared();
  executeModelCommand(" CREATE Robot a 1 0 0 0 0 0");
  frameStep();
  EXPECT_EQ(modelCommandQueue().size(), 0u);
  EXPECT_EQ(g_starts, 0);
  EXPECT_EQ(modelsState(), ModelsState::Disabled);

  std::u16string out;
  table::RewriteParsedScript(u"Const ZAX_VERSION = 0\n", out);
  g_engineThere = false;
  executeModelCommand(" CREATE Robot a 1 0 0 0 0 0");
  frameStep();
  EXPECT_EQ(modelsState(), ModelsState::Unavailable);
  EXPECT_EQ(modelCommandQueue().size(), 0u);
  executeModelCommand(" CREATE Robot a 1 0 0 0 0 0");  // dropped at once, nothing piles up
  EXPECT_EQ(modelCommandQueue().size(), 0u);
  modelsMaterialPoint();
  EXPECT_TRUE(g_passes.empty());
}

TEST_F(Models, RemoveHidesTheHostsObjectsDrawnWithTheTexture) {
  textureCatalogue().entry(3, true)->name = "Bumper";
  textureCatalogue().entry(4, true)->name = "Ramp";
  ready({" REMOVE Bumper"});
  EXPECT_EQ(textureCatalogue().find(3)->removed, -1);
  EXPECT_EQ(textureCatalogue().find(4)->removed, 0);
  EXPECT_EQ(modelScene().textureEntry(3), -1);
}

TEST_F(Models, DrawsAtTheFirstMaterialOfAFrameAndAroundTheMirroredPass) {
  ready({" CREATE Robot a 0 0 0 0 0 0", " CREATE Robot noreflect 0 0 0 0 0 0", " REFLECTION noreflect 0"});
  const float white[4] = {1, 1, 1, 1};
  nextFrame();
  // Outside the mirrored pass: drawn there and then, once per frame.
  HookMaterialfv(glc::kFront, 0x1201, white);
  HookMaterialfv(glc::kFront, 0x1201, white);
  ASSERT_EQ(g_passes.size(), 1u);
  EXPECT_EQ(g_passes[0].cull, ModelCull::HostState);
  EXPECT_EQ(g_passes[0].instances.size(), 2u);

  // Inside it: nothing until the host ends it, then the reflected instances with front faces
  // culled and the latest colour ratio, then all with back faces culled in the flipped view.
  g_passes.clear();
  nextFrame();
  HookEnable(glc::kClipPlane0);
  HookColor4f(1, 1, 1, 1);
  HookColor4f(0.5f, 0.5f, 0.5f, 0.5f);
  HookMaterialfv(glc::kFront, 0x1201, white);
  EXPECT_TRUE(g_passes.empty());
  HookDisable(glc::kClipPlane0);
  ASSERT_EQ(g_passes.size(), 2u);
  EXPECT_EQ(g_passes[0].cull, ModelCull::Front);
  EXPECT_FLOAT_EQ(g_passes[0].ambientAlpha, 0.5f);
  EXPECT_EQ(g_passes[0].instances, std::vector<uint32_t>{id("a")});
  EXPECT_EQ(g_passes[1].cull, ModelCull::Back);
  EXPECT_FLOAT_EQ(g_passes[1].ambientAlpha, 1.f);
  EXPECT_EQ(g_passes[1].instances.size(), 2u);
  EXPECT_FLOAT_EQ(g_passes[1].view[5], -1.f);  // V × scale(1, −1, 1)
  // The end of the pass re-arms the capture: the next material of the same frame draws again.
  HookMaterialfv(glc::kFront, 0x1201, white);
  ASSERT_EQ(g_passes.size(), 3u);
  EXPECT_EQ(g_passes[2].cull, ModelCull::HostState);
  EXPECT_FLOAT_EQ(g_passes[2].view[5], 1.f);

  // Released with the context: nothing drawn until the next load.
  releaseModels();
  EXPECT_EQ(g_releases, 1);
  nextFrame();
  HookMaterialfv(glc::kFront, 0x1201, white);
  EXPECT_EQ(g_passes.size(), 3u);
  EXPECT_TRUE(modelScene().instances().empty());
}

// The backbox drawn first in a frame, with a material of its own: the table's models and the
// renderer's mirror stay with the main window, where the first material of the frame draws them.
TEST_F(Models, ABackboxMaterialDrawsNoModelsAndLeavesTheMirror) {
  ready({" CREATE Robot a 0 0 0 0 0 0"});
  static int dcs[2], rcs[2];
  platform::real().wglMakeCurrent = [](void*, void*) ZAX_APIENTRY -> int { return 1; };
  platform::real().glMaterialf = [](uint32_t, uint32_t, float) ZAX_APIENTRY {};
  platform::HostContextTable& t = platform::contextTable();
  for (int i = 0; i < 2; ++i) {
    t.dc[i] = &dcs[i];
    t.rc[i] = &rcs[i];
  }
  t.active = 2;
  const float shiny[4] = {0.9f, 0.8f, 0.7f, 1}, white[4] = {1, 1, 1, 1};
  nextFrame();
  host::OnMakeCurrent(t.dc[1], t.rc[1]);
  HookMaterialfv(glc::kFront, glc::kSpecular, shiny);
  HookMaterialf(glc::kFront, glc::kShininess, 90);
  EXPECT_TRUE(g_passes.empty());
  EXPECT_EQ(mirror().shininess, 0);
  EXPECT_EQ(mirror().specular[0], 0);

  host::OnMakeCurrent(t.dc[0], t.rc[0]);
  HookMaterialfv(glc::kFront, glc::kSpecular, white);
  EXPECT_EQ(g_passes.size(), 1u);
  EXPECT_EQ(mirror().specular[0], 1);
}

TEST_F(Models, LightsReachTheCommonBlock) {
  ready({});
  settings::liveProfile().lightSystem = 2;
  const float att[3] = {0.5f, 10.f, 0.2f};
  const float pos[4] = {1, 2, 3, 1};
  const float specular[4] = {0.6f, 0, 0, 0};
  const float diff0[4] = {0.3f, 0.2f, 0.1f, 1};
  const float diff2[4] = {1, 1, 1, 1};
  const float amb[4] = {0.2f, 0, 0, 0};
  lightChanged(glc::kLight0 + 2, 0x1209, att);  // the triple, under the quadratic term's name
  lightChanged(glc::kLight0 + 2, glc::kPosition, pos);
  lightChanged(glc::kLight0, glc::kSpecular, specular);
  lightChanged(glc::kLight0, 0x1201, diff0);
  lightChanged(glc::kLight0 + 2, 0x1201, diff2);
  lightChanged(glc::kLight0, 0x1200, amb);
  EXPECT_EQ(g_uniforms["LIGHT[2].PosAtt"], (std::vector<float>{1, 2, 3, (0.01f * 10 + 0.2f) * 2}));
  EXPECT_EQ(g_uniforms["LIGHT[2].Col"], (std::vector<float>{2, 2, 2, 2}));
  ASSERT_EQ(g_uniforms["LIGHT[0].Col"].size(), 4u);
  EXPECT_FLOAT_EQ(g_uniforms["LIGHT[0].Col"][3], 0.6f / 0.3f);
  EXPECT_EQ(g_uniforms["NumGlobalLights"], std::vector<float>{3});
  EXPECT_NEAR(g_uniforms["ambientLight"][0], (0.2f + 0.3f) * 0.2f / 0.425f - 0.003f, 1e-6);
  settings::liveProfile().lightSystem = 3;  // New Renderer: the red value itself
  lightChanged(glc::kLight0, 0x1200, amb);
  EXPECT_FLOAT_EQ(g_uniforms["ambientLight"][0], 0.2f);
}

}  // namespace

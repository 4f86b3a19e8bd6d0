#include "render/render_models.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "camera/camera_tracker.h"
#include "platform/platform_clock.h"
#include "platform/platform_gl.h"
#include "platform/platform_screen_messages.h"
#include "render/render_debug_log.h"
#include "render/render_draw.h"
#include "render/render_gl.h"
#include "render/render_state.h"
#include "render/render_stereo.h"
#include "settings/settings_store.h"
#include "table/table_reader.h"
#include "table/table_script.h"

namespace render {
namespace {

constexpr uint32_t kProjectionMatrix = 0x0BA7;
constexpr uint32_t kViewport = 0x0BA2;
constexpr uint32_t kLequal = 0x0203;
constexpr uint32_t kLess = 0x0201;
constexpr uint32_t kSpecularParam = 0x1202;
constexpr uint32_t kAmbient = 0x1200;
constexpr uint32_t kDiffuse = 0x1201;
constexpr uint32_t kQuadraticAttenuation = 0x1209;
constexpr int32_t kNewRendererLightSystem = 3;

struct Models {
  ModelEngineEntries ops;
  ModelsState state = ModelsState::Disabled;
  table::ModelScene scene;
  table::CommandQueue queue;
  size_t rejected = 0;
  bool absentReported = false;
  double clockStartMs = 0;
  // Draw points.
  bool captureArmed = true;
  int32_t captureFrame = -2;
  bool insideMirror = false;  // the capture of this frame came inside the host's mirrored pass
  float projection[16] = {};
  float view[16] = {};
  ModelLights lights;
  ProgressScreenEntries progress;
};
Models g_m;

double sceneNow() { return (platform::perfCounterMs() - g_m.clockStartMs) / 1000.0; }

const table::EngineModel* engineModel(int32_t index) { return g_m.ops.model ? g_m.ops.model(index) : nullptr; }
int32_t splitAnimation(int32_t model, int32_t source, int32_t first, int32_t last, int32_t target) {
  return g_m.ops.splitAnimation ? g_m.ops.splitAnimation(model, source, first, last, target) : -1;
}
int32_t textureIndexByName(const std::string& name) {
  const TextureCatalogue& cat = textureCatalogue();
  for (size_t i = 0; i < cat.size(); ++i) {
    const TextureEntry* e = cat.find(static_cast<uint32_t>(i));
    if (e && !e->name.empty() && e->name == name) return static_cast<int32_t>(i);
  }
  return -1;
}
void markTextureRemoved(int32_t index) {
  if (TextureEntry* e = textureCatalogue().entry(static_cast<uint32_t>(index), false)) e->removed = -1;
}
void commandRefused(const char* why) {
  char line[160];
  std::snprintf(line, sizeof line, "Model command refused: %s", why);
  appendDebugLogFile(line);
}
table::ModelSceneHost sceneHost() {
  table::ModelSceneHost h;
  h.refused = commandRefused;
  h.model = engineModel;
  h.splitAnimation = splitAnimation;
  h.textureIndex = textureIndexByName;
  h.textureRemoved = markTextureRemoved;
  return h;
}

// A progress line over the dimmed picture (captured at the first line), shown at once. The line,
// size pixels high, is centred on the window: its baseline half a line below the middle.
void progress(const char* text, bool capture = false) {
  if (!g_m.ops.drawText) return;
  drawDimmedPicture(capture);
  float viewport[4] = {0, 0, 0, 0};
  platform::real().glGetFloatv(kViewport, viewport);
  const float size = viewport[3] * 96.f / 1366.f;
  g_m.ops.drawText(text, viewport[0] + viewport[2] / 2, viewport[1] + (viewport[3] - size) / 2, size);
  if (g_m.progress.present) g_m.progress.present();
}

struct ScanContext {
  int32_t archives = 0;
};
void imageFound(void* user, const table::TableImage& image) {
  auto* ctx = static_cast<ScanContext*>(user);
  const std::string line = "Found: " + image.name;
  progress(line.c_str());
  if (!image.archive || !g_m.ops.loadArchive || !g_m.ops.modelCount) return;
  const int32_t before = g_m.ops.modelCount();
  const int32_t added = g_m.ops.loadArchive(image.archive, image.archiveSize);
  g_m.scene.addGroup(image.name, before, added > 0 ? added : 0);
  ++ctx->archives;
}

void load() {
  g_m.scene.reset();
  g_m.lights = ModelLights{};
  if (!g_m.ops.start || !g_m.ops.start()) {
    // The component could not be loaded: the table plays on without models (the player has been
    // told at the component's start); the table's author finds the dropped commands in the log.
    g_m.state = ModelsState::Unavailable;
    const size_t dropped = g_m.queue.size() + g_m.queue.dropped();
    g_m.queue.clear();
    if (!g_m.absentReported) {
      g_m.absentReported = true;
      char line[128];
      std::snprintf(line, sizeof line, "Model commands: rendering engine absent, %u commands dropped",
                    static_cast<unsigned>(dropped));
      appendDebugLogFile(line);
    }
    return;
  }
  progress("Preparation", true);
  progress("Seaching for models");
  ScanContext ctx;
  const table::ImageScanResult scan = table::ScanTableImages(imageFound, &ctx);
  progress("Done.");
  char line[160];
  std::snprintf(line, sizeof line, "Model commands: %u images, %d model archives, %d models",
                static_cast<unsigned>(scan.images), ctx.archives, g_m.ops.modelCount ? g_m.ops.modelCount() : 0);
  appendDebugLogFile(line);
  g_m.clockStartMs = platform::perfCounterMs();
  g_m.state = ModelsState::Ready;
}

void multiply(const float a[16], const float b[16], float out[16]) { camera::multiply(a, b, out); }

// Draws the visible instances (only those with the reflection flag when reflectedOnly).
void drawPass(const float view[16], ModelCull cull, float ambientAlpha, bool reflectedOnly) {
  if (!g_m.ops.draw) return;
  ModelDrawPass pass;
  std::memcpy(pass.view, view, sizeof pass.view);
  multiply(g_m.projection, view, pass.viewProjection);
  pass.cull = cull;
  pass.ambientAlpha = ambientAlpha;
  const double now = sceneNow();
  std::vector<ModelDrawItem> items;
  for (auto& [name, in] : g_m.scene.instances()) {
    if (!in.visible || (reflectedOnly && !in.reflection)) continue;
    ModelDrawItem item;
    item.instance = in.id;
    item.model = in.model;
    item.matrixChanged = table::ModelScene::updateMatrix(in);
    item.base = in.base;
    item.matrix = in.matrix;
    item.boneOffset = in.boneOffset;
    if (const table::EngineModel* m = engineModel(in.model); m && !in.letters.empty()) {
      const table::AnimationPose p = table::ModelScene::evaluate(in, m->durations, now);
      item.animation = p.animation;
      item.time = p.time;
      platform::hudDebugAppend("[%d, %.3f, %d/%d->%d] = '%s'\n", p.animation, p.time, p.letter,
                          static_cast<int>(in.letters.size()), in.loop, in.letters.c_str());
    }
    items.push_back(item);
  }
  if (items.empty()) return;

  const RendererGl& x = rgl();
  // The engine's own calls (its textures bound through the module's glBindTexture, its
  // enables) are not the host's: the mirror is given back as the host left it.
  const MirrorState ms = mirror();
  platform::RealPointers& gl = platform::real();
  gl.glEnable(glc::kDepthTest);
  if (cull != ModelCull::HostState) {
    gl.glDepthFunc(kLequal);
    gl.glEnable(glc::kCullFace);
    if (x.CullFace) x.CullFace(cull == ModelCull::Front ? glc::kFront : glc::kBack);
  }
  g_m.ops.draw(pass, items.data(), items.size());
  // The host's state as it was: its unit-0 binding, no program, its depth and cull settings.
  if (cull != ModelCull::HostState) {
    if (x.CullFace) x.CullFace(glc::kBack);
    if (!ms.cullFace) gl.glDisable(glc::kCullFace);
    gl.glDepthFunc(kLess);
  }
  mirror() = ms;
  if (!ms.depthTest) gl.glDisable(glc::kDepthTest);
  if (x.ActiveTexture) x.ActiveTexture(glc::kTexture0);
  gl.glBindTexture(glc::kTexture2D, ms.unitBound[0]);
  if (x.ActiveTexture) x.ActiveTexture(ms.activeTexture ? ms.activeTexture : glc::kTexture0);
  // The engine used programs and vertex arrays of its own: the host's are bound again.
  forgetRendererBindings();
}

}  // namespace

void reportEngineStart(engine::EngineStart r) {
  static bool told = false;
  if (r == engine::EngineStart::Ready || told) return;
  told = true;
  if (r == engine::EngineStart::Missing)
    platform::hudMessage(540, 300, 3.0f, true, 5000,
                         "#cf00#renderingengine.dll not found: the table's 3D models are off#m0#");
  else if (r == engine::EngineStart::Foreign)
    platform::hudMessage(540, 300, 3.0f, true, 5000,
                         "#cf00#renderingengine.dll is not the version this module needs: the table's 3D models are off#m0#");
  else
    platform::hudMessage(540, 300, 3.0f, true, 5000,
                         "#cf00#The rendering engine cannot start: the table's 3D models are off#m0#");
}

ModelEngineEntries& modelEngineEntries() { return g_m.ops; }
ProgressScreenEntries& progressScreenEntries() { return g_m.progress; }
ModelsState modelsState() { return g_m.state; }
table::ModelScene& modelScene() { return g_m.scene; }
table::CommandQueue& modelCommandQueue() { return g_m.queue; }
size_t rejectedModelCommands() { return g_m.rejected; }

void resetModels() {
  const ModelEngineEntries ops = g_m.ops;
  const ProgressScreenEntries progress = g_m.progress;
  g_m.scene.reset();
  g_m.queue.clear();
  g_m.state = ModelsState::Disabled;
  g_m.rejected = 0;
  g_m.absentReported = false;
  g_m.captureArmed = true;
  g_m.captureFrame = -2;
  g_m.insideMirror = false;
  g_m.lights = ModelLights{};
  g_m.ops = ops;
  g_m.progress = progress;
}

void executeModelCommand(const char* text) {
  if (!text || g_m.state == ModelsState::Unavailable || !table::versionConstantDeclared()) return;
  table::ModelCommand c;
  const table::CommandParse r = table::parseModelCommand(text, c);
  if (r == table::CommandParse::Ok) {
    g_m.queue.push(std::move(c));
    return;
  }
  if (r == table::CommandParse::BadNumber || r == table::CommandParse::MissingItem) {
    // Rejected without disturbing the host; the table's author finds it in the debug log.
    ++g_m.rejected;
    std::string line = std::string("Model command rejected (") +
                       (r == table::CommandParse::BadNumber ? "bad number" : "missing item") + "):" + text;
    if (line.size() > 300) line.resize(300);
    appendDebugLogFile(line.c_str());
  }
}

// These run inside the host's calls: nothing thrown (memory running out in a 32-bit process) may
// leave them.
void modelsFrameStep() {
  try {
    if (g_m.state == ModelsState::Disabled && table::versionConstantDeclared()) load();
    if (g_m.state != ModelsState::Ready) return;
    const std::vector<table::ModelCommand> commands = g_m.queue.takeAll();
    if (!commands.empty()) g_m.scene.process(commands, sceneNow(), sceneHost());
  } catch (...) {
  }
}

void modelsMaterialPoint() {
  if (g_m.state != ModelsState::Ready) return;
  const int32_t frame = camera::frameNumber();
  if (!g_m.captureArmed && g_m.captureFrame == frame) return;
  g_m.captureArmed = false;
  g_m.captureFrame = frame;
  platform::real().glGetFloatv(kProjectionMatrix, g_m.projection);
  multiply(camera::frameCamera().savedViewMatrix, camera::modelviewTracker().full(), g_m.view);
  g_m.insideMirror = mirror().clipPlane0 != 0;
  try {
    if (!g_m.insideMirror) drawPass(g_m.view, ModelCull::HostState, 1.f, false);
  } catch (...) {
  }
}

void modelsMirroredPassEnded() {
  if (g_m.state != ModelsState::Ready) return;
  if (g_m.insideMirror && g_m.captureFrame == camera::frameNumber()) {
    const float ratio = mirror().colourRatio != 0 ? mirror().colourRatio : 1.f;
    float flip[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, flipped[16];
    multiply(g_m.view, flip, flipped);
    try {
      drawPass(g_m.view, ModelCull::Front, ratio, true);
      drawPass(flipped, ModelCull::Back, 1.f, false);
    } catch (...) {
    }
  }
  g_m.insideMirror = false;
  g_m.captureArmed = true;
}

void modelsLight(uint32_t light, uint32_t pname, const float* params) {
  if (g_m.state != ModelsState::Ready || !g_m.ops.setUniform) return;
  applyModelLight(g_m.lights, camera::frameNumber(), camera::modelviewTracker().full(), light, pname, params,
                  settings::liveProfile().lightSystem == kNewRendererLightSystem, g_m.ops);
}

void modelsTone(const char* name, const float values[4]) {
  if (g_m.state == ModelsState::Ready && g_m.ops.setUniform) g_m.ops.setUniform(name, values, 4);
}

void releaseModels() {
  if (g_m.state == ModelsState::Ready && g_m.ops.releaseAll) g_m.ops.releaseAll();
  g_m.scene.reset();
  g_m.queue.clear();
  g_m.state = ModelsState::Disabled;
  g_m.captureArmed = true;
  g_m.captureFrame = -2;
  g_m.insideMirror = false;
}

void applyModelLight(ModelLights& s, int32_t frame, const float view[16], uint32_t light, uint32_t pname,
                     const float* p, bool newRenderer, const ModelEngineEntries& ops) {
  auto* const setUniform = ops.setUniform;
  if (!p || light < glc::kLight0 || light >= glc::kLight0 + 8 || !setUniform) return;
  auto setCount = [&](int32_t n) {
    if (ops.setUniformInt) ops.setUniformInt("NumGlobalLights", n);
  };
  const int i = static_cast<int>(light - glc::kLight0);
  char name[32];
  switch (pname) {
    case kQuadraticAttenuation: {  // p: constant, linear, quadratic
      s.factor[i] = p[0] <= 0.0001f ? 10000.f : 1.f / p[0];
      s.attenuation[i] = (0.01f * p[1] + p[2]) * s.factor[i];
      return;
    }
    case glc::kPosition: {
      if (s.positionFrame != frame) {
        s.positionFrame = frame;
        std::memcpy(s.positionView, view, sizeof s.positionView);
        s.numGlobalLights = 1;
        setCount(1);
      }
      const float* M = s.positionView;
      float v[4];
      for (int row = 0; row < 3; ++row)
        v[row] = M[row] * p[0] + M[4 + row] * p[1] + M[8 + row] * p[2] + M[12 + row] * p[3];
      v[3] = s.attenuation[i];
      std::snprintf(name, sizeof name, "LIGHT[%d].PosAtt", i);
      setUniform(name, v, 4);
      return;
    }
    case kDiffuse: {
      float c[4] = {p[0] * s.factor[i], p[1] * s.factor[i], p[2] * s.factor[i], 2.f};
      if (i == 0) {
        c[3] = s.light0SpecularRed / std::max(p[0], 0.0001f);
        if (p[0] < 0.0001f) c[0] = c[1] = c[2] = 0.0001f * s.factor[0];
      }
      if (i + 1 > s.numGlobalLights) {
        s.numGlobalLights = i + 1;
        setCount(s.numGlobalLights);
      }
      std::snprintf(name, sizeof name, "LIGHT[%d].Col", i);
      setUniform(name, c, 4);
      return;
    }
    case kSpecularParam:
      if (i == 0) s.light0SpecularRed = p[0];
      return;
    case kAmbient: {
      const float c = newRenderer ? p[0] : (p[0] + 0.3f) * 0.2f / 0.425f - 0.003f;
      const float a[4] = {c, c, c, 1};
      setUniform("ambientLight", a, 4);
      return;
    }
    default:
      return;
  }
}

}  // namespace render

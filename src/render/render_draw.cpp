#include "render/render_draw.h"
#include "render/render_models.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "camera/camera_tracker.h"
#include "platform/platform_contexts.h"
#include "settings/settings_host.h"
#include "platform/platform_clock.h"
#include "platform/platform_gl.h"
#include "platform/platform_screen_messages.h"
#include "render/render_capture.h"
#include "render/render_gl.h"
#include "render/render_hooks.h"
#include "render/render_key.h"
#include "render/render_table_materials.h"
#include "render/render_programs.h"
#include "render/render_snapshot_writer.h"
#include "render/render_state.h"
#include "render/render_trails.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"

namespace render {
namespace {

RendererState g_r;
constexpr uint32_t kArrayBuffer = 0x8892, kElementArrayBuffer = 0x8893, kStaticDraw = 0x88E4;
constexpr uint32_t kRenderer = 0x1F01;
constexpr uint32_t kDepthWritemask = 0x0B72;
constexpr uint32_t kPoints = 0;

platform::RealPointers& real() { return platform::real(); }

// The unit the host made active (OpenGL starts at unit 0 before the host picks one).
uint32_t hostActiveUnit() {
  const uint32_t a = mirror().activeTexture;
  return a != 0 ? a : glc::kTexture0;
}

// Depth writes are not among the mirrored calls: asked from OpenGL where the renderer changes them
// (on (OpenGL's start) when it cannot ask).
uint8_t hostDepthWrites() {
  uint8_t on = 1;
  if (rgl().GetBooleanv) rgl().GetBooleanv(kDepthWritemask, &on);
  return on;
}

// --- Texture units the draw changes, restored afterwards ---
struct UnitChanges {
  uint8_t changed[kUnits] = {};
  void bind(int unit, uint32_t texture, bool enable) {
    rgl().ActiveTexture(glc::kTexture0 + static_cast<uint32_t>(unit));
    real().glBindTexture(glc::kTexture2D, texture);
    if (enable) real().glEnable(glc::kTexture2D);
    changed[unit] = 1;
  }
  // Binding and enable of every changed unit, then the host's active unit, as the host set them.
  void restore() {
    bool any = false;
    const MirrorState& m = mirror();
    for (int u = 0; u < kUnits; ++u) {
      if (!changed[u]) continue;
      any = true;
      rgl().ActiveTexture(glc::kTexture0 + static_cast<uint32_t>(u));
      real().glBindTexture(glc::kTexture2D, m.unitBound[u]);
      if (m.unitTexture[u]) {
        real().glEnable(glc::kTexture2D);
      } else {
        real().glDisable(glc::kTexture2D);
      }
    }
    if (any) rgl().ActiveTexture(hostActiveUnit());
  }
};

bool rendererActive() { return g_r.activeValue != 0; }

void forgetVertexArray() {
  for (int32_t& l : g_r.cachedLocations) l = -1;
}

void bindVertexArrayZero() {
  if (g_r.boundVertexArray && rgl().BindVertexArray) rgl().BindVertexArray(0);
  g_r.boundVertexArray = 0;
  forgetVertexArray();
}

void useProgram(uint32_t program) {
  if (program == g_r.currentProgram) return;
  rgl().UseProgram(program);
  g_r.currentProgram = program;
  ++g_r.counting.programChanges;
}

void bindVertexArrayOf(const ProgramRecord& r) {
  const int32_t* c = g_r.cachedLocations;
  const bool differs = r.vertex != c[0] || (r.texture != c[1] && r.texture != -1) ||
                       (r.normal != c[2] && r.normal != -1) || (r.tangent != c[3] && r.tangent != -1);
  if (!differs) return;
  rgl().BindVertexArray(r.vertexArray);
  g_r.boundVertexArray = r.vertexArray;
  g_r.cachedLocations[0] = r.vertex;
  g_r.cachedLocations[1] = r.texture;
  g_r.cachedLocations[2] = r.normal;
  g_r.cachedLocations[3] = r.tangent;
  ++g_r.counting.vertexStructureChanges;
}

// The tone values that depend only on the settings (refreshed when the light settings change).
struct ToneBase {
  float gamma = 2.2f, sizeOverSpecular = 1, outDiffuse = 1, outSpecular = 1, specularColour = 1;
  float saturation = 1, brightness = 0, contrast = 1, ppGamma = 1;
} g_tone;

// The normals' matrix: the inverse transpose of the modelview's upper 3 x 3 (in the upper left of
// a 4 x 4), so a non-uniformly scaled object keeps normals perpendicular to its surfaces. The
// columns of the inverse transpose are b x c, c x a and a x b over the determinant; a singular
// matrix keeps its own upper 3 x 3.
void normalMatrix(const float* F, float* N) {
  const float a[3] = {F[0], F[1], F[2]}, b[3] = {F[4], F[5], F[6]}, c[3] = {F[8], F[9], F[10]};
  auto cross = [](const float* u, const float* v, float* out) {
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
  };
  float bc[3], ca[3], ab[3];
  cross(b, c, bc);
  cross(c, a, ca);
  cross(a, b, ab);
  const float det = a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2];
  for (int i = 0; i < 16; ++i) N[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  const bool invertible = std::fabs(det) > 1e-20f && std::isfinite(det);
  for (int i = 0; i < 3; ++i) {
    N[i] = invertible ? bc[i] / det : a[i];
    N[4 + i] = invertible ? ca[i] / det : b[i];
    N[8 + i] = invertible ? ab[i] / det : c[i];
  }
}

void feedUniforms(ProgramRecord& r, const Material& M, int mode) {
  const MirrorState& m = mirror();
  static const float kUnitsOf[3][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}};
  setUniform(r.tex, kUnitsOf[0]);
  setUniform(r.tex2, kUnitsOf[1]);
  setUniform(r.tex3, kUnitsOf[2]);
  const float* F = camera::modelviewTracker().full();
  setUniformMatrix(r.MV, F);
  if (r.NMatrix.location >= 0) {
    float N[16];
    normalMatrix(F, N);
    setUniformMatrix(r.NMatrix, N);
  }
  setUniform(r.FrontMaterial_diffuse, m.colour);

  for (int i = 0; i < 8; ++i) {
    if (!m.light[i]) continue;
    const float p[4] = {g_r.lightEye[i][0], g_r.lightEye[i][1], g_r.lightEye[i][2], 1};
    setUniform(r.lightPos[i], p);
  }
  const float numLight[4] = {static_cast<float>(enabledLights(m)), 0, 0, 0};
  setUniform(r.NumLight, numLight);

  const camera::ClipRecord& clip = camera::clipRecord();
  const float plane[4] = {m.clipPlane0 ? clip.n[0] : 0.f, m.clipPlane0 ? clip.n[1] : 0.f,
                          m.clipPlane0 ? clip.n[2] : 0.f, m.clipPlane0 ? clip.w : 0.f};
  setUniform(r.ClipPlane, plane);
  const float gnormal[4] = {m.normal[0], m.normal[1], m.normal[2], 0};
  setUniform(r.GNormal, gnormal);

  const float shininess = M.shininess > -0.99 ? static_cast<float>(M.shininess) : m.shininess;
  const float tone[4] = {g_tone.gamma, shininess * g_tone.sizeOverSpecular, g_tone.outDiffuse,
                         static_cast<float>(M.specularLevel) * g_tone.outSpecular};
  setUniform(r.qivToneMap, tone);
  modelsTone("qivToneMap", tone);

  const float balance =
      M.specularBalance > -0.99 ? static_cast<float>(M.specularBalance) : g_tone.specularColour;
  float phase = 0;
  const double rotation = M.latlongRotation;
  if (std::fabs(rotation) > 0.0001) {
    const double period = std::fabs(rotation) * 1000.0;
    double t = platform::perfCounterMs();
    if (rotation < 0) t = -t;
    double k = std::fmod(t, period);
    if (k < 0) k += period;
    phase = static_cast<float>(k / period);
  }
  const float tone2[4] = {balance, static_cast<float>(M.heightMap_scale / 10.0),
                          static_cast<float>(M.heightMap_bias / 10.0), phase};
  setUniform(r.qivToneMap2, tone2);
  modelsTone("qivToneMap2", tone2);

  float specular[4];
  if (M.specularBalance > 0.01) {
    specular[0] = static_cast<float>(M.specularColorRed);
    specular[1] = static_cast<float>(M.specularColorGreen);
    specular[2] = static_cast<float>(M.specularColorBlue);
    specular[3] = 1;
  } else {
    for (int i = 0; i < 4; ++i) specular[i] = m.specular[i] * m.colour[3];
  }
  setUniform(r.FrontMaterial_specular, specular);

  const float pp[4] = {g_tone.saturation, g_tone.brightness * m.colour[3], g_tone.contrast,
                       g_tone.ppGamma};
  setUniform(r.qivPP, pp);
  modelsTone("qivPP", pp);

  float uni[4];
  oneShaderRow(mode, uni);
  setUniform(r.uni, uni);
  const float coords[4] = {static_cast<float>(texCoordMode(m, 0)),
                           static_cast<float>(texCoordMode(m, 1)),
                           static_cast<float>(texCoordMode(m, 2)),
                           static_cast<float>(texCoordMode(m, 3))};
  setUniform(r.texCoords, coords);
}

void drawElements(ProgramRecord& r, const ListDraw& d, const Material& M, int mode) {
  useProgram(r.program);
  feedUniforms(r, M, mode);
  bindVertexArrayOf(r);
  rgl().DrawElements(d.mode, static_cast<int32_t>(d.count), glc::kUnsignedInt,
                     reinterpret_cast<const void*>(static_cast<uintptr_t>(d.first) * 4u));
}

// The host's own list draws the object, in fixed function unless the host has a program in use.
void drawWithHostList(uint32_t list) {
  restoreHostBindings();
  real().glCallList(list);
}

// The ghosts of the ball just drawn, oldest first, blended over it without depth writes. Each is
// placed from the ball's view with its old model matrix through the modelview mirror, so the
// program's MV follows it as it follows the ball.
void drawTrails(ProgramRecord& r, const ListDraw& d) {
  TrailGhost ghosts[kTrailEntries - 1];
  const int n = trailGhosts(mirror().colour, ghosts);
  if (n == 0) return;
  // The host's blending as it set it: its next pass (the ball's reflection or dirt) relies on it.
  const MirrorState host = mirror();
  const uint8_t depthWrites = hostDepthWrites();
  real().glEnable(glc::kBlend);
  recordEnable(glc::kBlend, true);
  real().glBlendFunc(glc::kSrcAlpha, glc::kOneMinusSrcAlpha);
  recordBlendFunc(glc::kSrcAlpha, glc::kOneMinusSrcAlpha);
  rgl().DepthMask(0);
  // The ghosts move the modelview (and the host matrix the interception records); the host's next
  // pass of this ball draws with the matrix it set, so both are put back afterwards.
  const bool tracked = camera::trackingModelview();
  real().glPushMatrix();
  if (tracked) camera::modelviewTracker().TrackerPush();
  float hostMatrix[16];
  std::memcpy(hostMatrix, camera::frameCamera().hostMatrix, sizeof hostMatrix);
  const int32_t ballState = mirror().ballState;
  for (int i = 0; i < n; ++i) {
    real().glLoadMatrixf(g_r.ballView);
    if (camera::trackingModelview()) camera::modelviewTracker().TrackerLoad(g_r.ballBase);
    camera::HookMultMatrixf(ghosts[i].matrix);
    setUniformMatrix(r.MV, camera::modelviewTracker().full());
    setUniform(r.FrontMaterial_diffuse, ghosts[i].colour);
    rgl().DrawElements(d.mode, static_cast<int32_t>(d.count), glc::kUnsignedInt,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(d.first) * 4u));
  }
  real().glPopMatrix();
  if (tracked) camera::modelviewTracker().TrackerPop();
  camera::setHostMatrix(hostMatrix);
  mirror().ballState = ballState;
  rgl().DepthMask(depthWrites);
  const bool funcSeen = host.blendSrc != 0 || host.blendDst != 0;
  const uint32_t src = funcSeen ? static_cast<uint32_t>(host.blendSrc) : glc::kOne;
  const uint32_t dst = funcSeen ? static_cast<uint32_t>(host.blendDst) : glc::kZero;
  real().glBlendFunc(src, dst);
  recordBlendFunc(src, dst);
  if (!host.blend) real().glDisable(glc::kBlend);
  recordEnable(glc::kBlend, host.blend != 0);
}

// The shader draw: the key, the program, the uniforms, the elements.
void drawWithProgram(uint32_t list, bool ball) {
  const ListDraw d = geometryCapture().drawRange(list);
  const MirrorState& m = mirror();
  const TextureCatalogue& cat = textureCatalogue();
  BallTextures balls;
  balls.captured = g_r.ballCaptured;
  balls.room = g_r.roomTexture;
  balls.dirt = g_r.dirtTexture;
  const DrawChoice c = chooseDraw(m, cat, ball || list == g_r.lastBallList,
                                  settings::globalBlock().useOneShader != 0, balls, drawMode());
  if (!c.known)
    platform::hudDebugAppend("unknow shader: magic = %x [L: %d]\n", c.key, static_cast<int>(list));
  // A program the driver could not build has no vertex array: an indexed draw without one would
  // read its indices from client memory at the range's offset. A range the buffers do not hold
  // (the geometry given to OpenGL is not the one this range was captured into) would read past
  // them. The host's list draws either instead.
  if (programRecord(c.program).program == 0 || uint64_t(d.first) + d.count > g_r.uploadedIndices) {
    drawWithHostList(list);
    return;
  }
  UnitChanges units;
  for (int u = 2; u >= 0; --u)
    if (c.bind[u]) units.bind(u, c.texture[u], c.enable[u]);
  // The uniforms follow the texture's material, or the developer page's while it edits it.
  const bool has0 = m.unitTexture[0] && m.unitBound[0] != 0;
  const Material M = drawMaterial(has0 ? m.unitBound[0] : 0);
  if ((drawMode() == 2 || drawMode() == 3) && programRecord(Program::Normals).program != 0) {
    // The normals' program takes points: every mode is shown from its vertices.
    ListDraw points = d;
    points.mode = kPoints;
    drawElements(programRecord(Program::Normals), points, M, c.mode);
  }
  drawElements(programRecord(c.program), d, M, c.mode);
  if (ball && trailsOn()) drawTrails(programRecord(c.program), d);
  units.restore();
}

// --- Ball: kick inputs and the merged passes ---

void ballDrawn() {
  const camera::FrameCamera& fc = camera::frameCamera();
  if (g_r.ballFrame != fc.frameNumber) {
    g_r.ballFrame = fc.frameNumber;
    g_r.ballsThisFrame = 0;
    g_r.ballAlong = 1.0;
    g_r.ballAcross = 0.0;
  }
  const camera::TableDimensions& t = camera::tableDimensions();
  const double x = fc.hostMatrix[12], z = fc.hostMatrix[14];
  const double along = 0.5 - z / (t.L0 != 0 ? t.L0 : 1);
  if (along < g_r.ballAlong) g_r.ballAlong = along;
  ++g_r.ballsThisFrame;
  g_r.ballAcross = g_r.ballsThisFrame == 1 ? x / (t.W0 != 0 ? t.W0 : 1) : 0.0;
  camera::setBallInputs(g_r.ballAlong, g_r.ballAcross);
}

void texEnv(int unit, uint32_t mode) {
  rgl().ActiveTexture(glc::kTexture0 + static_cast<uint32_t>(unit));
  mirror().activeTexture = glc::kTexture0 + static_cast<uint32_t>(unit);
  real().glTexEnvi(glc::kTextureEnv, glc::kTextureEnvMode, static_cast<int32_t>(mode));
  recordTexEnv(glc::kTextureEnv, glc::kTextureEnvMode, static_cast<int32_t>(mode));
}

void texGen(uint32_t mode) {
  rgl().TexGeni(glc::kS, glc::kTextureGenMode, static_cast<int32_t>(mode));
  rgl().TexGeni(glc::kT, glc::kTextureGenMode, static_cast<int32_t>(mode));
}

void sphereMappedUnit(int unit, uint32_t texture, uint32_t env) {
  texEnv(unit, env);
  real().glEnable(glc::kTexture2D);
  recordEnable(glc::kTexture2D, true);
  real().glBindTexture(glc::kTexture2D, texture);
  recordBindTexture(glc::kTexture2D, texture);
  texGen(glc::kSphereMap);
  recordTexGen(glc::kS, glc::kTextureGenMode, static_cast<float>(glc::kSphereMap));
  real().glEnable(glc::kTextureGenS);
  real().glEnable(glc::kTextureGenT);
  recordEnable(glc::kTextureGenS, true);
}

void setCap(uint32_t cap, bool on) {
  if (on) {
    real().glEnable(cap);
  } else {
    real().glDisable(cap);
  }
}

// A unit as the host had set it (environment, generation, texture), from its mirrored state.
void restoreUnit(const MirrorState& host, int unit) {
  rgl().ActiveTexture(glc::kTexture0 + static_cast<uint32_t>(unit));
  const uint32_t env = host.unitEnvNotAdd[unit] ? glc::kModulate : glc::kAdd;
  real().glTexEnvi(glc::kTextureEnv, glc::kTextureEnvMode, static_cast<int32_t>(env));
  texGen(host.unitTexgenReflection[unit] ? glc::kReflectionMap : glc::kSphereMap);
  setCap(glc::kTextureGenS, host.unitTexgen[unit] != 0);
  setCap(glc::kTextureGenT, host.unitTexgen[unit] != 0);
  setCap(glc::kTexture2D, host.unitTexture[unit] != 0);
  real().glBindTexture(glc::kTexture2D, host.unitBound[unit]);
}

// The catalogue's entry of the texture bound to unit 0 while that unit textures (null otherwise).
const TextureEntry* unit0Entry(const MirrorState& m) {
  return m.unitTexture[0] ? textureCatalogue().find(m.unitBound[0]) : nullptr;
}

// True when the host's own call of `list` remains (see callList).
bool drawClassified(uint32_t list, int kind, const TextureEntry* unit0);

// The dirt pass ends the host's three ball passes: one merged draw of the ball list. Afterwards
// OpenGL and the mirror hold the host's state again (its blending, depth writes, units and active
// unit): its next draws rely on them.
void mergeBallPasses(uint32_t list) {
  const MirrorState host = mirror();
  const uint8_t depthWrites = hostDepthWrites();
  g_r.dirtTexture = host.unitBound[0];
  g_r.ballPending = false;
  rgl().DepthMask(1);
  real().glDisable(glc::kBlend);
  recordEnable(glc::kBlend, false);
  texEnv(0, glc::kBlend);
  sphereMappedUnit(1, g_r.roomTexture, glc::kModulate);
  sphereMappedUnit(2, g_r.playfieldTexture, glc::kAdd);
  rgl().ActiveTexture(glc::kTexture0);
  mirror().activeTexture = glc::kTexture0;
  g_r.ballCaptured = true;
  if (g_r.drawingFlag && rendererActive()) {
    g_r.ballPending = true;
    if (drawClassified(g_r.lastBallList, 7, unit0Entry(mirror()))) real().glCallList(g_r.lastBallList);
  } else {
    restoreHostBindings();
    real().glCallList(list);
  }
  for (int u = 2; u >= 0; --u) restoreUnit(host, u);
  rgl().ActiveTexture(host.activeTexture != 0 ? host.activeTexture : glc::kTexture0);
  setCap(glc::kBlend, host.blend != 0);
  rgl().DepthMask(depthWrites);
  const bool pending = g_r.ballPending;
  mirror() = host;
  mirror().ballState = -1;
  g_r.ballPending = pending;
}

// OpenGL's own limit on lists calling lists (GL_MAX_LIST_NESTING): deeper calls, and so any
// cycle, end there as they do in OpenGL.
constexpr int kMaxListNesting = 64;
constexpr size_t kMaxNestedCalls = 65536;
// Lists that call each other several times grow the replay exponentially with the depth; one
// top-level call replays at most this many calls.
constexpr int64_t kMaxReplayedCalls = 1 << 16;
int g_replayDepth = 0;
int64_t g_replayed = 0;

void replayNested(uint32_t list) {
  if (g_replayDepth == 0) g_replayed = 0;
  if (g_replayDepth >= kMaxListNesting) return;
  // Copied: the replay may record into the table (a list compiled while it replays).
  const auto it = currentContext().nested.find(list);
  if (it == currentContext().nested.end()) return;
  const std::vector<NestedCall> calls = it->second;
  ++g_replayDepth;
  for (const NestedCall& c : calls) {
    if (++g_replayed > kMaxReplayedCalls) break;
    HookPushMatrix();
    camera::HookMultMatrixf(c.matrix);
    if (callList(c.list)) real().glCallList(c.list);
    HookPopMatrix();
  }
  --g_replayDepth;
}

bool drawClassified(uint32_t list, int kind, const TextureEntry* unit0) {
  MirrorState& m = mirror();
  const int32_t nr = settings::globalBlock().newRendererState;
  if (kind == 7) {
    g_r.lastBallList = list;
    ballDrawn();
    trackBall(camera::frameCamera().hostMatrix, camera::frameNumber());
  }
  m.ballState = -1;
  if (rendererActive() && g_r.compilingList != 0) {
    NestedCall c;
    std::memcpy(c.matrix, camera::modelviewTracker().full(), sizeof c.matrix);
    c.list = list;
    ContextData& context = currentContext();
    std::vector<NestedCall>& calls = context.nested[g_r.compilingList];
    context.nestedBits |= uint64_t{1} << (g_r.compilingList % 64);
    // OpenGL keeps every call a list makes; a host would not make this many in one list.
    if (calls.size() < kMaxNestedCalls) calls.push_back(c);
    if (nr != 4) {
      restoreHostBindings();
      real().glCallList(list);
    }
    return false;
  }
  if (unit0 && unit0->removed == -1) return false;
  if (!g_r.drawingFlag || !rendererActive() || currentContextKey() != g_r.glContext) {
    restoreHostBindings();
    return true;
  }
  if (kind == 8) {
    replayNested(list);
    return false;
  }
  // A list with no captured geometry (compiled before the renderer watched) keeps the host's look.
  if (kind == 0 || geometryCapture().drawRange(list).count == 0) {
    drawWithHostList(list);
    return false;
  }
  drawWithProgram(list, kind == 7);
  return false;
}

void publishStatisticsAtFirstDraw() {
  const int32_t frame = camera::frameNumber();
  if (g_r.statsFrame == frame) return;
  g_r.statsFrame = frame;
  g_r.published = g_r.counting;
  g_r.counting = DrawStatistics{};
  forgetVertexArray();
}

}  // namespace

RendererState& rendererState() { return g_r; }

bool isSetUp() { return g_r.setUp; }
bool newRendererRunning() { return g_r.setUp && rendererActive(); }
bool rendererPostProcesses() {
  return g_r.drawingFlag && newRendererRunning() && settings::liveProfile().version == settings::kCurrentVersion;
}
int glslProgramChanges() { return g_r.published.programChanges; }
const DrawStatistics& statistics() { return g_r.published; }

bool callList(uint32_t list) {
  MirrorState& m = mirror();
  if (platform::contextRole() == platform::kRoleBackbox) {
    restoreHostBindings();
    return true;
  }
  publishStatisticsAtFirstDraw();
  ++g_r.counting.drawCalls;

  const TextureEntry* unit0 = unit0Entry(m);
  if (m.unitBound[0] != 0 && unit0) {
    if (unit0->transparency == kFullyTransparent) {
      ++g_r.counting.invisibleObjects;
      bool otherUnit = false;
      for (int u = 1; u < kUnits; ++u) otherUnit = otherUnit || m.unitTexture[u];
      if (!otherUnit && settings::globalBlock().dontDrawInvisible) {
        m.ballState = -1;
        return false;
      }
    }
  }

  int kind = 0;
  if (m.ballState == 3) {
    kind = 7;
  } else if (currentContext().callsNested(list)) {
    kind = 8;
  } else if (m.lighting && m.hostProgram == 0) {
    kind = 1;
  }
  if (kind == 0 && m.stencilFunc == static_cast<int32_t>(glc::kEqual) &&
      g_r.previousStencilFunc == static_cast<int32_t>(glc::kAlways))
    kind = 1;
  g_r.previousStencilFunc = m.stencilFunc;
  if (list == 0) {
    m.ballState = -1;
    return false;
  }

  // The merged ball needs texture units: not before the renderer found its entry points.
  if (settings::hostSettings().RotateDegrees != 0 && g_r.glReady) {
    const bool blendOne = m.blend && m.blendSrc == static_cast<int32_t>(glc::kOne) &&
                          m.blendDst == static_cast<int32_t>(glc::kSrcAlpha);
    const bool blendDirt = m.blend && m.blendSrc == static_cast<int32_t>(glc::kZero) &&
                           m.blendDst == static_cast<int32_t>(glc::kSrcColor);
    // Passes are held back only for a ball whose last passes ended in the dirt pass; a ball the
    // host draws in one or two passes is drawn as it comes (nothing would end the wait).
    const bool merging = g_r.ballMergeSeen;
    if (merging && g_r.ballPending && list == g_r.lastBallList && blendOne) {
      g_r.playfieldTexture = m.unitBound[0];
      m.ballState = -1;
      return false;
    }
    if (g_r.ballPending && list != g_r.lastBallList && blendDirt) {
      if (merging && g_r.ballWaiting) {
        m.ballState = -1;
        g_r.ballWaiting = false;
        mergeBallPasses(list);
        return false;
      }
      // Found: merged from the next ball on. This dirt pass is drawn as it comes, as an object
      // (it is no ball of its own).
      g_r.ballMergeSeen = true;
      if (kind == 7) kind = 1;
    } else if (merging && g_r.ballWaiting && list != g_r.lastBallList) {
      // The passes held back ended without the dirt pass.
      g_r.ballMergeSeen = false;
      g_r.ballWaiting = false;
    }
    if (g_r.ballMergeSeen && list == g_r.lastBallList && kind == 7) {
      g_r.roomTexture = m.unitBound[0];
      g_r.ballPending = true;
      g_r.ballWaiting = true;
      m.ballState = -1;
      return false;
    }
    g_r.ballPending = list == g_r.lastBallList;
  }
  return drawClassified(list, kind, unit0);
}

// --- Lights ---

void lightChanged(uint32_t light, uint32_t pname, const float* p) {
  modelsLight(light, pname, p);
  if (pname != glc::kPosition || !p || light < glc::kLight0 || light >= glc::kLight0 + 8) return;
  const int32_t frame = camera::frameNumber();
  if (g_r.lightFrame != frame) {
    g_r.lightFrame = frame;
    std::memcpy(g_r.lightView, camera::modelviewTracker().full(), sizeof g_r.lightView);
  }
  float v[3] = {p[0], p[1], p[2]};
  const double len = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
  if (len > 100000.0) {
    for (float& c : v) c = static_cast<float>(c / len * 10000.0);
  }
  const float* M = g_r.lightView;
  float* out = g_r.lightEye[light - glc::kLight0];
  for (int row = 0; row < 3; ++row)
    out[row] = M[row] * v[0] + M[4 + row] * v[1] + M[8 + row] * v[2] + M[12 + row];
}

void refreshToneMap() {
  const settings::ProfileRecord& p = settings::liveProfile();
  g_tone.gamma = static_cast<float>(p.srcGamma);
  // A zero "Src specular" would make the exponent infinite: it counts as 1.
  const double srcSpecular = std::fabs(p.srcSpecular) > 1e-6 ? p.srcSpecular : 1.0;
  g_tone.sizeOverSpecular = static_cast<float>(p.lightSize / srcSpecular);
  g_tone.outDiffuse = static_cast<float>(p.outDiffuse);
  g_tone.outSpecular = static_cast<float>(p.outSpecular);
  g_tone.specularColour = static_cast<float>(p.specularColor);
  g_tone.saturation = static_cast<float>(p.ppSaturation);
  g_tone.brightness = static_cast<float>(p.ppBrightness);
  g_tone.contrast = static_cast<float>(p.ppContrast);
  g_tone.ppGamma = static_cast<float>(p.ppGamma);
}

// --- Ball recogniser ---

void ballMultMatrix(const float* m) {
  MirrorState& s = mirror();
  if (s.ballState == 2) {
    s.ballState = 3;
    // The ball's view, kept for the trails.
    const float* V = camera::frameCamera().savedViewMatrix;
    const float* F = camera::modelviewTracker().full();
    camera::multiply(V, F, g_r.ballView);
    std::memcpy(g_r.ballBase, F, sizeof g_r.ballBase);
  } else {
    s.ballState = -1;
  }
  (void)m;
}

void ballTranslate(float x, float y, float z) {
  MirrorState& s = mirror();
  if (s.ballState == 2) {
    s.ballState = 4;
    const float* V = camera::frameCamera().savedViewMatrix;
    camera::multiply(V, camera::modelviewTracker().full(), g_r.ballView);
    std::memcpy(g_r.ballBase, camera::modelviewTracker().full(), sizeof g_r.ballBase);
    g_r.ballTranslation[0] = x;
    g_r.ballTranslation[1] = y;
    g_r.ballTranslation[2] = z;
  } else {
    s.ballState = -1;
  }
}

void ballReset() { mirror().ballState = -1; }

// --- Life cycle ---

void resetCapturedData() {
  resetContexts();
  resetRendererFrameData();
}

void resetRendererFrameData() {
  g_r.compilingList = 0;
  g_r.hostProgramUniform.clear();
  g_r.lastBallList = 0;
  g_r.ballPending = g_r.ballCaptured = false;
  g_r.ballMergeSeen = g_r.ballWaiting = false;
  resetTrails();
  g_r.activeValue = settings::globalBlock().newRendererState;
}

static void abandonObjectsOf(const void* context);

// A backbox created during play leaves the player window's ball and trails as they are: those
// start over with the play session (resetRendererFrameData).
void rendererContextCreated(void* context) {
  abandonObjectsOf(context);
  contextCreated(context);
}

void rendererContextLeaving() {
  // The renderer's program and vertex array never stay behind in a context the host leaves: it
  // finds its own bindings there when it comes back.
  restoreHostBindings();
}

void rendererContextCurrent(void* context) {
  // Program names are the context's own: the cached uniform of a host program is looked up again.
  if (context != currentContextKey()) g_r.hostProgramUniform.clear();
  contextCurrent(context);
  // What is bound now is what the host bound in this context.
  g_r.currentProgram = mirror().hostProgram;
  g_r.boundVertexArray = 0;
  forgetVertexArray();
}

// The buffers and programs went with their context (deleted, or its handle given out again):
// nothing may draw from them, and a later start makes them again.
static void abandonObjectsOf(const void* context) {
  if (!g_r.setUp || context != g_r.glContext) return;
  forgetPrograms();
  g_r.arrayBuffer = g_r.elementBuffer = 0;
  g_r.uploadedIndices = 0;
  g_r.currentProgram = 0;
  g_r.boundVertexArray = 0;
  forgetVertexArray();
  g_r.setUp = g_r.glReady = g_r.drawingFlag = false;
}

void rendererContextDeleted(void* context) {
  contextDeleted(context);
  abandonObjectsOf(context);
}

void initialiseRenderer() {
  // The buffers and programs belong to the context they are made in: the main window's, whose
  // lists the renderer draws. Started in the backbox's swap, the main window's next frame does it.
  g_r.setupPending = platform::contextRole() == platform::kRoleBackbox;
  if (g_r.setupPending) return;
  settings::GlobalBlock& g = settings::globalBlock();
  const bool gl = loadRendererGl();
  if (gl && !g.fileRead && rgl().GetString) {
    const uint8_t* r = rgl().GetString(kRenderer);
    std::string name = r ? reinterpret_cast<const char*>(r) : "";
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.find("intel") != std::string::npos || name.find("radeon") != std::string::npos)
      g.useOneShader = 1;
    if (name.find("nvidia") != std::string::npos || name.find("geforce") != std::string::npos)
      g.useOneShader = 0;
  }
  refreshToneMap();
  // Started again after a later context's creation (the backbox's): what the first start made
  // stays, since the captured geometry was given back to OpenGL then.
  if (g_r.setUp) return;
  g_r.setUp = true;
  g_r.glReady = gl;
  if (!gl || !rendererActive()) return;

  // The catalogue is complete now: the table's materials are built from its names and lines.
  buildMaterials();
  GeometryCapture& c = geometryCapture();
  c.completeTangents();
  g_r.glContext = currentContextKey();
  const RendererGl& x = rgl();
  x.GenBuffers(1, &g_r.arrayBuffer);
  x.BindBuffer(kArrayBuffer, g_r.arrayBuffer);
  x.BufferData(kArrayBuffer, static_cast<ptrdiff_t>(c.vertices().size() * sizeof(CapturedVertex)),
               c.vertices().empty() ? nullptr : c.vertices().data(), kStaticDraw);
  x.BindBuffer(kArrayBuffer, 0);
  x.GenBuffers(1, &g_r.elementBuffer);
  // The element buffer is bound in each vertex array object; keep the host's binding clean.
  x.BindVertexArray(0);
  x.BindBuffer(kElementArrayBuffer, g_r.elementBuffer);
  x.BufferData(kElementArrayBuffer, static_cast<ptrdiff_t>(c.indices().size() * sizeof(uint32_t)),
               c.indices().empty() ? nullptr : c.indices().data(), kStaticDraw);
  g_r.uploadedIndices = c.indices().size();
  x.BindBuffer(kElementArrayBuffer, 0);
  c.releaseCpuCopies();
  createPrograms(g_r.arrayBuffer, g_r.elementBuffer);
  x.BindBuffer(kArrayBuffer, 0);
  g_r.currentProgram = 0;
  g_r.boundVertexArray = 0;
  forgetVertexArray();
}

void releaseRenderer() {
  // The snapshot files still being written are finished while the host waits for its context.
  finishSnapshotWrites();
  const RendererGl& x = rgl();
  if (g_r.setUp && x.UseProgram) {
    if (g_r.boundVertexArray) x.BindVertexArray(0);
    if (g_r.currentProgram) x.UseProgram(0);
  }
  deletePrograms();
  if (x.DeleteBuffers) {
    if (g_r.arrayBuffer) x.DeleteBuffers(1, &g_r.arrayBuffer);
    if (g_r.elementBuffer) x.DeleteBuffers(1, &g_r.elementBuffer);
  }
  g_r.arrayBuffer = g_r.elementBuffer = 0;
  g_r.uploadedIndices = 0;
  g_r.currentProgram = 0;
  g_r.boundVertexArray = 0;
  forgetVertexArray();
  g_r.setUp = false;
  g_r.glReady = false;
  g_r.drawingFlag = false;
  platform::clearDebugLog();
}

void endOfFrame() {
  const settings::GlobalBlock& g = settings::globalBlock();
  const int32_t nr = g.newRendererState;
  const int32_t local = settings::liveProfile().localNrState;
  int32_t effective = nr == 0 ? 0 : local == 0 ? 1 : local == 1 ? nr : 2;
  // Without its entry points the renderer cannot draw: the host keeps drawing.
  if (g_r.activeValue == 0 || !g_r.glReady) effective = 0;
  if (g_r.activeValue == 4) effective = 4;
  switch (effective) {
    case 2:
    case 4: g_r.drawingFlag = true; break;
    case 3: g_r.drawingFlag = (camera::frameNumber() & 1) != 0; break;
    default:
      g_r.drawingFlag = false;
      real().glEnable(glc::kNormalize);
      break;
  }
}

void forgetRendererBindings() {
  if (rgl().BindVertexArray) rgl().BindVertexArray(0);
  g_r.boundVertexArray = 0;
  forgetVertexArray();
  if (rgl().UseProgram) rgl().UseProgram(mirror().hostProgram);
  g_r.currentProgram = mirror().hostProgram;
}

void restoreHostBindings() {
  if (g_r.boundVertexArray) bindVertexArrayZero();
  const uint32_t host = mirror().hostProgram;
  if (g_r.currentProgram != host && rgl().UseProgram) {
    rgl().UseProgram(host);
    g_r.currentProgram = host;
  }
}

void unbindProgram() {
  if (g_r.currentProgram && rgl().UseProgram) rgl().UseProgram(0);
  g_r.currentProgram = 0;
}

void frameReset() {
  unbindProgram();
  if (g_r.boundVertexArray) bindVertexArrayZero();
  forgetVertexArray();
}

void frameStep() {
  if (g_r.setupPending) initialiseRenderer();
  modelsFrameStep();
  // A frame without a ball: the kick effect sees none.
  if (g_r.ballFrame != camera::frameNumber()) camera::setBallInputs(1.0, 0.0);
}

}  // namespace render

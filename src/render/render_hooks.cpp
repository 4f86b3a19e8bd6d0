#include "render/render_hooks.h"

#include <cmath>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "camera/camera_tracker.h"
#include "platform/platform_contexts.h"
#include "platform/platform_gl.h"
#include "render/render_capture.h"
#include "render/render_contexts.h"
#include "render/render_draw.h"
#include "render/render_gl.h"
#include "render/render_models.h"
#include "render/render_state.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"

namespace render {
namespace {
platform::RealPointers& real() { return platform::real(); }
int32_t nrState() { return settings::globalBlock().newRendererState; }

// The host's own program keeps `ZAX_FrontMaterial_diffuse` at the current colour.
void keepHostProgramColour() {
  const uint32_t p = mirror().hostProgram;
  if (p == 0) return;
  // The host uses its programs from its first frames, before the renderer's initialisation.
  if (!rgl().GetUniformLocation || !rgl().Uniform4fv) loadRendererGl();
  const RendererGl& g = rgl();
  if (!g.GetUniformLocation || !g.Uniform4fv) return;
  RendererState& r = rendererState();
  auto it = r.hostProgramUniform.find(p);
  if (it == r.hostProgramUniform.end())
    it = r.hostProgramUniform.emplace(p, g.GetUniformLocation(p, "ZAX_FrontMaterial_diffuse")).first;
  if (it->second >= 0) g.Uniform4fv(it->second, 1, mirror().colour);
}
}  // namespace

// Nothing thrown here may reach the host (an allocation failing in a 32-bit process): the call
// then goes on as the host made it.
bool HookCallListBeforeHostCall(uint32_t list) {
  try {
    return callList(list);
  } catch (...) {
    return true;
  }
}

void HookCallList(uint32_t list) {
  if (HookCallListBeforeHostCall(list)) platform::real().glCallList(list);
}

void HookNewList(uint32_t list, uint32_t mode) {
  if (nrState() != 0) {
    rendererState().compilingList = list;
    // A list compiled again holds only what the new compile records.
    currentContext().nested.erase(list);
    GeometryCapture& c = geometryCapture();
    c.beginList(list);
    c.forgetPointers();
  }
  camera::HookNewList(list, mode);
}

void HookEndList() {
  // Whatever the settings became meanwhile: after the list nothing is its.
  rendererState().compilingList = 0;
  geometryCapture().setList(0);
  camera::HookEndList();
}

void HookVertexPointer(int32_t size, uint32_t type, int32_t stride, const void* p) {
  restoreHostBindings();
  geometryCapture().setVertexPointer(p, size, type, stride);
  real().glVertexPointer(size, type, stride, p);
}
void HookTexCoordPointer(int32_t size, uint32_t type, int32_t stride, const void* p) {
  restoreHostBindings();
  geometryCapture().setTexCoordPointer(p, size, type, stride);
  real().glTexCoordPointer(size, type, stride, p);
}
void HookNormalPointer(uint32_t type, int32_t stride, const void* p) {
  restoreHostBindings();
  geometryCapture().setNormalPointer(p, type, stride);
  real().glNormalPointer(type, stride, p);
}

void HookDrawArrays(uint32_t mode, int32_t first, int32_t count) {
  restoreHostBindings();
  if (nrState() != 0) {
    try {
      geometryCapture().capture(mode, first, count);
    } catch (...) {
    }
  }
  real().glDrawArrays(mode, first, count);
}

// Materials of another window (the backbox's) are its own: the renderer's mirror and the
// table's models follow the main window's.
void HookMaterialf(uint32_t face, uint32_t pname, float v) {
  if (platform::contextRole() == platform::kRoleMain) recordMaterialf(face, pname, v);
  real().glMaterialf(face, pname, v);
}

void HookMaterialfv(uint32_t face, uint32_t pname, const float* v) {
  if (platform::contextRole() != platform::kRoleMain) {
    real().glMaterialfv(face, pname, v);
    return;
  }
  recordMaterialfv(face, pname, v);
  camera::HookMaterialfv(face, pname, v);
  // The first of a frame is where the models are drawn.
  modelsMaterialPoint();
}

void HookColor4fv(const float* v) {
  MirrorState& m = mirror();
  m.ballState = m.ballState == 0 ? 1 : -1;
  if (v) recordColour(v[0], v[1], v[2], v[3]);
  real().glColor4fv(v);
}
void HookColor4f(float r, float g, float b, float a) {
  recordColour4f(r, g, b, a);
  real().glColor4f(r, g, b, a);
}
void HookColor3f(float r, float g, float b) {
  recordColour(r, g, b, 1);
  real().glColor3f(r, g, b);
}
void HookColor4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  recordColour(r / 255.f, g / 255.f, b / 255.f, a / 255.f);
  real().glColor4ub(r, g, b, a);
}

void HookEnable(uint32_t cap) {
  recordEnable(cap, true);
  real().glEnable(cap);
}
void HookDisable(uint32_t cap) {
  const bool mirroredPassEnds = cap == glc::kClipPlane0 && mirror().clipPlane0;
  recordEnable(cap, false);
  real().glDisable(cap);
  if (mirroredPassEnds) modelsMirroredPassEnded();
}

void HookRotatef(float a, float x, float y, float z) {
  MirrorState& m = mirror();
  if (m.ballState == 4 && m.lighting) {
    m.ballState = 3;
    // The ball's matrix: its translation, then this rotation.
    float T[16], R[16];
    camera::identity(T);
    const float* t = rendererState().ballTranslation;
    T[12] = t[0];
    T[13] = t[1];
    T[14] = t[2];
    camera::identity(R);
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len > 0) {
      const float ux = x / len, uy = y / len, uz = z / len;
      const float rad = a * 3.14159265358979f / 180.f, c = std::cos(rad), s = std::sin(rad);
      const float k = 1 - c;
      R[0] = ux * ux * k + c;
      R[1] = uy * ux * k + uz * s;
      R[2] = ux * uz * k - uy * s;
      R[4] = ux * uy * k - uz * s;
      R[5] = uy * uy * k + c;
      R[6] = uy * uz * k + ux * s;
      R[8] = ux * uz * k + uy * s;
      R[9] = uy * uz * k - ux * s;
      R[10] = uz * uz * k + c;
    }
    float M[16];
    camera::multiply(T, R, M);
    camera::setHostMatrix(M);
  } else {
    m.ballState = -1;
  }
  camera::HookRotatef(a, x, y, z);
}

void HookMatrixMode(uint32_t mode) {
  mirror().matrixMode = static_cast<int32_t>(mode);
  camera::HookMatrixMode(mode);
}

void HookPushMatrix() {
  MirrorState& m = mirror();
  m.ballState = m.ballState == 1 ? 2 : -1;
  camera::HookPushMatrix();
}
void HookPopMatrix() {
  mirror().ballState = -1;
  camera::HookPopMatrix();
}
void HookLoadIdentity() { camera::HookLoadIdentity(); }

void HookBindTexture(uint32_t target, uint32_t name) {
  recordBindTexture(target, name);
  real().glBindTexture(target, name);
}

void HookNormal3f(float x, float y, float z) {
  MirrorState& m = mirror();
  m.normal[0] = x;
  m.normal[1] = y;
  m.normal[2] = z;
  if (nrState() != 4) real().glNormal3f(x, y, z);
}
void HookNormal3fv(const float* v) {
  if (v) {
    MirrorState& m = mirror();
    m.normal[0] = v[0];
    m.normal[1] = v[1];
    m.normal[2] = v[2];
  }
  if (nrState() != 4) real().glNormal3fv(v);
}

void HookBlendFunc(uint32_t s, uint32_t d) {
  recordBlendFunc(s, d);
  real().glBlendFunc(s, d);
}

// Indexed geometry is never captured: in a list it leaves the list to the host, and outside one it
// draws from the host's arrays and indices.
void HookDrawElements(uint32_t mode, int32_t count, uint32_t type, const void* indices) {
  restoreHostBindings();
  if (nrState() != 0 && rendererState().compilingList != 0) geometryCapture().refuseList();
  real().glDrawElements(mode, count, type, indices);
}

void HookBegin(uint32_t mode) {
  restoreHostBindings();
  // Immediate geometry in a list is not captured: the list stays the host's own.
  if (nrState() != 0 && rendererState().compilingList != 0) geometryCapture().refuseList();
  keepHostProgramColour();
  real().glBegin(mode);
}

void HookAlphaFunc(uint32_t func, float ref) { real().glAlphaFunc(func, ref); }
void HookStencilFunc(uint32_t func, int32_t ref, uint32_t mask) {
  recordStencilFunc(func);
  real().glStencilFunc(func, ref, mask);
}
void HookStencilOp(uint32_t a, uint32_t b, uint32_t c) { real().glStencilOp(a, b, c); }
void HookColorMask(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { real().glColorMask(r, g, b, a); }

void HookTexGenf(uint32_t coord, uint32_t pname, float v) {
  recordTexGen(coord, pname, v);
  real().glTexGenf(coord, pname, v);
}
void HookTexEnvi(uint32_t target, uint32_t pname, int32_t v) {
  recordTexEnv(target, pname, v);
  real().glTexEnvi(target, pname, v);
}

void HookGenTextures(int32_t n, uint32_t* names) {
  real().glGenTextures(n, names);
  try {
    catalogueGeneratedTexture(n, names);
  } catch (...) {
  }
}

void HookDeleteTextures(int32_t n, const uint32_t* names) {
  // A name given out again must not keep the deleted texture's class and material.
  if (n > 0 && names) forgetTextures(n, names);
  real().glDeleteTextures(n, names);
}

void HookTexImage2D(uint32_t target, int32_t level, int32_t internal, int32_t w, int32_t h,
                    int32_t border, uint32_t format, uint32_t type, const void* pixels) {
  classifyTextureImage(format, type, w, h, pixels);
  real().glTexImage2D(target, level, internal, w, h, border, format, type, pixels);
}

void HookActiveTexture(uint32_t unit, ActiveTextureFn platform) {
  mirror().activeTexture = unit;
  if (!platform) platform = rgl().ActiveTexture;
  if (platform) platform(unit);
}

void HookUseProgram(uint32_t program, UseProgramFn platform) {
  mirror().hostProgram = program;
  if (!platform) platform = rgl().UseProgram;
  if (platform) platform(program);
  // The renderer's program is no longer the one in use.
  rendererState().currentProgram = program;
  keepHostProgramColour();
}

}  // namespace render

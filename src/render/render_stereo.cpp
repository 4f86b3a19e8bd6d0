#include "render/render_stereo.h"

#include <cstring>
#include <vector>

#include "camera/camera_frame.h"
#include "platform/platform_contexts.h"
#include "settings/settings_host.h"
#include "platform/platform_gl.h"
#include "platform/platform_window.h"
#include "render/render_draw.h"
#include "render/render_shader_library.h"
#include "render/render_snapshot_gl.h"
#include "render/render_state.h"
#include "render/render_stereo_format.h"
#include "render/render_stereo_gl.h"
#include "settings/settings_records.h"
#include "tracking/tracking_head.h"
#include "tracking/tracking_manager.h"

namespace render {
namespace {

using namespace stereo_gl;

struct Uniforms {
  int ppGamma = -1, ppContrast = -1, ppBrightness = -1, ppSaturation = -1, left = -1, right = -1;
  int gamma = -1, contrast = -1, deghost = -1, hcGamma = -1, lineParity = -1, redWeights = -1;
  int hc[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};  // saturation, contrast, brightness x L/R/C
};

constexpr const char* kHcNames[9] = {
    "hcSaturationLeft", "hcSaturationRight", "hcSaturationCombined",
    "hcContrastLeft",   "hcContrastRight",   "hcContrastCombined",
    "hcBrighnessLeft",  "hcBrighnessRight",  "hcBrighnessCombined"};

struct Program {
  uint32_t id = 0;
  Uniforms u;
};

struct State {
  bool started = false;
  uint32_t textures[2] = {0, 0};
  int texW = 0, texH = 0;
  Program post, interH, interV, ana[6], anaRed, qbsL, qbsR;
  StereoPrograms ids;
  StereoEntries entries;
  // A snapshot's first eye, kept before the overlay: its frame number, the picture itself in split
  // screen, a texture of the eye textures' size otherwise.
  struct {
    int32_t frame = -2;
    int mode = 0, w = 0, h = 0;
    std::vector<unsigned char> picture;
    uint32_t texture = 0;
  } snap;
};

State& st() {
  static State s;
  return s;
}

platform::RealPointers& G() { return platform::real(); }

Program build(const char* vertex, const char* fragment, const StereoGl* sgl) {
  Program p;
  p.id = createProgram(vertex, nullptr, fragment);
  if (!p.id) return p;
  auto loc = [&](const char* name) { return sgl->getUniformLocation(p.id, name); };
  p.u.ppGamma = loc("ppGamma");
  p.u.ppContrast = loc("ppContrast");
  p.u.ppBrightness = loc("ppBrightness");
  p.u.ppSaturation = loc("ppSaturation");
  p.u.left = loc("left");
  p.u.right = loc("right");
  p.u.gamma = loc("gamma");
  p.u.contrast = loc("Contrast");
  p.u.deghost = loc("Deghost");
  p.u.hcGamma = loc("hcGamma");
  p.u.lineParity = loc("lineParity");
  p.u.redWeights = loc("redWeights");
  for (int i = 0; i < 9; ++i) p.u.hc[i] = loc(kHcNames[i]);
  return p;
}

const Program* findProgram(uint32_t id) {
  State& s = st();
  const Program* all[] = {&s.post,   &s.interH, &s.interV, &s.ana[0], &s.ana[1], &s.ana[2], &s.ana[3],
                          &s.ana[4], &s.ana[5], &s.anaRed, &s.qbsL,   &s.qbsR};
  for (const Program* p : all)
    if (p->id && p->id == id) return p;
  return nullptr;
}

// Post-processing is wanted unless the renderer's own stage does it this frame.
bool postProcessWanted() {
  if (!settings::globalBlock().ppEnabled) return false;
  const StereoEntries& h = st().entries;
  return !(h.rendererPostProcesses && h.rendererPostProcesses());
}

// The window being presented; the host's screen size where the window cannot be asked.
void* g_dc = nullptr;
void windowSize(int& w, int& h) {
  if (platform::windowClientSize(g_dc, w, h)) return;
  const settings::HostSettings& hs = settings::hostSettings();
  w = static_cast<int>(hs.Width);
  h = static_cast<int>(hs.Height);
}

void scissorOff() { G().glDisable(kScissorTest); }

void confine(int x, int y, int w, int h) {
  camera::setEyeConfined(true);
  const StereoGl* sgl = stereoGl();
  if (sgl) {
    G().glEnable(kScissorTest);
    sgl->scissor(x, y, w, h);
  }
  stereoViewport(x, y, w, h);
}

// Set when the present changed a texture binding: the host's are put back before it returns.
bool g_touched = false;

// The host's texture units 0 and 1, its active unit and its program, as the renderer's mirror
// holds them: what the host finds bound after the present, as it left them before.
void giveHostItsBindings() {
  const StereoGl* sgl = stereoGl();
  if (!sgl) return;
  const MirrorState& m = mirror();
  sgl->activeTexture(kTexture0 + 1);
  G().glBindTexture(gl::kTexture2D, m.unitBound[1]);
  sgl->activeTexture(kTexture0);
  G().glBindTexture(gl::kTexture2D, m.unitBound[0]);
  if (m.activeTexture >= kTexture0 + 1 && m.activeTexture < kTexture0 + kUnits) sgl->activeTexture(m.activeTexture);
  sgl->useProgram(m.hostProgram);
  rendererState().currentProgram = m.hostProgram;
  g_touched = false;
}

void copyInto(int index, int w, int h) {
  const StereoGl* sgl = stereoGl();
  const State& s = st();
  if (!sgl || !s.textures[index]) return;
  g_touched = true;
  sgl->activeTexture(kTexture0);
  G().glBindTexture(gl::kTexture2D, s.textures[index]);
  sgl->copyTexSubImage2D(gl::kTexture2D, 0, 0, 0, 0, 0, w, h);
  G().glBindTexture(gl::kTexture2D, 0);
}

void swap(void* dc) {
  if (G().SwapBuffers) G().SwapBuffers(dc);
}

void setAnaglyphUniforms(const Program& p) {
  const StereoGl* sgl = stereoGl();
  const settings::GlobalBlock& g = settings::globalBlock();
  sgl->useProgram(p.id);
  if (p.u.gamma >= 0) sgl->uniform1f(p.u.gamma, static_cast<float>(g.anaglyphGamma));
  if (p.u.contrast >= 0) sgl->uniform1f(p.u.contrast, static_cast<float>(g.anaglyphContrast));
  if (p.u.deghost >= 0) sgl->uniform1f(p.u.deghost, static_cast<float>(g.anaglyphDeghost));
  const float(*m[3])[3] = {g.anaMatSaturation, g.anaMatContrast, g.anaMatBrightness};
  for (int k = 0; k < 3; ++k)
    for (int e = 0; e < 3; ++e)
      if (p.u.hc[3 * k + e] >= 0) sgl->uniform3f(p.u.hc[3 * k + e], m[k][e][0], m[k][e][1], m[k][e][2]);
  if (p.u.hcGamma >= 0) {
    const float gm = g.anaMatGamma;
    sgl->uniform3f(p.u.hcGamma, gm, gm != 0 ? 1.0f / gm : 1.0f, 0.0f);
  }
  // Red alone: optimised weighs the left eye's green and blue, half colour its luminance.
  if (p.u.redWeights >= 0) {
    if (g.anaglyphMode == 1) sgl->uniform3f(p.u.redWeights, 0.0f, 0.7f, 0.3f);
    else sgl->uniform3f(p.u.redWeights, 0.299f, 0.587f, 0.114f);
  }
  sgl->useProgram(0);
}

void monoPostProcess(int w, int h) {
  const StereoGl* sgl = stereoGl();
  const State& s = st();
  if (!sgl || !s.textures[0] || !s.post.id) return;
  g_touched = true;
  sgl->activeTexture(kTexture0);
  G().glBindTexture(gl::kTexture2D, s.textures[0]);
  sgl->copyTexImage2D(gl::kTexture2D, 0, kRgba8, 0, 0, w, h, 0);
  G().glBindTexture(gl::kTexture2D, 0);
  drawFullScreenPass(s.post.id);
}

// Minification and magnification filter of the bound texture.
void filter(int32_t mode) {
  G().glTexParameteri(gl::kTexture2D, gl::kTextureMinFilter, mode);
  G().glTexParameteri(gl::kTexture2D, gl::kTextureMagFilter, mode);
}

// The eye textures follow the window's size (the host may resize its window after the start).
void allocateTextures(int w, int h) {
  State& s = st();
  g_touched = true;
  for (uint32_t t : s.textures) {
    if (!t) continue;
    G().glBindTexture(gl::kTexture2D, t);
    filter(gl::kNearest);
    G().glTexParameteri(gl::kTexture2D, gl::kTextureWrapS, kClampToEdge);
    G().glTexParameteri(gl::kTexture2D, gl::kTextureWrapT, kClampToEdge);
    G().glTexImage2D(gl::kTexture2D, 0, kRgba8, w, h, 0, gl::kRgba, gl::kUnsignedByte, nullptr);
  }
  G().glBindTexture(gl::kTexture2D, 0);
  s.texW = w;
  s.texH = h;
}

}  // namespace

StereoEntries& stereoEntries() { return st().entries; }
const StereoPrograms& stereoPrograms() { return st().ids; }
const uint32_t* stereoTextures() { return st().textures; }

void StartStereoOutput() {
  State& s = st();
  // The eye offset vector along the screen's x axis: centimetres to table units, halved.
  camera::publishTrackingFacts();
  double L = 0, hs = 0, previous[3];
  tracking::screenGeometry(L, hs);
  tracking::eyeAxisOffset(previous);
  const tracking::Vec3 offset =
      tracking::eyeAxisFromVector({1, 0, 0}, {previous[0], previous[1], previous[2]}, L, hs);
  const double v[3] = {offset.x, offset.y, offset.z};
  tracking::setEyeAxisOffset(v);
  camera::setStereoActive(settings::globalBlock().stereoOnStart == 0);
  camera::clearEyeViewport();

  const StereoGl* sgl = stereoGl();
  if (!sgl || !sgl->genFramebuffers || s.started) return;
  int w, h;
  windowSize(w, h);
  G().glGenTextures(2, s.textures);
  allocateTextures(w, h);
  s.post = build("veAnaglyph", "frPostProcess", sgl);
  s.interH = build("vePassiveInterlencedH", "frPassiveInterlencedH", sgl);
  s.interV = build("vePassiveInterlencedV", "frPassiveInterlencedV", sgl);
  const char* const ana[6] = {"frAnaglyphHalfColor", "frAnaglyphOptimized", "frAnaglyphAnachrome",
                              "frAnaglyphTrichrome", "frAnaglyphColorCode3D", "frAnaglyphAnachromeHC"};
  for (int i = 0; i < 6; ++i) s.ana[i] = build("veAnaglyph", ana[i], sgl);
  s.anaRed = build("veAnaglyph", "frAnaglyphRed", sgl);
  s.qbsL = build("vsQBS", "psQBSLeft", sgl);
  s.qbsR = build("vsQBS", "psQBSRight", sgl);
  s.ids.postProcess = s.post.id;
  s.ids.interlacedH = s.interH.id;
  s.ids.interlacedV = s.interV.id;
  for (int i = 0; i < 6; ++i) s.ids.anaglyph[i] = s.ana[i].id;
  s.ids.anaglyphRed = s.anaRed.id;
  s.ids.shutterLeft = s.qbsL.id;
  s.ids.shutterRight = s.qbsR.id;
  s.started = true;
}

void ReleaseStereoTextures() {
  State& s = st();
  dropStereoSnapshot();
  if (s.textures[0] || s.textures[1]) G().glDeleteTextures(2, s.textures);
  s.textures[0] = s.textures[1] = 0;
  // The programs go with the context; a new context starts the output again.
  const StereoEntries entries = s.entries;
  s = State{};
  s.entries = entries;
}

void resetStereoOutput() {
  st() = State{};
  g_dc = nullptr;
  forgetPixelFormats();
  stereoFormatAvailable = 0;
  stereoFormatUnchecked = 0;
}

namespace {
// The main window: the presented one, or the first recorded before any present.
void* mainWindowDc() {
  const platform::HostContextTable& t = platform::contextTable();
  return g_dc || t.active <= 0 ? g_dc : t.dc[0];
}

// The mode the present runs: the setting while 3D is active, else 0; always the shutter output on
// a quad-buffered window, and never without one.
int effectiveMode() {
  const bool stereoWindow = stereoPixelFormat(mainWindowDc());
  if (stereoWindow) return 4;
  const int mode = camera::frameCamera().stereo3DActive ? settings::globalBlock().stereoMode : 0;
  return mode == 4 ? 0 : mode;
}
}  // namespace

bool currentEye() {
  const settings::GlobalBlock& g = settings::globalBlock();
  bool eye = (camera::frameCamera().frameNumber & 1) != 0;
  if (effectiveMode() == 4) {
    eye = !eye;
    if (g.shutterSequence == 1) eye = !eye;
  }
  if (g.swapEyes == 1) eye = !eye;
  return eye;
}

int eyeShiftSign() {
  if (!camera::frameCamera().stereo3DActive || effectiveMode() == 0) return 0;
  return currentEye() ? 1 : -1;
}

void stereoViewport(int x, int y, int w, int h) {
  if (!(x == -1 && y == -1 && w == -1 && h == -1)) camera::setEyeViewport(x, y, w, h);
  const int32_t* v = camera::frameCamera().eyeViewport;
  if (v[0] != -1 && G().glViewport) G().glViewport(v[0], v[1], v[2], v[3]);
}

namespace {
// The colour values of a full-screen pass: gamma, contrast, brightness, saturation; null takes
// the settings' (or neutral ones when no post-processing is wanted). `eyes`: the left and right
// textures, null for the eye textures.
void fullScreenPass(uint32_t program, const double* colour, const uint32_t* eyes = nullptr);
}  // namespace

void drawFullScreenPass(uint32_t program) { fullScreenPass(program, nullptr); }
void drawFullScreenPassFrom(uint32_t program, const uint32_t eyes[2]) { fullScreenPass(program, nullptr, eyes); }

bool drawDimmedPicture(bool capture) {
  const StereoGl* sgl = stereoGl();
  const State& s = st();
  if (!sgl || !s.textures[0] || !s.post.id) return false;
  g_touched = true;
  sgl->activeTexture(kTexture0);
  G().glBindTexture(gl::kTexture2D, s.textures[0]);
  if (capture) {
    int w, h;
    windowSize(w, h);
    sgl->copyTexImage2D(gl::kTexture2D, 0, kRgba8, 0, 0, w, h, 0);
  }
  filter(kLinear);
  G().glBindTexture(gl::kTexture2D, 0);
  const double dimmed[4] = {1.0, 0.5, -0.25, 0.0};
  fullScreenPass(s.post.id, dimmed);
  // The eye texture is sampled texel for texel by the compositions: a smoothed left eye would
  // blur every interlaced picture after the progress screen.
  sgl->activeTexture(kTexture0);
  G().glBindTexture(gl::kTexture2D, s.textures[0]);
  filter(gl::kNearest);
  giveHostItsBindings();
  return true;
}

namespace {
void fullScreenPass(uint32_t program, const double* colour, const uint32_t* eyes) {
  const StereoGl* sgl = stereoGl();
  const Program* p = findProgram(program);
  if (!sgl || !p) return;
  const State& s = st();
  const settings::GlobalBlock& g = settings::globalBlock();
  int w, h;
  windowSize(w, h);
  G().glPushAttrib(kEnableBit);
  G().glDisable(kDepthTest);
  G().glDisable(kAlphaTest);
  G().glDisable(kScissorTest);
  G().glDisable(kBlend);
  G().glDisable(kStencilTest);
  G().glDisable(kCullFace);
  G().glViewport(0, 0, w, h);
  sgl->useProgram(p->id);
  const bool pp = postProcessWanted();
  auto f = [&](int loc, double v) {
    if (loc >= 0) sgl->uniform1f(loc, static_cast<float>(v));
  };
  f(p->u.ppGamma, colour ? colour[0] : pp ? g.ppGamma : 1.0);
  f(p->u.ppContrast, colour ? colour[1] : pp ? g.ppContrast : 1.0);
  f(p->u.ppBrightness, colour ? colour[2] : pp ? g.ppBrightness : 0.0);
  f(p->u.ppSaturation, colour ? colour[3] : pp ? g.ppSaturation : 1.0);
  if (p->u.lineParity >= 0) {
    // Interlaced lines are the monitor's: count them from its edge, not from the window's, so a
    // window one pixel lower keeps each screen line's eye (full screen: the window's own count).
    int fromLeft = 0, fromBottom = 0;
    if (!platform::windowMonitorOffset(g_dc, fromLeft, fromBottom)) fromLeft = fromBottom = 0;
    const int offset = p == &s.interV ? fromLeft : fromBottom;
    sgl->uniform1f(p->u.lineParity, static_cast<float>(((offset % 2) + 2) % 2));
  }
  if (p->u.left >= 0) sgl->uniform1i(p->u.left, 0);
  if (p->u.right >= 0) sgl->uniform1i(p->u.right, 1);
  if (!eyes) eyes = s.textures;
  sgl->activeTexture(kTexture0 + 1);
  G().glBindTexture(gl::kTexture2D, eyes[1]);
  sgl->activeTexture(kTexture0);
  G().glBindTexture(gl::kTexture2D, eyes[0]);
  G().glBegin(kQuads);
  G().glVertex2f(-1, -1);
  G().glVertex2f(1, -1);
  G().glVertex2f(1, 1);
  G().glVertex2f(-1, 1);
  G().glEnd();
  G().glPopAttrib();  // the host's depth, alpha, scissor, blend, stencil and cull switches
  giveHostItsBindings();
}
}  // namespace

namespace {
// Half colour and optimised take green and blue from the right eye as they are (unless
// post-processed): over the right eye's frame, only red (from the left eye) is drawn, by a program
// that computes red alone. The present and the snapshot choose alike.
const Program* redOnlyProgram(int anaglyphMode, bool pp) {
  const State& s = st();
  if (pp || (anaglyphMode != 0 && anaglyphMode != 1) || !s.anaRed.id) return nullptr;
  return &s.anaRed;
}

// A pass that writes red and alpha alone, over the right eye's frame, from the left eye's texture
// (bound to both units: one texture in the cache). The host's colour mask comes back with the
// attributes.
void redOverRightEye(uint32_t program, uint32_t leftEye) {
  const uint32_t eyes[2] = {leftEye, leftEye};
  G().glPushAttrib(kColorBufferBit);
  G().glColorMask(1, 0, 0, 1);
  fullScreenPass(program, nullptr, eyes);
  G().glPopAttrib();
}
}  // namespace

bool PresentFrame(void* dc) {
  const settings::GlobalBlock& g = settings::globalBlock();
  const camera::FrameCamera& fc = camera::frameCamera();
  State& s = st();
  g_dc = dc;
  camera::setEyeConfined(false);  // until a mode below confines the next frame
  const int mode = effectiveMode();
  if (mode < 0 || mode > 4) return true;  // nothing is shown
  int w, h;
  windowSize(w, h);
  if (s.started && (w != s.texW || h != s.texH) && w > 0 && h > 0) allocateTextures(w, h);
  const bool odd = (fc.frameNumber & 1) != 0;
  const bool pp = postProcessWanted();
  const bool vertical = g.split == 0;
  switch (mode) {
    case 0:
      if (pp) monoPostProcess(w, h);
      swap(dc);
      scissorOff();
      stereoViewport(0, 0, w, h);
      break;
    case 1:
      if (!odd) {
        if (pp) {
          scissorOff();
          monoPostProcess(w, h);
        }
        swap(dc);
        if (vertical) confine(0, 0, w / 2, h);
        else confine(0, h / 2, w, h / 2);
      } else {
        if (vertical) confine(w / 2, 0, w / 2, h);
        else confine(0, 0, w, h / 2);
      }
      break;
    case 2: {
      const int aw = vertical ? w / 2 : w, ah = vertical ? h : h / 2;
      if (odd) {
        copyInto(0, aw, ah);
      } else {
        copyInto(1, aw, ah);
        drawFullScreenPass(vertical ? s.interV.id : s.interH.id);
        swap(dc);
      }
      confine(0, 0, aw, ah);
      break;
    }
    case 3:
      if (odd) {
        copyInto(0, w, h);
      } else {
        const int m = g.anaglyphMode;
        // Red alone needs no copy of the right eye: the back buffer holds it.
        const Program* red = redOnlyProgram(m, pp);
        const Program* p = red ? red : (m >= 0 && m < 6) ? &s.ana[m] : nullptr;
        if (p && p->id && stereoGl()) setAnaglyphUniforms(*p);
        if (red) {
          redOverRightEye(red->id, s.textures[0]);
        } else {
          copyInto(1, w, h);
          if (p) drawFullScreenPass(p->id);
        }
        swap(dc);
        scissorOff();
      }
      break;
    case 4: {
      const StereoGl* sgl = stereoGl();
      // "Swap Eyes" has already exchanged the eyes' positions (the offset's sign): each frame keeps
      // its buffer, so the left buffer shows what the right eye would have seen.
      if (pp) {
        copyInto(fc.frameNumber & 1, w, h);
        if (odd) {
          if (sgl) sgl->drawBuffer(kBackRight);
          drawFullScreenPass(s.qbsR.id);
          if (sgl) sgl->drawBuffer(kBackLeft);
          drawFullScreenPass(s.qbsL.id);
          if (sgl) sgl->drawBuffer(kBack);
          swap(dc);
        }
      } else {
        if (odd) swap(dc);
        if (sgl) sgl->drawBuffer(odd ? kBackLeft : kBackRight);
      }
      break;
    }
  }
  if (g_touched) giveHostItsBindings();
  return true;
}

namespace {

uint32_t newEyeTexture(int w, int h) {
  uint32_t t = 0;
  G().glGenTextures(1, &t);
  G().glBindTexture(gl::kTexture2D, t);
  filter(gl::kNearest);
  G().glTexParameteri(gl::kTexture2D, gl::kTextureWrapS, kClampToEdge);
  G().glTexParameteri(gl::kTexture2D, gl::kTextureWrapT, kClampToEdge);
  G().glTexImage2D(gl::kTexture2D, 0, kRgba8, w, h, 0, gl::kRgba, gl::kUnsignedByte, nullptr);
  return t;
}

// The composition of the kept eye (left) and the back buffer's (right), drawn into a framebuffer
// object of the window's size and read from there: the back buffer keeps the host's frame.
// With red alone (as the present draws it), the target starts as the right eye and red is drawn
// over it.
bool composeOffScreen(const Program& p, bool anaglyph, bool redOnly, int aw, int ah, int w, int h,
                      unsigned char* bgr) {
  const StereoGl* sgl = stereoGl();
  State& s = st();
  g_touched = true;
  sgl->activeTexture(kTexture0);
  const uint32_t eyes[2] = {s.snap.texture, newEyeTexture(w, h)};
  sgl->copyTexSubImage2D(gl::kTexture2D, 0, 0, 0, 0, 0, aw, ah);
  const uint32_t target = newEyeTexture(w, h);
  if (redOnly) sgl->copyTexSubImage2D(gl::kTexture2D, 0, 0, 0, 0, 0, w, h);
  // The framebuffer the host draws into (the window's, 0, for a real host), read back here only:
  // a snapshot is no drawing path.
  float previous = 0;
  G().glGetFloatv(kFramebufferBinding, &previous);
  uint32_t fbo = 0;
  sgl->genFramebuffers(1, &fbo);
  sgl->bindFramebuffer(kFramebuffer, fbo);
  sgl->framebufferTexture2D(kFramebuffer, kColorAttachment0, gl::kTexture2D, target, 0);
  const bool complete = sgl->checkFramebufferStatus(kFramebuffer) == kFramebufferComplete;
  if (complete) {
    if (anaglyph) setAnaglyphUniforms(p);
    if (redOnly) redOverRightEye(p.id, eyes[0]);
    else fullScreenPass(p.id, nullptr, eyes);
    readBackBufferBgr(w, h, bgr);
  }
  sgl->bindFramebuffer(kFramebuffer, static_cast<uint32_t>(previous));
  sgl->deleteFramebuffers(1, &fbo);
  const uint32_t gone[3] = {eyes[0], eyes[1], target};
  G().glDeleteTextures(3, gone);
  s.snap.texture = 0;
  giveHostItsBindings();
  return complete;
}

}  // namespace

void dropStereoSnapshot() {
  State& s = st();
  if (s.snap.texture) G().glDeleteTextures(1, &s.snap.texture);
  s.snap = {};
}

bool stereoSnapshotPicture(int w, int h, unsigned char* bgr) {
  State& s = st();
  const int mode = effectiveMode();
  const StereoGl* sgl = stereoGl();
  const bool composes = mode == 1 || ((mode == 2 || mode == 3) && s.started && sgl);
  if (!composes) {
    dropStereoSnapshot();
    readBackBufferBgr(w, h, bgr);
    return true;
  }
  const settings::GlobalBlock& g = settings::globalBlock();
  const int32_t frame = camera::frameCamera().frameNumber;
  const bool vertical = g.split == 0;
  const int aw = mode == 2 && vertical ? w / 2 : w, ah = mode == 2 && !vertical ? h / 2 : h;
  // The present that follows sees the next frame number: odd for the first (left) eye.
  if ((frame & 1) == 0) {
    dropStereoSnapshot();
    if (mode == 1) {
      s.snap.picture.resize(static_cast<size_t>(w) * h * 3);
      readBackBufferBgr(w, h, s.snap.picture.data());
    } else {
      g_touched = true;
      sgl->activeTexture(kTexture0);
      s.snap.texture = newEyeTexture(w, h);
      sgl->copyTexSubImage2D(gl::kTexture2D, 0, 0, 0, 0, 0, aw, ah);
      giveHostItsBindings();
    }
    s.snap.frame = frame;
    s.snap.mode = mode;
    s.snap.w = w;
    s.snap.h = h;
    return false;
  }
  const bool kept = s.snap.frame == frame - 1 && s.snap.mode == mode && s.snap.w == w && s.snap.h == h;
  if (!kept) {
    dropStereoSnapshot();
    return false;  // the first eye comes with the next frame
  }
  bool done = true;
  if (mode == 1) {
    // The right (bottom) half is this frame's, the left (top) half the kept one's.
    readBackBufferBgr(w, h, bgr);
    const unsigned char* first = s.snap.picture.data();
    const size_t row = static_cast<size_t>(w) * 3;
    for (int y = vertical ? 0 : h / 2; y < (vertical ? h : h / 2 + h / 2); ++y)
      std::memcpy(bgr + y * row, first + y * row, vertical ? static_cast<size_t>(w / 2) * 3 : row);
  } else {
    const int m = g.anaglyphMode;
    const Program* red = mode == 3 ? redOnlyProgram(m, postProcessWanted()) : nullptr;
    const Program* p = red                ? red
                       : mode == 2        ? (vertical ? &s.interV : &s.interH)
                       : m >= 0 && m < 6 ? &s.ana[m]
                                          : nullptr;
    done = p && p->id && composeOffScreen(*p, mode == 3, red != nullptr, aw, ah, w, h, bgr);
  }
  dropStereoSnapshot();
  if (!done) readBackBufferBgr(w, h, bgr);  // no composition to be had: the frame as it is
  return true;
}

void switchStereoOff() { camera::setStereoActive(false); }

void stereoSettingsChanged() {
  scissorOff();
  camera::clearEyeViewport();
}

bool mainWindowStereo() { return stereoPixelFormat(mainWindowDc()); }

}  // namespace render

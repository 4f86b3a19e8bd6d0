// The cabinet preview.
#include "hud/hud_overlay_preview.h"

#include <algorithm>
#include <cmath>

#include "camera/camera_frame.h"
#include "hud/hud_frame.h"
#include "hud/hud_gl.h"
#include "platform/platform_gl.h"
#include "hud/hud_markup.h"
#include "settings/settings_records.h"

namespace hud {

namespace {

using V = PreviewVec;
V add(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V mul(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V norm(V a) {
  const double l = std::sqrt(dot(a, a));
  return l > 0 ? mul(a, 1.0 / l) : a;
}
double absSum(V a, V b) { return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z); }

void setRgba(uint8_t out[4], uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  out[0] = r;
  out[1] = g;
  out[2] = b;
  out[3] = a;
}

// Collects primitives in room inches (X across, Y up from the floor, Z towards the player).
class Builder {
 public:
  explicit Builder(PreviewScene& s) : s_(s) {
    s_.faceCount = s_.edgeCount = s_.sphereCount = s_.dimCount = 0;
  }
  void face(V a, V b, V c, uint8_t r, uint8_t g, uint8_t bl) {
    if (s_.faceCount >= PreviewScene::kMaxFaces) return;
    auto& f = s_.faces[s_.faceCount++];
    f.p[0] = a;
    f.p[1] = b;
    f.p[2] = c;
    setRgba(f.rgba, r, g, bl, 32);
  }
  void quad(V a, V b, V c, V d, uint8_t r, uint8_t g, uint8_t bl, bool outline = true) {
    face(a, b, c, r, g, bl);
    face(a, c, d, r, g, bl);
    if (outline) {
      edge(a, b, r, g, bl);
      edge(b, c, r, g, bl);
      edge(c, d, r, g, bl);
      edge(d, a, r, g, bl);
    }
  }
  void edge(V a, V b, uint8_t r, uint8_t g, uint8_t bl) {
    if (s_.edgeCount >= PreviewScene::kMaxEdges) return;
    auto& e = s_.edges[s_.edgeCount++];
    e.p[0] = a;
    e.p[1] = b;
    setRgba(e.rgba, r, g, bl, 255);
  }
  void sphere(V c, double radius, uint8_t r, uint8_t g, uint8_t bl, bool spins = false,
              double spinDeg = 0) {
    if (s_.sphereCount >= PreviewScene::kMaxSpheres) return;
    auto& sp = s_.spheres[s_.sphereCount++];
    sp.c = c;
    sp.radius = radius;
    sp.spins = spins;
    sp.spinDeg = spinDeg;
    setRgba(sp.rgba, r, g, bl, 255);
  }
  void dim(V a, V b) {
    if (s_.dimCount >= PreviewScene::kMaxDims) return;
    auto& e = s_.dims[s_.dimCount++];
    e.p[0] = a;
    e.p[1] = b;
    setRgba(e.rgba, 255, 160, 0, 255);
  }
  // A box given by its eight corners (bottom four, top four), drawn as a translucent prism.
  void prism(const V c[8], uint8_t r, uint8_t g, uint8_t b) {
    quad(c[0], c[1], c[2], c[3], r, g, b);
    quad(c[4], c[5], c[6], c[7], r, g, b);
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      quad(c[i], c[j], c[4 + j], c[4 + i], r, g, b, false);
      edge(c[i], c[4 + i], r, g, b);
    }
  }
  void scale(double k) {
    for (int i = 0; i < s_.faceCount; ++i)
      for (auto& p : s_.faces[i].p) p = mul(p, k);
    for (int i = 0; i < s_.edgeCount; ++i)
      for (auto& p : s_.edges[i].p) p = mul(p, k);
    for (int i = 0; i < s_.dimCount; ++i)
      for (auto& p : s_.dims[i].p) p = mul(p, k);
    for (int i = 0; i < s_.sphereCount; ++i) {
      s_.spheres[i].c = mul(s_.spheres[i].c, k);
      s_.spheres[i].radius *= k;
    }
  }

 private:
  PreviewScene& s_;
};

}  // namespace

PreviewSelection previewSelection(char first, char second) {
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : 0; };
  PreviewSelection s;
  const int view = digit(first);
  s.view = view <= 2 ? view : 0;
  switch (digit(second)) {
    case 1: s = {s.view, false, false, false, true, -1}; break;
    case 2: s = {s.view, false, false, true, true, -1}; break;
    case 3: s = {s.view, false, true, false, true, 2}; break;
    case 4: s = {s.view, false, true, false, true, 1}; break;
    case 5: s = {s.view, false, true, false, true, 0}; break;
    default: s = {s.view, true, true, false, true, -1}; break;
  }
  return s;
}

PreviewVec previewViewDirection(int view) {
  switch (view) {
    case 1: return {1, 0.2, 0.3};
    case 2: return {0, 0.8, 0.5};
    default: return {1, 0, 0};
  }
}

PreviewInputs currentPreviewInputs(uint32_t timerMs) {
  const settings::GlobalBlock& gb = settings::globalBlock();
  const settings::ProfileRecord& pr = settings::liveProfile();
  PreviewInputs in;
  in.tvSize = gb.tvSize;
  in.cabMode = gb.cabMode;
  in.shiftY = gb.shiftY;
  in.frontGlass = gb.frontGlassPos;
  in.rearGlass = gb.rearGlassPos;
  in.frontHeight = gb.frontCabHeight;
  in.rearHeight = gb.rearCabHeight;
  in.tvAngle = gb.tvAngle;
  for (int i = 0; i < 3; ++i) in.camPos[i] = pr.camPos[i];
  if (const double* m = markedPosition()) {
    in.hasMarked = true;
    for (int i = 0; i < 3; ++i) in.marked[i] = m[i];
  }
  camera::RequestHeadPosition(in.eye);
  in.hasEye = true;
  in.table = tableGeometry();
  in.logicalWidth = hostScreen().logicalWidth();
  in.logicalHeight = hostScreen().logicalHeight();
  in.timerMs = timerMs;
  return in;
}

bool buildPreviewScene(const PreviewInputs& in, const PreviewSelection& sel, PreviewScene& out) {
  Builder b(out);
  const double r = static_cast<double>(in.logicalHeight) / static_cast<double>(in.logicalWidth);
  const double Hd = in.tvSize * std::sqrt(r * r / (r * r + 1));  // display height, inches
  if (!(Hd > 0) || !std::isfinite(Hd)) return false;
  const double Wd = Hd / r;
  const TableGeometry& t = in.table;
  const double L = std::sqrt(t.length * t.length + (t.glassB - t.glassA) * (t.glassB - t.glassA));
  if (!(L > 0) || !std::isfinite(L)) return false;
  const double k = L / Hd;  // table units per inch

  // The display: its front (bottom) edge, the down-the-screen axis ev and the normal en.
  V front, ev, en;
  const double hx = Wd / 2;
  if (in.cabMode == 0) {
    const double q =
        (in.rearGlass - in.rearHeight + in.frontHeight - in.frontGlass) / Hd;
    if (!(q >= -1.0 && q <= 1.0)) return false;
    const double c = std::sqrt(1 - q * q);
    front = {0, in.frontHeight - in.frontGlass, 0};
    ev = {0, q, c};
    en = {0, c, -q};
    const double depth = Hd * c;
    // Side walls: 3-inch prisms from the floor to the glass line.
    for (int side = -1; side <= 1; side += 2) {
      const double x0 = side < 0 ? -hx - 3 : hx;
      const double x1 = x0 + 3;
      const V corners[8] = {{x0, 0, 0},           {x1, 0, 0},
                            {x1, 0, -depth},      {x0, 0, -depth},
                            {x0, in.frontHeight, 0}, {x1, in.frontHeight, 0},
                            {x1, in.rearHeight, -depth}, {x0, in.rearHeight, -depth}};
      b.prism(corners, 0, 200, 0);
    }
    // The glass, from the front cabinet height to the rear one.
    b.quad({-hx, in.frontHeight, 0}, {hx, in.frontHeight, 0}, {hx, in.rearHeight, -depth},
           {-hx, in.rearHeight, -depth}, 120, 200, 255);
  } else {
    const double phi = (90.0 - in.tvAngle) * 3.14159265358979 / 180.0;
    constexpr double kDeskHeight = 30.0;
    front = {0, kDeskHeight, 0};
    ev = {0, -std::sin(phi), std::cos(phi)};
    en = {0, std::cos(phi), std::sin(phi)};
    b.quad({-hx * 1.2, kDeskHeight, 6}, {hx * 1.2, kDeskHeight, 6}, {hx * 1.2, kDeskHeight, -24},
           {-hx * 1.2, kDeskHeight, -24}, 160, 120, 80);
  }
  const V top = sub(front, mul(ev, Hd));
  const V centre = sub(front, mul(ev, Hd / 2));
  const V ex{1, 0, 0};
  b.quad(add(front, mul(ex, -hx)), add(front, mul(ex, hx)), add(top, mul(ex, hx)),
         add(top, mul(ex, -hx)), 60, 60, 255);

  // Table-unit positions (x across, y above the display, z down the screen) into room inches.
  auto room = [&](double x, double y, double z) {
    return add(centre, mul(add(add(mul(ex, x), mul(en, y)), mul(ev, z)), 1.0 / k));
  };
  auto roomOf = [&](const double p[3]) { return room(p[0], p[1], p[2]); };

  if (sel.table) {
    const double w = t.width / 2, l = L / 2, y = -(t.glassA + t.glassB) / 2;
    b.quad(room(-w, y, l), room(w, y, l), room(w, y, -l), room(-w, y, -l), 200, 160, 100);
  }
  if (sel.head && in.hasEye) {
    const double spin = std::fmod(in.timerMs / 1000.0, 360.0);
    b.sphere(roomOf(in.eye), 4.0, 255, 220, 120, true, spin);
  }
  const double* cam = in.hasMarked ? in.marked : in.camPos;
  if (sel.camera) {
    b.sphere(roomOf(cam), 3.0, 0, 220, 255);
    if (in.hasEye && std::fabs(in.eye[0] - cam[0]) + std::fabs(in.eye[1] - cam[1]) +
                             std::fabs(in.eye[2] - cam[2]) > 0.1) {
      b.sphere(roomOf(in.eye), 2.0, 255, 255, 255);
    }
  }
  if (sel.threePoints) {
    // The three marks of the display setup: bottom corners and centre, lifted by Shift-Y plus the
    // front glass distance.
    const double effW = in.logicalWidth, effH = in.logicalHeight;
    const double s = std::min(effW, effH), l = std::max(effW, effH);
    const double kp = std::min(effH / L, effW / std::max(t.width, 1e-9));
    const double X = (s / 2 - 15 * s / 1080) / kp, Y = (l / 2 - 15 * s / 1080) / kp;
    const double D = L / Hd * (in.shiftY + in.frontGlass);
    const V p1 = room(-X, D, Y), p2 = room(X, D, Y), p3 = room(0, D, 0);
    b.sphere(p1, 1.5, 255, 0, 0);
    b.sphere(p2, 1.5, 255, 0, 0);
    b.sphere(p3, 1.5, 255, 0, 0);
    if (in.shiftY != 0) {
      b.edge(p1, p2, 255, 0, 0);
      b.edge(p2, p3, 255, 0, 0);
      b.edge(p3, p1, 255, 0, 0);
    }
  }
  if (sel.dimension >= 0) {
    double from[3] = {cam[0], cam[1], cam[2]};
    from[sel.dimension] = 0;
    b.dim(roomOf(from), roomOf(cam));
  }
  const double model[9] = {centre.x, centre.y, centre.z, ev.x, ev.y, ev.z, en.x, en.y, en.z};
  std::copy(model, model + 9, out.model);
  b.scale(k);
  return true;
}

PreviewViewState& previewViewState() {
  static PreviewViewState st;
  return st;
}

PreviewVec advancePreviewView(PreviewViewState& st, PreviewVec target, const double model[9],
                              uint32_t nowMs) {
  bool modelChanged = false;
  for (int i = 0; i < 9; ++i) modelChanged |= st.model[i] != model[i];
  // A new destination (or a moved cabinet) starts a transition from what is shown now; a
  // transition in progress towards the same destination runs on.
  const bool newTarget = absSum(target, st.moving ? st.target : st.displayed) > 0.001;
  if (newTarget || modelChanged) {
    st.start = st.displayed;
    st.target = target;
    st.startMs = nowMs;
    st.moving = true;
    std::copy(model, model + 9, st.model);
  }
  if (st.moving) {
    const double elapsed = static_cast<double>(static_cast<uint32_t>(nowMs - st.startMs));
    if (elapsed >= 500.0) {
      st.displayed = st.target;
      st.moving = false;
    } else {
      const double t = std::max(elapsed / 500.0, 0.032);
      st.displayed = add(mul(st.start, 1 - t), mul(st.target, t));
    }
  }
  return st.displayed;
}

void PreviewFit::project(const PreviewVec& p, double& x, double& y) const {
  x = (sx[0] * p.x + sx[1] * p.y + sx[2] * p.z) * scale + offsetX;
  y = (sy[0] * p.x + sy[1] * p.y + sy[2] * p.z) * scale + offsetY;
}

PreviewFit fitPreview(const PreviewScene& sc, PreviewVec direction) {
  PreviewFit fit;
  const V f = norm(direction);
  V s = cross(V{0, 1, 0}, f);
  if (dot(s, s) < 1e-12) s = V{1, 0, 0};
  s = norm(s);
  const V u = cross(f, s);
  fit.sx[0] = s.x; fit.sx[1] = s.y; fit.sx[2] = s.z;
  fit.sy[0] = u.x; fit.sy[1] = u.y; fit.sy[2] = u.z;
  fit.scale = 1;
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  auto take = [&](const V& p, double radius) {
    double x, y;
    fit.project(p, x, y);
    minX = std::min(minX, x - radius);
    maxX = std::max(maxX, x + radius);
    minY = std::min(minY, y - radius);
    maxY = std::max(maxY, y + radius);
  };
  for (int i = 0; i < sc.faceCount; ++i)
    for (const auto& p : sc.faces[i].p) take(p, 0);
  for (int i = 0; i < sc.edgeCount; ++i)
    for (const auto& p : sc.edges[i].p) take(p, 0);
  for (int i = 0; i < sc.dimCount; ++i)
    for (const auto& p : sc.dims[i].p) take(p, 0);
  for (int i = 0; i < sc.sphereCount; ++i) take(sc.spheres[i].c, std::max(sc.spheres[i].radius, 0.01));
  if (minX > maxX) minX = maxX = minY = maxY = 0;
  const double w = std::max(maxX - minX, 0.01), h = std::max(maxY - minY, 0.01);
  fit.scale = std::max(std::min(640.0 / w, 530.0 / h), 0.01);
  fit.offsetX = 720.0 - (minX + maxX) / 2 * fit.scale;
  fit.offsetY = 365.0 - (minY + maxY) / 2 * fit.scale;
  return fit;
}

bool drawCabinetPreview(uint32_t timerMs) {
  char code[2] = {'0', '0'};
  if (previewCodeChanged) {
    code[0] = previewCode[0];
    code[1] = previewCode[1];
    previewCodeChanged = false;
  }
  const PreviewSelection sel = previewSelection(code[0], code[1]);
  static PreviewScene scene;
  if (!buildPreviewScene(currentPreviewInputs(timerMs), sel, scene)) return false;
  const PreviewVec dir =
      advancePreviewView(previewViewState(), previewViewDirection(sel.view), scene.model, timerMs);
  const PreviewFit fit = fitPreview(scene, dir);

  platform::RealPointers& g = platform::real();
  g.glDisable(glc::kDepthTest);
  g.glDisable(glc::kTexture2D);
  g.glEnable(glc::kBlend);
  g.glBlendFunc(glc::kSrcAlpha, glc::kOneMinusSrcAlpha);
  auto vertex = [&](const PreviewVec& p) {
    double x, y;
    fit.project(p, x, y);
    g.glVertex2f(static_cast<float>(x), static_cast<float>(y));
  };
  g.glBegin(glc::kTriangles);
  for (int i = 0; i < scene.faceCount; ++i) {
    const auto& f = scene.faces[i];
    g.glColor4ub(f.rgba[0], f.rgba[1], f.rgba[2], f.rgba[3]);
    for (const auto& p : f.p) vertex(p);
  }
  g.glEnd();
  g.glBegin(glc::kLines);
  for (int i = 0; i < scene.edgeCount; ++i) {
    const auto& e = scene.edges[i];
    g.glColor4ub(e.rgba[0], e.rgba[1], e.rgba[2], e.rgba[3]);
    vertex(e.p[0]);
    vertex(e.p[1]);
  }
  g.glEnd();
  constexpr double kTwoPi = 6.283185307179586;
  for (int i = 0; i < scene.sphereCount; ++i) {
    const auto& sp = scene.spheres[i];
    double cx, cy;
    fit.project(sp.c, cx, cy);
    const double rr = std::max(sp.radius, 0.01) * fit.scale;
    g.glColor4ub(sp.rgba[0], sp.rgba[1], sp.rgba[2], 96);
    g.glBegin(glc::kTriangleFan);
    for (int k = 0; k < 25; ++k) {
      const double a = kTwoPi * k / 25;
      g.glVertex2f(static_cast<float>(cx + rr * std::cos(a)), static_cast<float>(cy + rr * std::sin(a)));
    }
    g.glEnd();
    g.glColor4ub(sp.rgba[0], sp.rgba[1], sp.rgba[2], sp.rgba[3]);
    g.glBegin(glc::kLineLoop);
    for (int k = 0; k < 25; ++k) {
      const double a = kTwoPi * k / 25;
      g.glVertex2f(static_cast<float>(cx + rr * std::cos(a)), static_cast<float>(cy + rr * std::sin(a)));
    }
    g.glEnd();
    if (sp.spins) {
      // A meridian turning about the vertical axis shows the head sphere spinning.
      const double a = sp.spinDeg * kTwoPi / 360.0;
      const PreviewVec tip{sp.c.x + sp.radius * std::cos(a), sp.c.y, sp.c.z + sp.radius * std::sin(a)};
      g.glBegin(glc::kLines);
      vertex(sp.c);
      vertex(tip);
      g.glEnd();
    }
  }
  g.glBegin(glc::kLines);
  for (int i = 0; i < scene.dimCount; ++i) {
    const auto& e = scene.dims[i];
    g.glColor4ub(e.rgba[0], e.rgba[1], e.rgba[2], e.rgba[3]);
    vertex(e.p[0]);
    vertex(e.p[1]);
  }
  g.glEnd();
  return true;
}

}  // namespace hud

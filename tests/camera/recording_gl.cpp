#include "recording_gl.h"

#include <cmath>

#include "host/host_lifecycle.h"
#include "platform/platform_contexts.h"
#include "platform/platform_gl.h"

namespace testgl {
namespace {
// The one shared state. install replaces it whole, so each test starts with an empty call list and
// one identity on each stack.
State g;

// Appends in call order. Calls without arguments record an empty list.
void rec(const char* n, std::vector<double> a = {}) { g.calls.push_back({n, std::move(a)}); }

// Copies the 16 values in the order given, GL's column-major layout.
Mat fromFloats(const float* m) {
  Mat r;
  for (int i = 0; i < 16; ++i) r[i] = m[i];
  return r;
}

// Post-multiplies the current top (top = top · m), as GL does. The matrix of the last call
// therefore acts first on vertices.
void rightMul(const Mat& m) { top() = mul(top(), m); }

// The offset sits in elements 12 to 14, the fourth column in column-major order.
Mat translation(double x, double y, double z) {
  Mat t = identity();
  t[12] = x;
  t[13] = y;
  t[14] = z;
  return t;
}

// Because the axis is normalised, rotating 90° about (2, 0, 0) gives the same matrix as about (1,
// 0, 0). For 90° about z, m[1] = 1 and m[4] = −1.
Mat rotation(double deg, double x, double y, double z) {
  // glRotate normalises the axis.
  const double n = std::sqrt(x * x + y * y + z * z);
  x /= n; y /= n; z /= n;
  const double r = deg * 3.14159265358979323846 / 180, c = std::cos(r), s = std::sin(r), k = 1 - c;
  Mat m = identity();
  m[0] = x * x * k + c;     m[4] = x * y * k - z * s; m[8] = x * z * k + y * s;
  m[1] = y * x * k + z * s; m[5] = y * y * k + c;     m[9] = y * z * k - x * s;
  m[2] = x * z * k - y * s; m[6] = y * z * k + x * s; m[10] = z * z * k + c;
  return m;
}

#define G ZAX_APIENTRY
void G MultMatrixf(const float* m) { rec("glMultMatrixf"); rightMul(fromFloats(m)); }
void G Translated(double x, double y, double z) { rec("glTranslated", {x, y, z}); rightMul(translation(x, y, z)); }
void G Translatef(float x, float y, float z) { rec("glTranslatef", {x, y, z}); rightMul(translation(x, y, z)); }
void G Scalef(float x, float y, float z) {
  rec("glScalef", {x, y, z});
  Mat s = identity(); s[0] = x; s[5] = y; s[10] = z; rightMul(s);
}
void G Scaled(double x, double y, double z) {
  rec("glScaled", {x, y, z});
  Mat s = identity(); s[0] = x; s[5] = y; s[10] = z; rightMul(s);
}
void G Rotatef(float a, float x, float y, float z) { rec("glRotatef", {a, x, y, z}); rightMul(rotation(a, x, y, z)); }
void G Lightfv(unsigned l, unsigned p, const float* v) {
  std::vector<double> a = {double(l), double(p)};
  // Four values are recorded for pnames at or below 0x1203 (GL_POSITION), which covers ambient,
  // diffuse, specular and position. Every other pname records one value.
  for (int i = 0; i < (p == 0x1203 || p < 0x1203 ? 4 : 1); ++i) a.push_back(v[i]);
  rec("glLightfv", a);
}
void G Lightf(unsigned l, unsigned p, float v) { rec("glLightf", {double(l), double(p), v}); }
void G Ortho(double l, double r, double b, double t, double n, double f) {
  rec("glOrtho", {l, r, b, t, n, f});
  Mat o = identity();
  o[0] = 2 / (r - l); o[5] = 2 / (t - b); o[10] = -2 / (f - n);
  o[12] = -(r + l) / (r - l); o[13] = -(t + b) / (t - b); o[14] = -(f + n) / (f - n);
  rightMul(o);
}
void G Frustum(double l, double r, double b, double t, double n, double f) {
  rec("glFrustum", {l, r, b, t, n, f});
  // Starts from zero, not identity. Element 11 = −1 and element 15 = 0 give the perspective
  // divide.
  Mat o{};
  o[0] = 2 * n / (r - l); o[5] = 2 * n / (t - b); o[8] = (r + l) / (r - l); o[9] = (t + b) / (t - b);
  o[10] = -(f + n) / (f - n); o[11] = -1; o[14] = -2 * f * n / (f - n);
  rightMul(o);
}
void G Clear(unsigned m) { rec("glClear", {double(m)}); }
void G MatrixMode(unsigned m) { rec("glMatrixMode", {double(m)}); g.mode = m; }
// 0x1701 is GL_PROJECTION. Every other mode pushes onto the modelview stack.
void G PushMatrix() { rec("glPushMatrix"); auto& s = g.mode == 0x1701 ? g.projection : g.modelview; s.push_back(s.back()); }
// Never removes the last matrix, so top() always has a matrix to return.
void G PopMatrix() { rec("glPopMatrix"); auto& s = g.mode == 0x1701 ? g.projection : g.modelview; if (s.size() > 1) s.pop_back(); }
void G LoadIdentity() { rec("glLoadIdentity"); top() = identity(); }
void G LoadMatrixf(const float* m) { rec("glLoadMatrixf"); top() = fromFloats(m); }
void G GetFloatv(unsigned p, float* out) {
  // Only 0x0BA7 (GL_PROJECTION_MATRIX) reads the projection stack. Every other pname returns the
  // modelview top, whatever the current mode.
  const Mat& m = p == 0x0BA7 ? g.projection.back() : g.modelview.back();
  for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(m[i]);
}
void G Viewport(int x, int y, int w, int h) { rec("glViewport", {double(x), double(y), double(w), double(h)}); }
void G Disable(unsigned c) { rec("glDisable", {double(c)}); }
void G Enable(unsigned c) { rec("glEnable", {double(c)}); }
void G CallLists(int n, unsigned type, const void* lists) {
  rec("glCallLists", {double(n), double(type)});
  // Keeps n bytes starting at lists.
  g.callLists.emplace_back(static_cast<const char*>(lists), static_cast<size_t>(n));
}
void G NewList(unsigned l, unsigned m) { rec("glNewList", {double(l), double(m)}); }
void G EndList() { rec("glEndList"); }
void G Materialfv(unsigned f, unsigned p, const float*) { rec("glMaterialfv", {double(f), double(p)}); }
void G ClipPlane(unsigned p, const double*) { rec("glClipPlane", {double(p)}); }
int G Swap(void* dc) { rec("SwapBuffers"); ++g.swaps; (void)dc; return 1; }
int G MakeCurrent(void* dc, void* rc) {
  rec("wglMakeCurrent"); ++g.makeCurrent; g.lastMakeCurrentDc = dc; (void)rc; return 1;
}
// Returns a non-null handle distinct from dc. It is only compared, never dereferenced.
void* G CreateContext(void* dc) { rec("wglCreateContext"); return static_cast<char*>(dc) + 1; }
int G DeleteContext(void*) { rec("wglDeleteContext"); return 1; }
#undef G

// A call that does nothing and returns zero: the fixed-function calls the recording does not
// follow (the overlay's state and immediate-mode drawing at the end of each frame).
template <typename F>
struct Ignored;
// Matched on the function-pointer type, so the no-op call has the exact signature of the slot it
// fills. R() yields nothing for void and zero or null otherwise.
template <typename R, typename... A>
struct Ignored<R(ZAX_APIENTRY*)(A...)> {
  static R ZAX_APIENTRY call(A...) { return R(); }
};
template <typename F>
void ignoreIfUnset(F& fn) {
  if (!fn) fn = &Ignored<F>::call;
}
}  // namespace

State& state() { return g; }

Mat identity() {
  Mat m{};
  m[0] = m[5] = m[10] = m[15] = 1;
  return m;
}

Mat mul(const Mat& a, const Mat& b) {
  Mat r{};
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row)
      for (int k = 0; k < 4; ++k) r[c * 4 + row] += a[k * 4 + row] * b[c * 4 + k];
  return r;
}

Mat& top() { return g.mode == 0x1701 ? g.projection.back() : g.modelview.back(); }

void install() {
  g = State{};
  g.modelview = {identity()};
  g.projection = {identity()};
  platform::RealPointers& r = platform::real();
  // Cleared first, so pointers left by an earlier test can't survive into this one.
  r = platform::RealPointers{};
  r.glMultMatrixf = MultMatrixf;
  r.glTranslated = Translated;
  r.glTranslatef = Translatef;
  r.glScalef = Scalef;
  r.glScaled = Scaled;
  r.glRotatef = Rotatef;
  r.glLightfv = Lightfv;
  r.glLightf = Lightf;
  r.glOrtho = Ortho;
  r.glFrustum = Frustum;
  r.glClear = Clear;
  r.glMatrixMode = MatrixMode;
  r.glPushMatrix = PushMatrix;
  r.glPopMatrix = PopMatrix;
  r.glLoadIdentity = LoadIdentity;
  r.glLoadMatrixf = LoadMatrixf;
  r.glGetFloatv = GetFloatv;
  r.glViewport = Viewport;
  r.glDisable = Disable;
  r.glEnable = Enable;
  r.glCallLists = CallLists;
  r.glNewList = NewList;
  r.glEndList = EndList;
  r.glMaterialfv = Materialfv;
  r.glClipPlane = ClipPlane;
  r.SwapBuffers = Swap;
  r.wglMakeCurrent = MakeCurrent;
  r.wglCreateContext = CreateContext;
  r.wglDeleteContext = DeleteContext;
  // Texture and buffer names, extensions and pixel formats stay missing: the code under test
  // tells their absence apart.
  ignoreIfUnset(r.glMultMatrixf);
  ignoreIfUnset(r.glTranslated);
  ignoreIfUnset(r.glTranslatef);
  ignoreIfUnset(r.glScalef);
  ignoreIfUnset(r.glLightfv);
  ignoreIfUnset(r.glOrtho);
  ignoreIfUnset(r.glClear);
  ignoreIfUnset(r.glDeleteTextures);
  ignoreIfUnset(r.glTexImage2D);
  ignoreIfUnset(r.glFrustum);
  ignoreIfUnset(r.wglCreateContext);
  ignoreIfUnset(r.wglDeleteContext);
  ignoreIfUnset(r.wglMakeCurrent);
  ignoreIfUnset(r.SwapBuffers);
  ignoreIfUnset(r.glCallLists);
  ignoreIfUnset(r.glCallList);
  ignoreIfUnset(r.glMaterialf);
  ignoreIfUnset(r.glMaterialfv);
  ignoreIfUnset(r.glGenLists);
  ignoreIfUnset(r.glNewList);
  ignoreIfUnset(r.glVertexPointer);
  ignoreIfUnset(r.glTexCoordPointer);
  ignoreIfUnset(r.glNormalPointer);
  ignoreIfUnset(r.glDrawArrays);
  ignoreIfUnset(r.glDrawElements);
  ignoreIfUnset(r.glEndList);
  ignoreIfUnset(r.glColor4ub);
  ignoreIfUnset(r.glColor4fv);
  ignoreIfUnset(r.glColor4f);
  ignoreIfUnset(r.glColor3f);
  ignoreIfUnset(r.glEnable);
  ignoreIfUnset(r.glDisable);
  ignoreIfUnset(r.glRotatef);
  ignoreIfUnset(r.glMatrixMode);
  ignoreIfUnset(r.glPushMatrix);
  ignoreIfUnset(r.glPopMatrix);
  ignoreIfUnset(r.glLoadIdentity);
  ignoreIfUnset(r.glBindTexture);
  ignoreIfUnset(r.glClipPlane);
  ignoreIfUnset(r.glNormal3f);
  ignoreIfUnset(r.glNormal3fv);
  ignoreIfUnset(r.glBlendFunc);
  ignoreIfUnset(r.glBegin);
  ignoreIfUnset(r.glAlphaFunc);
  ignoreIfUnset(r.glStencilFunc);
  ignoreIfUnset(r.glStencilOp);
  ignoreIfUnset(r.glColorMask);
  ignoreIfUnset(r.glTexGenf);
  ignoreIfUnset(r.glTexEnvi);
  ignoreIfUnset(r.glLoadMatrixf);
  ignoreIfUnset(r.glGetFloatv);
  ignoreIfUnset(r.glScaled);
  ignoreIfUnset(r.glLightf);
  ignoreIfUnset(r.glViewport);
  ignoreIfUnset(r.glPushAttrib);
  ignoreIfUnset(r.glPopAttrib);
  ignoreIfUnset(r.glDepthFunc);
  ignoreIfUnset(r.glListBase);
  ignoreIfUnset(r.glEnd);
  ignoreIfUnset(r.glVertex2f);
  ignoreIfUnset(r.glTexCoord2f);
  ignoreIfUnset(r.glTexParameteri);
  ignoreIfUnset(r.glTexSubImage2D);
}

// Names in call order, for tests that check an exact sequence.
std::vector<std::string> names() {
  std::vector<std::string> n;
  for (const Call& c : g.calls) n.push_back(c.name);
  return n;
}

// Copies of the matching calls in order. Later calls don't change a list already returned.
std::vector<Call> callsNamed(const std::string& name) {
  std::vector<Call> out;
  for (const Call& c : g.calls)
    if (c.name == name) out.push_back(c);
  return out;
}

void twoWindowsWithCurrent(int current) {
  // Static ints give stable, distinct addresses that serve as the two windows' handles across
  // calls.
  static int dcs[2], rcs[2];
  platform::HostContextTable& t = platform::contextTable();
  for (int i = 0; i < 2; ++i) {
    t.dc[i] = &dcs[i];
    t.rc[i] = &rcs[i];
  }
  t.active = 2;
  // Goes through the host's make-current hook, so the host decides which window's frame the
  // following calls belong to.
  host::OnMakeCurrent(t.dc[current], t.rc[current]);
}

std::array<double, 2> project(const double p[3], double width, double height) {
  // clip = projection · modelview · (p, 1), from the current tops of the two stacks.
  const Mat m = mul(g.projection.back(), g.modelview.back());
  double v[4];
  for (int row = 0; row < 4; ++row)
    v[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
  // Maps normalised coordinates to the window. With both stacks at identity, p = (0.5, −0.5, 0)
  // gives (0.75 · width, 0.25 · height).
  return {(v[0] / v[3] + 1) / 2 * width, (v[1] / v[3] + 1) / 2 * height};
}

}  // namespace testgl

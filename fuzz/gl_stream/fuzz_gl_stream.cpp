// The renderer under any legal OpenGL stream a host may send. Each input decodes into a sequence of
// host calls (lists compiled, recompiled, nested and deleted; client arrays of every legal size,
// type and stride, separate or interleaved, ending at a page's end before a guard page; draws
// inside and outside lists; textures made, uploaded, deleted and their names given out again;
// programs and units of the host; contexts made, switched and deleted; ball passes; swaps and
// settings changes) that goes through the module's own hook bodies, over a recording OpenGL that
// enforces OpenGL's rules:
// - no call names a program, vertex array or buffer that does not exist, no indexed draw reads
//   outside the element buffer or names a vertex outside the array buffer;
// - lists are not begun inside lists nor ended outside them;
// - where the host next depends on them (its glBegin, array pointers, glDrawArrays,
//   glDrawElements, a list the host's drawing runs) the program is the host's and no vertex array
//   of the renderer is bound;
// - after every host call the active unit, each unit's texture and enable, blending and depth
//   writes are what the host set;
// - the captured indices never outgrow what the host drew inside lists.
// A broken rule traps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "camera/camera_frame.h"
#include "camera/camera_renderer_entries.h"
#include "camera/camera_tracker.h"
#include "settings/settings_host.h"
#include "platform/platform_gl.h"
#include "render/render_capture.h"
#include "render/render_contexts.h"
#include "render/render_draw.h"
#include "render/render_gl.h"
#include "render/render_hooks.h"
#include "render/render_shader_gl.h"
#include "render/render_state.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "support/guarded_pages.h"

namespace {

// Traps instead of returning, so any broken rule shows as a crash tied to the current input.
void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The only enum values the recording OpenGL looks at; a capability, target or query outside them
// passes through unrecorded.
constexpr uint32_t kTexture0 = 0x84C0, kTexture2D = 0x0DE1, kBlend = 0x0BE2;
constexpr uint32_t kArrayBuffer = 0x8892, kElementArrayBuffer = 0x8893;
constexpr uint32_t kLinkStatus = 0x8B82, kCompileStatus = 0x8B81, kActiveUniforms = 0x8B86;
constexpr uint32_t kDepthWritemask = 0x0B72, kUnsignedInt = 0x1405;
// Units whose binding and 2D enable are tracked; fActiveTexture accepts units up to kTexture0 +
// 31, but unitOf folds every unit from kUnits on onto unit 0.
constexpr int kUnits = 8;

// --- The recording OpenGL ---
struct Buffer {
  // Contents as the last BufferData left them; the size bounds what fDrawElements may read.
  std::vector<uint8_t> data;
};
// What OpenGL keeps per context.
struct Bindings {
  // Starts as a fresh context: unit 0 active, nothing bound or enabled, blending off with factors
  // 1 and 0, depth writes on. Host starts with the same values, so the first comparison holds.
  uint32_t active = kTexture0;
  uint32_t bound[kUnits] = {};
  bool enabled2D[kUnits] = {};
  bool blend = false;
  uint32_t blendSrc = 1, blendDst = 0;
  uint8_t depthMask = 1;
  // Zero means none; arrayBinding is context state that fVertexAttribPointer copies into arrayOf
  // for the bound vertex array.
  uint32_t program = 0, vertexArray = 0, arrayBinding = 0;
};
// The current context's bindings, and the objects, shared as if every list were shared.
struct Gl : Bindings {
  std::map<uint32_t, uint32_t> elementOf;  // vertex array -> element buffer (0 is the default)
  std::map<uint32_t, uint32_t> arrayOf;    // vertex array -> the array buffer its attributes read
  std::set<uint32_t> programs, shaders, arrays, textures;
  std::map<uint32_t, Buffer> buffers;
  // One counter for buffers, vertex arrays, shaders and programs, so no two of these ever share a
  // name and none is given out twice.
  uint32_t nextName = 1;
  // Set between fNewList and fEndList; hostCall skips several calls while it is set.
  bool compiling = false;
  // Texture names come from freeTextures first, lowest first, then from this counter, so a deleted
  // name is handed out again before any new one.
  uint32_t nextTexture = 1;
  std::set<uint32_t> freeTextures;
};
// Reset to a fresh Gl at the start of every input.
Gl g;

// What the host set, as the host itself knows it.
struct Host {
  // The host's own view, changed only by hostCall next to each hook it calls and never by the
  // recording OpenGL; hostStateInPlace compares it with g.
  uint32_t active = kTexture0;
  uint32_t bound[kUnits] = {};
  bool enabled2D[kUnits] = {};
  bool blend = false;
  uint32_t blendSrc = 1, blendDst = 0;
  uint8_t depthMask = 1;
  uint32_t program = 0;
  // Programs the host created; none is ever removed, so case 12 may pick any of them again.
  std::vector<uint32_t> hostPrograms;
};
Host h;

// Subtracting in unsigned makes an enum below kTexture0 wrap to a huge value, so it too maps to 0:
// kTexture0 + 3 gives 3, kTexture0 + 10 gives 0.
int unitOf(uint32_t active) {
  const uint32_t u = active - kTexture0;
  return u < static_cast<uint32_t>(kUnits) ? static_cast<int>(u) : 0;
}

// Where the host depends on its own program and on no vertex array of the renderer.
void hostBindingsInPlace() {
  // Called from each entry point where the host's drawing depends on its bindings: the renderer
  // must have put back the host's program and left no vertex array bound.
  check(g.program == h.program);
  check(g.vertexArray == 0);
}

// Only the active unit's 2D enable and blending are recorded; other capabilities are accepted and
// ignored.
void ZAX_APIENTRY fEnable(uint32_t cap) {
  if (cap == kTexture2D) g.enabled2D[unitOf(g.active)] = true;
  if (cap == kBlend) g.blend = true;
}
void ZAX_APIENTRY fDisable(uint32_t cap) {
  if (cap == kTexture2D) g.enabled2D[unitOf(g.active)] = false;
  if (cap == kBlend) g.blend = false;
}
// Binding a name never generated still adds it to the textures, as OpenGL creates a texture on
// first bind; name 0 only unbinds.
void ZAX_APIENTRY fBindTexture(uint32_t target, uint32_t name) {
  if (target != kTexture2D) return;
  g.bound[unitOf(g.active)] = name;
  if (name) g.textures.insert(name);
}
void ZAX_APIENTRY fBlendFunc(uint32_t s, uint32_t d) {
  g.blendSrc = s;
  g.blendDst = d;
}
// A list can hold host drawing, so calling one needs the host's bindings.
void ZAX_APIENTRY fCallList(uint32_t) { hostBindingsInPlace(); }
// Traps on a list begun inside a list.
void ZAX_APIENTRY fNewList(uint32_t, uint32_t) {
  check(!g.compiling);
  g.compiling = true;
}
// Traps on an end with no list begun.
void ZAX_APIENTRY fEndList() {
  check(g.compiling);
  g.compiling = false;
}
// Serves both glVertexPointer and glTexCoordPointer.
void ZAX_APIENTRY fPointer3(int32_t, uint32_t, int32_t, const void*) { hostBindingsInPlace(); }
void ZAX_APIENTRY fNormalPointer(uint32_t, int32_t, const void*) { hostBindingsInPlace(); }
void ZAX_APIENTRY fDrawArrays(uint32_t, int32_t, int32_t) { hostBindingsInPlace(); }
void ZAX_APIENTRY fHostDrawElements(uint32_t, int32_t, uint32_t, const void*) { hostBindingsInPlace(); }
void ZAX_APIENTRY fBegin(uint32_t) { hostBindingsInPlace(); }
void ZAX_APIENTRY fGenTextures(int32_t n, uint32_t* names) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t name;
    if (!g.freeTextures.empty()) {
      name = *g.freeTextures.begin();
      g.freeTextures.erase(g.freeTextures.begin());
    } else {
      name = g.nextTexture++;
    }
    g.textures.insert(name);
    names[i] = name;
  }
}
// Deleting 0 or a name not in use is skipped; a deleted name joins freeTextures so fGenTextures
// reuses it.
void ZAX_APIENTRY fDeleteTextures(int32_t n, const uint32_t* names) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t t = names[i];
    if (t == 0 || !g.textures.erase(t)) continue;
    g.freeTextures.insert(t);
    // OpenGL unbinds a deleted texture from every unit.
    for (uint32_t& b : g.bound)
      if (b == t) b = 0;
  }
}
void ZAX_APIENTRY fTexImage2D(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                              uint32_t, const void*) {}
void ZAX_APIENTRY fNothing0() {}
void ZAX_APIENTRY fNothing1(uint32_t) {}
void ZAX_APIENTRY fNothingMat(const float*) {}
void ZAX_APIENTRY fNothing3f(float, float, float) {}
void ZAX_APIENTRY fNothing4f(float, float, float, float) {}
void ZAX_APIENTRY fNothing3d(double, double, double) {}
void ZAX_APIENTRY fNothing6d(double, double, double, double, double, double) {}
void ZAX_APIENTRY fNothingEnumFv(uint32_t, uint32_t, const float*) {}
void ZAX_APIENTRY fNothingEnumF(uint32_t, uint32_t, float) {}
void ZAX_APIENTRY fNothingEnumI(uint32_t, uint32_t, int32_t) {}
// Answers every query with the identity matrix: of the 16 entries, those at 0, 5, 10 and 15 are 1.
void ZAX_APIENTRY fGetFloatv(uint32_t, float* out) {
  for (int i = 0; i < 16; ++i) out[i] = i % 5 == 0 ? 1.0f : 0.0f;
}
void ZAX_APIENTRY fCallLists(int32_t, uint32_t, const void*) {}
// Every list range starts at 1, whatever count is asked.
uint32_t ZAX_APIENTRY fGenLists(int32_t) { return 1; }
void ZAX_APIENTRY fColorMask(uint8_t, uint8_t, uint8_t, uint8_t) {}
void ZAX_APIENTRY fColor4ub(uint8_t, uint8_t, uint8_t, uint8_t) {}
void ZAX_APIENTRY fStencilFunc(uint32_t, int32_t, uint32_t) {}
void ZAX_APIENTRY fStencilOp(uint32_t, uint32_t, uint32_t) {}
void ZAX_APIENTRY fAlphaFunc(uint32_t, float) {}
void ZAX_APIENTRY fClipPlane(uint32_t, const double*) {}
void ZAX_APIENTRY fViewport(int32_t, int32_t, int32_t, int32_t) {}
void ZAX_APIENTRY fVertex2f(float, float) {}
void ZAX_APIENTRY fTexSubImage(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                               uint32_t, const void*) {}

// The renderer's own entry points.
void ZAX_APIENTRY fActiveTexture(uint32_t unit) {
  // Any of the 32 unit enums from kTexture0 is accepted; others trap.
  check(unit >= kTexture0 && unit < kTexture0 + 32);
  g.active = unit;
}
void ZAX_APIENTRY fUseProgram(uint32_t p) {
  // Traps on a program that was never created or was deleted.
  check(p == 0 || g.programs.count(p));
  g.program = p;
}
void ZAX_APIENTRY fDepthMask(uint8_t on) { g.depthMask = on; }
void ZAX_APIENTRY fGetBooleanv(uint32_t pname, uint8_t* out) {
  if (pname == kDepthWritemask) *out = g.depthMask;
}
// The renderer's indexed draw, checked against the bound vertex array's element buffer and array
// buffer.
void ZAX_APIENTRY fDrawElements(uint32_t, int32_t count, uint32_t type, const void* offset) {
  // Only 4-byte indices and non-negative counts are accepted, and a program and vertex array must
  // be bound.
  check(type == kUnsignedInt && count >= 0);
  check(g.program != 0 && g.vertexArray != 0);
  auto e = g.elementOf.find(g.vertexArray);
  check(e != g.elementOf.end() && e->second != 0);
  // operator[] yields an empty buffer for a deleted name, so then only a draw of zero indices at
  // offset 0 passes.
  const Buffer& elements = g.buffers[e->second];
  const uint64_t first = reinterpret_cast<uintptr_t>(offset);
  // The offset counts bytes into the element buffer: offset 8 with 3 indices needs at least 20
  // bytes.
  check(first % 4 == 0 && first + 4ull * static_cast<uint64_t>(count) <= elements.data.size());
  auto a = g.arrayOf.find(g.vertexArray);
  check(a != g.arrayOf.end() && g.buffers.count(a->second) != 0);
  // Each vertex is counted as 44 bytes, so a 440-byte array buffer holds 10 vertices and every
  // index must be below 10.
  const uint64_t vertices = g.buffers[a->second].data.size() / 44;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t index;
    std::memcpy(&index, elements.data.data() + first + 4ull * static_cast<uint64_t>(i), 4);
    check(index < vertices);
  }
}
void ZAX_APIENTRY fTexGeni(uint32_t, uint32_t, int32_t) {}
// Every string query gets the same text.
const uint8_t* ZAX_APIENTRY fGetString(uint32_t) { return reinterpret_cast<const uint8_t*>("recording"); }
int32_t ZAX_APIENTRY fGetUniformLocation(uint32_t p, const char* name) {
  check(g.programs.count(p) != 0);
  // Derived from the name's length: 6 letters give location 5, 7 letters give -1, so some names
  // are reported absent.
  return static_cast<int32_t>(std::strlen(name) % 7) - 1;  // some absent (-1)
}
int32_t ZAX_APIENTRY fGetAttribLocation(uint32_t p, const char* name) {
  check(g.programs.count(p) != 0);
  // Always 0 to 3, so no attribute is ever absent.
  return static_cast<int32_t>(std::strlen(name) % 4);
}
// A uniform goes to the program in use: there must be one.
void ZAX_APIENTRY fUniform1i(int32_t, int32_t) { check(g.program != 0); }
void ZAX_APIENTRY fUniform1f(int32_t, float) { check(g.program != 0); }
void ZAX_APIENTRY fUniformfv(int32_t, int32_t, const float*) { check(g.program != 0); }
void ZAX_APIENTRY fUniformiv(int32_t, int32_t, const int32_t*) { check(g.program != 0); }
void ZAX_APIENTRY fUniformMatrix(int32_t, int32_t, uint8_t, const float*) { check(g.program != 0); }
// Erasing an unknown name does nothing; if the program was in use, none is in use afterwards, so a
// later uniform call traps.
void ZAX_APIENTRY fDeleteProgram(uint32_t p) {
  g.programs.erase(p);
  if (g.program == p) g.program = 0;
}
void ZAX_APIENTRY fGetProgramiv(uint32_t p, uint32_t pname, int32_t* out) {
  // Any live program is reported linked; every other query gives 0, including the active uniform
  // count.
  check(g.programs.count(p) != 0);
  *out = pname == kLinkStatus ? 1 : pname == kActiveUniforms ? 0 : 0;
}
void ZAX_APIENTRY fGetActiveUniform(uint32_t, uint32_t, int32_t, int32_t*, int32_t*, uint32_t*, char*) {
  // Reached only if the renderer lists uniforms despite the zero count.
  check(false);  // no active uniforms are listed
}
void ZAX_APIENTRY fGenBuffers(int32_t n, uint32_t* out) {
  for (int32_t i = 0; i < n; ++i) {
    out[i] = g.nextName++;
    // operator[] adds an empty buffer, so the name exists before any data is given.
    g.buffers[out[i]];
  }
}
void ZAX_APIENTRY fBindBuffer(uint32_t target, uint32_t b) {
  // Element buffer bindings are kept per vertex array, array 0 included; the array buffer binding
  // belongs to the context.
  check(b == 0 || g.buffers.count(b));
  if (target == kArrayBuffer) g.arrayBinding = b;
  if (target == kElementArrayBuffer) g.elementOf[g.vertexArray] = b;
}
// Replaces the contents with size bytes, zero-filled when data is null; traps when nothing is
// bound to the target.
void ZAX_APIENTRY fBufferData(uint32_t target, ptrdiff_t size, const void* data, uint32_t) {
  check(size >= 0);
  const uint32_t b = target == kArrayBuffer ? g.arrayBinding : g.elementOf[g.vertexArray];
  check(b != 0);
  Buffer& buffer = g.buffers[b];
  buffer.data.assign(static_cast<size_t>(size), 0);
  if (data && size) std::memcpy(buffer.data.data(), data, static_cast<size_t>(size));
}
// Bindings naming a deleted buffer stay in arrayOf and elementOf; fDrawElements then traps on a
// missing array buffer.
void ZAX_APIENTRY fDeleteBuffers(int32_t n, const uint32_t* names) {
  for (int32_t i = 0; i < n; ++i) g.buffers.erase(names[i]);
}
void ZAX_APIENTRY fGenVertexArrays(int32_t n, uint32_t* out) {
  for (int32_t i = 0; i < n; ++i) {
    out[i] = g.nextName++;
    g.arrays.insert(out[i]);
  }
}
void ZAX_APIENTRY fBindVertexArray(uint32_t a) {
  check(a == 0 || g.arrays.count(a));
  g.vertexArray = a;
}
// Deleting the bound array leaves array 0 bound.
void ZAX_APIENTRY fDeleteVertexArrays(int32_t n, const uint32_t* names) {
  for (int32_t i = 0; i < n; ++i) {
    g.arrays.erase(names[i]);
    if (g.vertexArray == names[i]) g.vertexArray = 0;
  }
}
// Attribute state needs a bound vertex array.
void ZAX_APIENTRY fEnableVertexAttribArray(uint32_t) { check(g.vertexArray != 0); }
void ZAX_APIENTRY fVertexAttribPointer(uint32_t, int32_t, uint32_t, uint8_t, int32_t, const void*) {
  // The array buffer bound now becomes the one this vertex array's attributes read.
  check(g.vertexArray != 0 && g.arrayBinding != 0);
  g.arrayOf[g.vertexArray] = g.arrayBinding;
}

// Shaders: every one compiles and links.
uint32_t ZAX_APIENTRY fCreateShader(uint32_t) {
  // Every shader compiles: fGetShaderiv reports success for any live shader.
  const uint32_t s = g.nextName++;
  g.shaders.insert(s);
  return s;
}
void ZAX_APIENTRY fShaderSource(uint32_t s, int32_t, const char* const*, const int32_t*) {
  check(g.shaders.count(s) != 0);
}
void ZAX_APIENTRY fCompileShader(uint32_t s) { check(g.shaders.count(s) != 0); }
void ZAX_APIENTRY fGetShaderiv(uint32_t s, uint32_t pname, int32_t* out) {
  check(g.shaders.count(s) != 0);
  *out = pname == kCompileStatus ? 1 : 0;
}
// Logs are always empty, as nothing fails.
void ZAX_APIENTRY fGetShaderInfoLog(uint32_t, int32_t size, int32_t* length, char* log) {
  if (length) *length = 0;
  if (log && size > 0) log[0] = 0;
}
void ZAX_APIENTRY fDeleteShader(uint32_t s) { g.shaders.erase(s); }
uint32_t ZAX_APIENTRY fCreateProgram() {
  const uint32_t p = g.nextName++;
  g.programs.insert(p);
  return p;
}
void ZAX_APIENTRY fBindAttribLocation(uint32_t p, uint32_t, const char*) { check(g.programs.count(p) != 0); }
void ZAX_APIENTRY fAttachShader(uint32_t p, uint32_t s) { check(g.programs.count(p) && g.shaders.count(s)); }
void ZAX_APIENTRY fLinkProgram(uint32_t p) { check(g.programs.count(p) != 0); }
void ZAX_APIENTRY fGetProgramInfoLog(uint32_t, int32_t size, int32_t* length, char* log) {
  if (length) *length = 0;
  if (log && size > 0) log[0] = 0;
}

// Stores any function in a slot of the slot's own pointer type; the cast hides a signature
// mismatch, so each slot must get a function of matching parameters.
template <typename Slot, typename F>
void set(Slot& slot, F f) {
  slot = reinterpret_cast<Slot>(f);
}

// Long-lived tables handed to the renderer by provideRendererGl.
render::RendererGl g_rendererGl;
render::ShaderGl g_shaderGl;

void installFakeGl() {
  platform::RealPointers& r = platform::real();
  // Clears every slot first, so any entry not set below stays null.
  r = platform::RealPointers{};
  set(r.glMultMatrixf, fNothingMat);
  set(r.glTranslated, fNothing3d);
  set(r.glTranslatef, fNothing3f);
  set(r.glScalef, fNothing3f);
  set(r.glLightfv, fNothingEnumFv);
  set(r.glOrtho, fNothing6d);
  set(r.glFrustum, fNothing6d);
  set(r.glClear, fNothing1);
  set(r.glGenTextures, fGenTextures);
  set(r.glDeleteTextures, fDeleteTextures);
  set(r.glTexImage2D, fTexImage2D);
  set(r.glCallLists, fCallLists);
  set(r.glCallList, fCallList);
  set(r.glMaterialf, fNothingEnumF);
  set(r.glMaterialfv, fNothingEnumFv);
  set(r.glGenLists, fGenLists);
  set(r.glNewList, fNewList);
  set(r.glVertexPointer, fPointer3);
  set(r.glTexCoordPointer, fPointer3);
  set(r.glNormalPointer, fNormalPointer);
  set(r.glDrawArrays, fDrawArrays);
  set(r.glDrawElements, fHostDrawElements);
  set(r.glEndList, fEndList);
  set(r.glColor4ub, fColor4ub);
  set(r.glColor4fv, fNothingMat);
  set(r.glColor4f, fNothing4f);
  set(r.glColor3f, fNothing3f);
  set(r.glEnable, fEnable);
  set(r.glDisable, fDisable);
  set(r.glRotatef, fNothing4f);
  set(r.glMatrixMode, fNothing1);
  set(r.glPushMatrix, fNothing0);
  set(r.glPopMatrix, fNothing0);
  set(r.glLoadIdentity, fNothing0);
  set(r.glBindTexture, fBindTexture);
  set(r.glClipPlane, fClipPlane);
  set(r.glNormal3f, fNothing3f);
  set(r.glNormal3fv, fNothingMat);
  set(r.glBlendFunc, fBlendFunc);
  set(r.glBegin, fBegin);
  set(r.glAlphaFunc, fAlphaFunc);
  set(r.glStencilFunc, fStencilFunc);
  set(r.glStencilOp, fStencilOp);
  set(r.glColorMask, fColorMask);
  set(r.glTexGenf, fNothingEnumF);
  set(r.glTexEnvi, fNothingEnumI);
  set(r.glLoadMatrixf, fNothingMat);
  set(r.glGetFloatv, fGetFloatv);
  set(r.glScaled, fNothing3d);
  set(r.glLightf, fNothingEnumF);
  set(r.glViewport, fViewport);
  set(r.glPushAttrib, fNothing1);
  set(r.glPopAttrib, fNothing0);
  set(r.glDepthFunc, fNothing1);
  set(r.glListBase, fNothing1);
  set(r.glEnd, fNothing0);
  set(r.glVertex2f, fVertex2f);
  set(r.glTexCoord2f, fVertex2f);
  set(r.glTexParameteri, fNothingEnumI);
  set(r.glTexSubImage2D, fTexSubImage);

  // Entry points only the renderer itself calls, apart from fActiveTexture and fUseProgram, which
  // hostCall also passes into the hooks.
  render::RendererGl& t = g_rendererGl;
  set(t.DrawElements, fDrawElements);
  set(t.TexGeni, fTexGeni);
  set(t.DepthMask, fDepthMask);
  set(t.GetString, fGetString);
  set(t.CullFace, fNothing1);
  set(t.GetBooleanv, fGetBooleanv);
  set(t.ActiveTexture, fActiveTexture);
  set(t.UseProgram, fUseProgram);
  set(t.GetUniformLocation, fGetUniformLocation);
  set(t.GetAttribLocation, fGetAttribLocation);
  set(t.Uniform1i, fUniform1i);
  set(t.Uniform3fv, fUniformfv);
  set(t.Uniform4fv, fUniformfv);
  set(t.Uniform4iv, fUniformiv);
  set(t.UniformMatrix3fv, fUniformMatrix);
  set(t.UniformMatrix4fv, fUniformMatrix);
  set(t.DeleteProgram, fDeleteProgram);
  set(t.GetProgramiv, fGetProgramiv);
  set(t.GetActiveUniform, fGetActiveUniform);
  set(t.Uniform1f, fUniform1f);
  set(t.Uniform3iv, fUniformiv);
  set(t.GenBuffers, fGenBuffers);
  set(t.BindBuffer, fBindBuffer);
  set(t.BufferData, fBufferData);
  set(t.DeleteBuffers, fDeleteBuffers);
  set(t.GenVertexArrays, fGenVertexArrays);
  set(t.BindVertexArray, fBindVertexArray);
  set(t.DeleteVertexArrays, fDeleteVertexArrays);
  set(t.EnableVertexAttribArray, fEnableVertexAttribArray);
  set(t.VertexAttribPointer, fVertexAttribPointer);

  // detachShader gets fAttachShader for its check that both objects exist.
  render::ShaderGl& s = g_shaderGl;
  set(s.createShader, fCreateShader);
  set(s.shaderSource, fShaderSource);
  set(s.compileShader, fCompileShader);
  set(s.getShaderiv, fGetShaderiv);
  set(s.getShaderInfoLog, fGetShaderInfoLog);
  set(s.deleteShader, fDeleteShader);
  set(s.createProgram, fCreateProgram);
  set(s.bindAttribLocation, fBindAttribLocation);
  set(s.attachShader, fAttachShader);
  set(s.detachShader, fAttachShader);
  set(s.linkProgram, fLinkProgram);
  set(s.getProgramiv, fGetProgramiv);
  set(s.getProgramInfoLog, fGetProgramInfoLog);
  set(s.deleteProgram, fDeleteProgram);
  // Hands both tables to the renderer, then empties its current table; the end of each input does
  // the same with null tables.
  render::provideRendererGl(&g_rendererGl, &g_shaderGl);
  render::rgl() = render::RendererGl{};
}

// After every host call: what the host set is what it sees.
void hostStateInPlace() {
  // Runs after every host call: whatever the renderer changed in between must be back as the host
  // left it.
  check(g.active == h.active);
  for (int u = 0; u < kUnits; ++u) {
    check(g.bound[u] == h.bound[u]);
    check(g.enabled2D[u] == h.enabled2D[u]);
  }
  check(g.blend == h.blend);
  check(g.blendSrc == h.blendSrc && g.blendDst == h.blendDst);
  check(g.depthMask == h.depthMask);
}

// --- The input ---
struct Reader {
  const uint8_t* p;
  size_t n;
  // Returns 0 once the input is used up, so a call that starts near the end still decodes fully.
  uint8_t byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  // k 0 gives 0 without reading; otherwise byte % k slightly favours low values: for k 26, values
  // 0 to 21 come from 10 bytes each, 22 to 25 from 9.
  uint32_t pick(uint32_t k) { return k ? byte() % k : 0; }
  float real() {
    // Includes huge, tiny, negative and fractional values.
    static const float values[] = {0, 1, -1, 0.5f, 2, 1e30f, -1e-30f, 100000, 3.25f, -7};
    return values[pick(10)];
  }
};

// The host's client arrays: each on its own page, ending at the page's end.
struct Arrays {
  testsupport::GuardedPage pages[3];
  // Elements the last accepted declaration holds; case 6 keeps its draws within the smallest.
  int64_t elements[3] = {-1, -1, -1};  // how many each declared array holds; -1 none
};

constexpr uint32_t kTypes[] = {0x1406, 0x1402, 0x1404, 0x140A, 0x1400, 0x1401};  // float .. ubyte
// Byte size of each listed type: 2 for 0x1402, 8 for 0x140A, 1 for the last two, 4 for the rest.
int typeBytes(uint32_t t) { return t == 0x1402 ? 2 : t == 0x140A ? 8 : t == 0x1400 || t == 0x1401 ? 1 : 4; }

// Declares array `which` (0 positions, 1 texture coordinates, 2 normals) as the host would.
void declareArray(Reader& in, Arrays& a, int which) {
  // Normals always take 3 components; the others get 0 to 4.
  const int32_t size = which == 2 ? 3 : static_cast<int32_t>(in.pick(5));  // 0 and 5 are refused
  const uint32_t type = kTypes[in.pick(6)];
  // Zero appears twice so tightly packed arrays come up more often; -4 is refused by OpenGL.
  const int32_t strides[] = {0, 0, 12, 16, 32, 44, -4};
  const int32_t stride = strides[in.pick(7)];
  // Positions take 2 to 4 components, texture coordinates 1 to 4.
  const bool legalSize = which == 2 || (which == 0 ? size >= 2 && size <= 4 : size >= 1 && size <= 4);
  // 0x1400 is legal only for normals and 0x1401 never.
  const bool legalType = (type != 0x1400 || which == 2) && type != 0x1401;
  const int64_t count = 1 + in.pick(64);
  const int64_t step = stride != 0 ? stride : size * typeBytes(type);
  // Bytes from the first element's start to the last element's end: 10 elements of 3 four-byte
  // components at stride 16 give 9 * 16 + 12 = 156. A negative stride, or a packed array of
  // illegal size, gives 0 and no pointer.
  const int64_t bytes = stride > 0 || (stride == 0 && legalSize)
                            ? (count - 1) * step + size * typeBytes(type)
                            : 0;
  testsupport::GuardedPage& page = a.pages[which];
  const bool fits = bytes > 0 && bytes <= static_cast<int64_t>(page.size);
  // Placed so the last element ends on the page's last byte; any read past it reaches the guard
  // page.
  const char* p = fits ? page.end() - bytes : page.begin();
  // The contents: whatever the input holds.
  for (char* c = page.begin(); c < page.end(); c += 61) *c = static_cast<char>(in.byte());
  // Only an array OpenGL would accept counts for later draws; otherwise the count from an earlier
  // declaration stays.
  if (legalSize && legalType && stride >= 0 && fits) a.elements[which] = count;
  // A null pointer is passed when the array does not fit its page.
  if (which == 0) render::HookVertexPointer(size, type, stride, fits ? p : nullptr);
  if (which == 1) render::HookTexCoordPointer(size, type, stride, fits ? p : nullptr);
  if (which == 2) render::HookNormalPointer(type, stride, fits ? p : nullptr);
}

// Their addresses serve as the four context handles.
int g_contextKeys[4];

// Each context's bindings, as OpenGL and as the host know them.
struct ContextState {
  Bindings gl;
  Host host;
};
// The entry under null is made at the start of each input, so the no-context state is saved and
// restored like any other.
std::map<const int*, ContextState> g_contexts;  // live contexts; null: none current
const int* g_currentKey = nullptr;

// Saves g and h under the current handle, then loads the target's saved state; a target with no
// entry gets a fresh context state.
void switchGlState(const int* to) {
  g_contexts[g_currentKey] = ContextState{g, h};
  const ContextState& next = g_contexts[to];
  static_cast<Bindings&>(g) = next.gl;
  h = next.host;
  g_currentKey = to;
}

// wglCreateContext, wglMakeCurrent and wglDeleteContext as the module's hooks report them.
void contextCall(Reader& in) {
  namespace r = render;
  // One of the four handles, each picked equally often.
  const int* key = &g_contextKeys[in.pick(4)];
  const bool live = g_contexts.count(key) != 0;
  switch (in.pick(3)) {
    case 0:
      if (live) break;  // a live handle is never given out again
      // A new context starts from the fresh state.
      g_contexts[key] = ContextState{};
      r::rendererContextCreated(const_cast<int*>(key));
      break;
    case 1: {
      // Exactly one pick in four makes no context current.
      const int* to = in.pick(4) ? key : nullptr;
      if (to && !live) break;  // wglMakeCurrent fails for a handle that is no context
      // The renderer is told of the leave before the state switches and of the new current context
      // after it.
      r::rendererContextLeaving();
      switchGlState(to);
      r::rendererContextCurrent(const_cast<int*>(to));
      break;
    }
    default:
      if (!live) break;  // wglDeleteContext fails: nothing is told
      // Deleting the current context leaves none current; its state goes with it.
      if (g_currentKey == key) switchGlState(nullptr);
      // Erased after any switch, so its saved state is dropped with it.
      g_contexts.erase(key);
      r::rendererContextDeleted(const_cast<int*>(key));
      break;
  }
}

// Decodes one host call from the input and makes it through the hooks, keeping h as the host would
// see it; drawnInLists counts vertices drawn inside lists.
void hostCall(Reader& in, Arrays& a, std::vector<char>& loader, uint64_t& drawnInLists) {
  namespace r = render;
  // Capabilities the host toggles; of these only kTexture2D and kBlend are tracked by either side.
  static const uint32_t caps[] = {kTexture2D, 0x0B50, 0x4000, 0x4001, kBlend, 0x3000, 0x0C60, 0x0B90, 0x0B71};
  static const uint32_t blends[][2] = {{1, 0}, {1, 0x0302}, {0, 0x0300}, {0x0302, 0x0303}};
  // 26 kinds of call; every pick from 25 on takes the default.
  switch (in.pick(26)) {
    case 0:
      if (!g.compiling) {
        // List names 1 to 12; the mode is one of two adjacent values.
        const uint32_t list = 1 + in.pick(12);
        r::HookNewList(list, 0x1300 + in.pick(2));
        a.elements[0] = a.elements[1] = a.elements[2] = -1;  // forgotten by the capture
      }
      break;
    case 1:
      if (g.compiling) r::HookEndList();
      break;
    // Names 0 to 13, so lists never compiled are called too.
    case 2: r::HookCallList(in.pick(14)); break;
    case 3: declareArray(in, a, 0); break;
    case 4: declareArray(in, a, 1); break;
    case 5: declareArray(in, a, 2); break;
    case 6: {
      // Within every declared array, as OpenGL reads them.
      int64_t limit = 1 << 20;
      for (int64_t e : a.elements)
        if (e >= 0) limit = std::min(limit, e);
      const int32_t first = static_cast<int32_t>(in.pick(8));
      int32_t count = static_cast<int32_t>(in.pick(70));
      // Keeps the draw within every array: first 5 with count 60 against a limit of 40 becomes
      // count 35.
      if (first + count > limit) count = static_cast<int32_t>(std::max<int64_t>(0, limit - first));
      // With no position array declared, only empty draws go through.
      if (a.elements[0] < 0 && first + count > 0) count = 0;
      r::HookDrawArrays(in.pick(10), first, count);
      if (g.compiling && count > 0) drawnInLists += static_cast<uint64_t>(count);
      break;
    }
    case 7: {
      uint32_t name = 0;
      // The hook gets a slot inside loader, with one of the listed names, or an empty one, copied
      // 552 bytes before it.
      uint32_t* names = reinterpret_cast<uint32_t*>(loader.data() + 600);
      const char* images[] = {"", "Glow", "Wood-ColorMap", "Wood-NormalMap", "Font"};
      std::strcpy(loader.data() + 600 - 552, images[in.pick(5)]);
      r::HookGenTextures(1, names);
      name = *names;
      (void)name;
      break;
    }
    case 8: {
      if (g.textures.empty()) break;
      auto it = g.textures.begin();
      // Deletes one of the live textures; the host forgets it on every unit too, matching
      // fDeleteTextures.
      std::advance(it, in.pick(static_cast<uint32_t>(g.textures.size())));
      const uint32_t t = *it;
      r::HookDeleteTextures(1, &t);
      for (uint32_t& b : h.bound)
        if (b == t) b = 0;
      break;
    }
    case 9: {
      // Names 0 to 5, whether or not generated.
      const uint32_t t = in.pick(6);
      r::HookBindTexture(kTexture2D, t);
      h.bound[unitOf(h.active)] = t;
      break;
    }
    case 10: {
      const int32_t w = 1 + static_cast<int32_t>(in.pick(4));
      const int32_t hgt = 1 + static_cast<int32_t>(in.pick(4));
      // Width and height 1 to 4, the buffer w * h * 8 bytes from the input; one time in four the
      // pixels are null.
      std::vector<uint8_t> pixels(static_cast<size_t>(w * hgt * 8));
      for (uint8_t& p : pixels) p = in.byte();
      const uint32_t formats[] = {0x1907, 0x1908, 0x1909};
      const uint32_t types[] = {0x1401, 0x1403, 0x1406};
      const uint32_t format = formats[in.pick(3)];
      const uint32_t type = types[in.pick(3)];
      r::HookTexImage2D(kTexture2D, 0, 4, w, hgt, 0, format, type, in.pick(4) ? pixels.data() : nullptr);
      break;
    }
    case 11: {
      const uint32_t unit = kTexture0 + in.pick(kUnits);
      // The renderer's unit call is passed into the hook for it to make.
      r::HookActiveTexture(unit, fActiveTexture);
      h.active = unit;
      break;
    }
    case 12: {
      uint32_t p = 0;
      // Half the time a new host program; otherwise sometimes an earlier one, or else 0.
      if (in.pick(2)) {
        p = fCreateProgram();
        h.hostPrograms.push_back(p);
      } else if (!h.hostPrograms.empty() && in.pick(2)) {
        p = h.hostPrograms[in.pick(static_cast<uint32_t>(h.hostPrograms.size()))];
      }
      r::HookUseProgram(p, fUseProgram);
      h.program = p;
      break;
    }
    case 13:
    case 14: {
      const uint32_t cap = caps[in.pick(9)];
      const bool on = in.pick(2);
      if (on) {
        r::HookEnable(cap);
      } else {
        r::HookDisable(cap);
      }
      if (cap == kTexture2D) h.enabled2D[unitOf(h.active)] = on;
      if (cap == kBlend) h.blend = on;
      break;
    }
    case 15: {
      const uint32_t* b = blends[in.pick(4)];
      r::HookBlendFunc(b[0], b[1]);
      h.blendSrc = b[0];
      h.blendDst = b[1];
      break;
    }
    case 16: {
      const uint32_t envs[] = {0x0104, 0x2100, 0x0BE2};
      // Texture environment and generation calls, with values picked from fixed lists.
      r::HookTexEnvi(0x2300, 0x2200, static_cast<int32_t>(envs[in.pick(3)]));
      r::HookTexGenf(0x2000, 0x2500, in.pick(2) ? 0x2402 : 0x8512);
      break;
    }
    case 17: {
      const float c[4] = {in.real(), in.real(), in.real(), in.real()};
      if (in.pick(2)) {
        r::HookColor4f(c[0], c[1], c[2], c[3]);
      } else {
        r::HookColor4ub(static_cast<uint8_t>(in.pick(256)), 128, 200, 255);
      }
      const float n[3] = {in.real(), in.real(), in.real()};
      r::HookNormal3f(n[0], n[1], n[2]);
      break;
    }
    case 18: {
      // The host's ball: shininess, colour, push, its matrix, the list, pop.
      const float white[4] = {1, 1, 1, 1};
      r::HookMaterialf(0x0404, 0x1601, 10);
      r::HookColor4fv(white);
      r::HookPushMatrix();
      if (in.pick(2)) {
        // The translation sits in entries 12 and 14, the x and z of the column-major matrix.
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, in.real(), 0, in.real(), 1};
        camera::HookMultMatrixf(m);
      } else {
        const float x = in.real(), z = in.real();
        camera::HookTranslatef(x, 0, z);
        r::HookRotatef(in.real() * 30, 0, 1, 0);
      }
      // Calls one of lists 1 to 3 between push and pop.
      r::HookCallList(1 + in.pick(3));
      r::HookPopMatrix();
      break;
    }
    case 19:
      if (in.pick(2)) {
        // Indexed geometry from the host's arrays, in a list or outside: never captured.
        static const uint16_t indices[3] = {0, 0, 0};
        // Three zero indices; count 0 to 3, and only when a position array holds at least one
        // element.
        const int32_t count = a.elements[0] > 0 ? static_cast<int32_t>(in.pick(4)) : 0;
        r::HookDrawElements(in.pick(8), count, 0x1403, indices);
      } else if (!g.compiling) {
        // Begin and end are not made inside a list.
        r::HookBegin(in.pick(8));
        // The end goes straight to the recording OpenGL.
        platform::real().glEnd();
      }
      break;
    case 20: r::HookStencilFunc(in.pick(2) ? 0x0202 : 0x0207, 1, 0xFF); break;
    case 21:
      // The swap of the main window.
      if (g.compiling) break;
      // Frame reset, frame number step, end of frame and frame step, in that order on each swap.
      r::frameReset();
      camera::frameCamera().frameNumber += 1;
      r::endOfFrame();
      r::frameStep();
      break;
    case 22: {
      // A list's compile belongs to its context: the host finishes it before it switches.
      if (g.compiling) break;
      contextCall(in);
      break;
    }
    case 23: {
      settings::GlobalBlock& gb = settings::globalBlock();
      // Renderer state 0 to 4, local state 0 to 2, draw mode 0 to 3; rotation is 0 or 90 degrees.
      gb.newRendererState = static_cast<int32_t>(in.pick(5));
      settings::liveProfile().localNrState = static_cast<int32_t>(in.pick(3));
      settings::HostSettings hs = settings::hostSettings();
      hs.RotateDegrees = in.pick(2) ? 90 : 0;
      settings::setHostSettings(hs);
      gb.dontDrawInvisible = static_cast<int8_t>(in.pick(2));
      gb.useOneShader = static_cast<int8_t>(in.pick(2));
      render::drawMode() = static_cast<int>(in.pick(4));
      break;
    }
    case 24:
      if (g.compiling) break;
      // Two picks in three initialise the renderer; one releases it.
      if (in.pick(3)) {
        r::initialiseRenderer();
      } else {
        r::releaseRenderer();
      }
      break;
    default: {
      const uint8_t on = static_cast<uint8_t>(in.pick(2));
      fDepthMask(on);  // the host's own glDepthMask: not intercepted
      h.depthMask = on;
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Module folder and ball entry points are set once per process; the rest is reset for every
  // input.
  static const bool once = [] {
    settings::setModuleFolder("/nonexistent-zax-folder");
    camera::rendererEntries().ballMultMatrix = render::ballMultMatrix;
    camera::rendererEntries().ballTranslate = render::ballTranslate;
    camera::rendererEntries().ballReset = render::ballReset;
    return true;
  }();
  (void)once;
  // Installed for every input, since the end of each input detaches the tables.
  installFakeGl();
  g = Gl{};
  h = Host{};
  g_contexts.clear();
  // Gives the no-context state its entry before the first switch.
  g_contexts[nullptr];
  g_currentKey = nullptr;
  // The renderer is released before its mirror, state and captured data are reset.
  render::releaseRenderer();
  render::mirror() = render::MirrorState{};
  render::rendererState() = render::RendererState{};
  render::resetCapturedData();
  settings::globalBlock().newRendererState = 1;
  settings::liveProfile().localNrState = 2;
  camera::resetFrameCamera();
  camera::setTrackedMatrixMode(0x1700);
  camera::modelviewTracker() = camera::ModelviewTracker();

  Arrays arrays;
  std::vector<char> loader(1024, 0);
  uint64_t drawnInLists = 0;
  Reader in{data, size};
  // At most 4096 calls, stopping early when the input runs out.
  for (int calls = 0; in.n > 0 && calls < 4096; ++calls) {
    hostCall(in, arrays, loader, drawnInLists);
    hostStateInPlace();
    // Captured indices may never exceed the vertices the host drew inside lists.
    check(render::geometryCapture().indices().size() <= drawnInLists);
  }
  // Closes a list left open, so the release below does not run inside a list.
  if (g.compiling) render::HookEndList();
  render::releaseRenderer();
  render::resetCapturedData();
  render::provideRendererGl(nullptr, nullptr);
  render::rgl() = render::RendererGl{};
  return 0;
}

#pragma once
// The host's fixed-function state as the renderer mirrors it from the intercepted calls (never
// read back from OpenGL on the drawing path), and the texture catalogue: per host texture its
// image name, transparency class, removal mark and material.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/render_material_record.h"

namespace render {

namespace glc {
constexpr uint32_t kTexture0 = 0x84C0;
constexpr uint32_t kTexture2D = 0x0DE1;
constexpr uint32_t kTextureGenS = 0x0C60;
constexpr uint32_t kTextureGenT = 0x0C61;
constexpr uint32_t kTextureGenMode = 0x2500;
constexpr uint32_t kReflectionMap = 0x8512;
constexpr uint32_t kSphereMap = 0x2402;
constexpr uint32_t kTextureEnv = 0x2300;
constexpr uint32_t kTextureEnvMode = 0x2200;
constexpr uint32_t kAdd = 0x0104;
constexpr uint32_t kModulate = 0x2100;
constexpr uint32_t kBlend = 0x0BE2;
constexpr uint32_t kLighting = 0x0B50;
constexpr uint32_t kLight0 = 0x4000;
constexpr uint32_t kClipPlane0 = 0x3000;
constexpr uint32_t kStencilTest = 0x0B90;
constexpr uint32_t kCullFace = 0x0B44;
constexpr uint32_t kAlphaTest = 0x0BC0;
constexpr uint32_t kDepthTest = 0x0B71;
constexpr uint32_t kNormalize = 0x0BA1;
constexpr uint32_t kFront = 0x0404;
constexpr uint32_t kBack = 0x0405;
constexpr uint32_t kFrontAndBack = 0x0408;
constexpr uint32_t kShininess = 0x1601;
constexpr uint32_t kSpecular = 0x1202;
constexpr uint32_t kPosition = 0x1203;
constexpr uint32_t kModelview = 0x1700;
constexpr uint32_t kEqual = 0x0202;
constexpr uint32_t kAlways = 0x0207;
constexpr uint32_t kOne = 1;
constexpr uint32_t kZero = 0;
constexpr uint32_t kSrcAlpha = 0x0302;
constexpr uint32_t kSrcColor = 0x0300;
constexpr uint32_t kOneMinusSrcAlpha = 0x0303;
constexpr uint32_t kRgb = 0x1907;
constexpr uint32_t kRgba = 0x1908;
constexpr uint32_t kUnsignedByte = 0x1401;
constexpr uint32_t kUnsignedShort = 0x1403;
constexpr uint32_t kUnsignedInt = 0x1405;
constexpr uint32_t kTriangles = 4;
constexpr uint32_t kS = 0x2000;
constexpr uint32_t kT = 0x2001;
}  // namespace glc

constexpr int kUnits = 8;

// Where the host has not set an item yet, the mirror holds OpenGL's own starting value.
// The host sets and draws every object through the items of the first cache line (the next holds
// the units' bindings and environments): kept together, an object's calls touch two lines.
struct alignas(64) MirrorState {
  uint32_t activeTexture = glc::kTexture0;  // the GL enum last given to glActiveTexture
  int32_t ballState = -1;
  float colour[4] = {1, 1, 1, 1};
  uint32_t hostProgram = 0;
  int32_t stencilFunc = 0;
  uint8_t lighting = 0;
  uint8_t clipPlane0 = 0, blend = 0, stencilTest = 0, cullFace = 0, alphaTest = 0, depthTest = 0;
  uint8_t unitTexture[kUnits] = {};
  uint8_t unitTexgen[kUnits] = {};
  uint8_t unitTexgenReflection[kUnits] = {};
  uint32_t unitBound[kUnits] = {};
  // OpenGL starts every unit with GL_MODULATE: a unit the host never sets is not "add".
  int32_t unitEnvNotAdd[kUnits] = {1, 1, 1, 1, 1, 1, 1, 1};
  uint8_t light[8] = {};
  int32_t blendSrc = 0, blendDst = 0;
  int32_t stencilFuncPrevious = 0;
  float normal[3] = {0, 0, 1};
  float shininess = 0, backShininess = 0;
  float specular[4] = {};
  int32_t matrixMode = 0;
  // glColor4f: the common ratio of the new to the previous colour (0 when not common).
  float colourRatio = 0;

  int unit() const;  // active unit 0..7 (clamped)
};

namespace detail {
// The current context's mirror, set by the context table (render_contexts.cpp) whenever the
// current context changes; null until then, when the fallback context's is meant. Read by every
// hook of every call the host makes, so the lookup is inline.
extern MirrorState* g_currentMirror;
MirrorState& fallbackMirror();
}  // namespace detail
inline MirrorState& mirror() {
  MirrorState* m = detail::g_currentMirror;
  return m != nullptr ? *m : detail::fallbackMirror();
}
// Lights 0..7 enabled: the shaders' `NumLight`.
int enabledLights(const MirrorState& m);

// Recording from the intercepted calls.
void recordEnable(uint32_t cap, bool on);
// Inline, and by component: the host sets a colour for every object, and copying the colour from
// an array the caller has just stored stalls on the store.
inline void recordColour(float r, float g, float b, float a) {
  float* c = mirror().colour;
  c[0] = r;
  c[1] = g;
  c[2] = b;
  c[3] = a;
}
void recordColour4f(float r, float g, float b, float a);
void recordBindTexture(uint32_t target, uint32_t name);
void recordTexGen(uint32_t coord, uint32_t pname, float value);
void recordTexEnv(uint32_t target, uint32_t pname, int32_t value);
void recordBlendFunc(uint32_t s, uint32_t d);
void recordStencilFunc(uint32_t func);
void recordMaterialf(uint32_t face, uint32_t pname, float v);
void recordMaterialfv(uint32_t face, uint32_t pname, const float* v);

// --- Texture catalogue ---
enum TransparencyClass : uint8_t { kOpaque = 0, kPartlyTransparent = 1, kFullyTransparent = 2 };
struct TextureEntry {
  std::string name;
  uint8_t transparency = kOpaque;
  int8_t removed = 0;  // -1: every object drawn with it was removed
};

class TextureCatalogue {
 public:
  // Grows the tables to hold index (new entries empty and opaque). Indices beyond the limit are
  // not catalogued.
  TextureEntry* entry(uint32_t index, bool grow);
  const TextureEntry* find(uint32_t index) const;
  const Material& material(uint32_t index) const;
  Material* materialSlot(uint32_t index);
  size_t size() const { return entries_.size(); }
  void clear();

  // A host has a few hundred textures; a name beyond this is not catalogued (bounded memory).
  static constexpr uint32_t kMaxIndex = 1u << 16;

 private:
  std::vector<TextureEntry> entries_;
  std::vector<Material> materials_;
};
// The catalogue of the current context (render_contexts.h).
TextureCatalogue& textureCatalogue();

// After the host's glGenTextures(n, names): with n = 1, the image name that the host's loader
// keeps 552 bytes below `names` (1 to 127 characters and a NUL) names texture names[0]. The bytes
// are read only where the memory is readable.
void catalogueGeneratedTexture(int32_t n, const uint32_t* names);
inline constexpr ptrdiff_t kLoaderNameOffset = 552;

// Before the host's glTexImage2D: the transparency class of the bound texture.
// glDeleteTextures: the names' entries are emptied (name, class, mark and material), so a name
// OpenGL gives out again starts as a new texture.
void forgetTextures(int32_t n, const uint32_t* names);

void classifyTextureImage(uint32_t format, uint32_t type, int32_t width, int32_t height,
                          const void* pixels);

}  // namespace render

/*
 * Records the host's intercepted fixed-function calls into the current context's mirror and keeps
 * the per-texture catalogue that the rest of the renderer reads. Each record function looks up
 * `mirror()` on every call, and the per-unit items it writes go to the unit that `activeTexture`
 * currently selects. The catalogue learns a texture's image name when it is generated, its
 * transparency class when its image is uploaded, and is emptied for that name on deletion. Its
 * entries and materials vectors are resized and cleared together, so an index that has an entry
 * also has a material.
 */
#include "render/render_state.h"

#include <cmath>
#include <cstring>

#include "platform/platform_memory.h"
#include "render/render_contexts.h"

namespace render {
namespace {
// Subtracting in unsigned arithmetic makes any enum below kTexture0 wrap to a huge value, so it
// falls back to unit 0 like any unit past 7: kTexture0 + 3 gives 3, kTexture0 + 9 gives 0.
int unitIndex(uint32_t activeTexture) {
  const uint32_t u = activeTexture - glc::kTexture0;
  return u < static_cast<uint32_t>(kUnits) ? static_cast<int>(u) : 0;
}
}  // namespace

int MirrorState::unit() const { return unitIndex(activeTexture); }

int enabledLights(const MirrorState& m) {
  int n = 0;
  for (uint8_t on : m.light) n += on ? 1 : 0;
  return n;
}

void recordEnable(uint32_t cap, bool on) {
  MirrorState& m = mirror();
  const uint8_t v = on ? 1 : 0;
  switch (cap) {
    case glc::kTexture2D: m.unitTexture[m.unit()] = v; return;
    case glc::kTextureGenS: m.unitTexgen[m.unit()] = v; return;
    case glc::kLighting: m.lighting = v; return;
    case glc::kClipPlane0: m.clipPlane0 = v; return;
    case glc::kBlend: m.blend = v; return;
    case glc::kStencilTest: m.stencilTest = v; return;
    case glc::kCullFace: m.cullFace = v; return;
    case glc::kAlphaTest: m.alphaTest = v; return;
    case glc::kDepthTest: m.depthTest = v; return;
    default: break;
  }
  // Lights 0..7 index `light` directly; any other capability not matched above is ignored.
  if (cap >= glc::kLight0 && cap < glc::kLight0 + 8) m.light[cap - glc::kLight0] = v;
}

void recordColour4f(float r, float g, float b, float a) {
  float* c = mirror().colour;
  const float next[4] = {r, g, b, a};
  // The common ratio of new to previous colour, when all four changed by one factor.
  float ratio = 0;
  // A zero component would divide by zero, so the ratio stays 0. Example: {0.5,0.5,0.5,1} to
  // {0.25,0.25,0.25,0.5} gives k = 0.5 for all four, so the ratio is 0.5.
  if (c[0] != 0 && c[1] != 0 && c[2] != 0 && c[3] != 0) {
    const float k = r / c[0];
    bool common = true;
    for (int i = 1; i < 4; ++i) common = common && std::fabs(next[i] / c[i] - k) <= 0.0001f;
    if (common) ratio = k;
  }
  mirror().colourRatio = ratio;
  // Copied only after the ratio, which needs the previous colour.
  std::memcpy(c, next, sizeof next);
}

void recordBindTexture(uint32_t target, uint32_t name) {
  if (target == glc::kTexture2D) mirror().unitBound[mirror().unit()] = name;
}

void recordTexGen(uint32_t coord, uint32_t pname, float value) {
  // The coordinate is ignored; any mode other than the reflection map clears the active unit's
  // flag.
  if (pname == glc::kTextureGenMode)
    mirror().unitTexgenReflection[mirror().unit()] =
        static_cast<uint32_t>(value) == glc::kReflectionMap ? 1 : 0;
}

void recordTexEnv(uint32_t target, uint32_t pname, int32_t value) {
  if (target == glc::kTextureEnv && pname == glc::kTextureEnvMode)
    mirror().unitEnvNotAdd[mirror().unit()] = static_cast<uint32_t>(value) != glc::kAdd ? 1 : 0;
}

void recordBlendFunc(uint32_t s, uint32_t d) {
  mirror().blendSrc = static_cast<int32_t>(s);
  mirror().blendDst = static_cast<int32_t>(d);
}

void recordStencilFunc(uint32_t func) {
  mirror().stencilFuncPrevious = mirror().stencilFunc;
  mirror().stencilFunc = static_cast<int32_t>(func);
}

void recordMaterialf(uint32_t face, uint32_t pname, float v) {
  // Every material call resets `ballState`, even when its parameter is not shininess.
  mirror().ballState = 0;
  if (pname != glc::kShininess) return;
  // Front and front-and-back both set the front shininess.
  if (face == glc::kBack) {
    mirror().backShininess = v;
  } else {
    mirror().shininess = v;
  }
}

void recordMaterialfv(uint32_t face, uint32_t pname, const float* v) {
  // Back-face vector calls are dropped entirely; specular takes four floats from `v`.
  if (!v || face == glc::kBack) return;
  if (pname == glc::kShininess) mirror().shininess = v[0];
  if (pname == glc::kSpecular) std::memcpy(mirror().specular, v, sizeof mirror().specular);
}

// --- Texture catalogue ---

TextureEntry* TextureCatalogue::entry(uint32_t index, bool grow) {
  if (index >= entries_.size()) {
    // Past the last entry, a lookup without `grow`, or an index of 65536 or more, yields null.
    if (!grow || index >= kMaxIndex) return nullptr;
    entries_.resize(index + 1);
    materials_.resize(index + 1);
  }
  return &entries_[index];
}

const TextureEntry* TextureCatalogue::find(uint32_t index) const {
  return index < entries_.size() ? &entries_[index] : nullptr;
}

const Material& TextureCatalogue::material(uint32_t index) const {
  // Indices outside the table read the default material rather than failing.
  return index < materials_.size() ? materials_[index] : defaultMaterial();
}

Material* TextureCatalogue::materialSlot(uint32_t index) {
  return index < materials_.size() ? &materials_[index] : nullptr;
}

void TextureCatalogue::clear() {
  entries_.clear();
  materials_.clear();
}

void catalogueGeneratedTexture(int32_t n, const uint32_t* names) {
  // Only single-texture generation is catalogued.
  if (n != 1 || !names) return;
  const uintptr_t at = reinterpret_cast<uintptr_t>(names);
  // Guards the subtraction below from wrapping past address zero.
  if (at < static_cast<uintptr_t>(kLoaderNameOffset)) return;
  char text[128];
  if (!platform::copyIfReadable(text, reinterpret_cast<const void*>(at - kLoaderNameOffset),
                                sizeof text))
    return;
  if (text[0] == 0) return;
  const void* end = std::memchr(text, 0, sizeof text);
  // With no NUL inside the 128 bytes the text is not taken, so a name holds 1 to 127 characters.
  if (!end) return;
  uint32_t name = 0;
  if (!platform::copyIfReadable(&name, names, sizeof name)) return;
  TextureEntry* e = textureCatalogue().entry(name, true);
  if (e) e->name.assign(text, static_cast<size_t>(static_cast<const char*>(end) - text));
}

void forgetTextures(int32_t n, const uint32_t* names) {
  TextureCatalogue& cat = textureCatalogue();
  for (int32_t i = 0; i < n; ++i) {
    // OpenGL unbinds a deleted texture from every unit: so does the mirror.
    for (uint32_t& bound : mirror().unitBound)
      if (bound == names[i]) bound = 0;
    // Bindings are cleared even for names never catalogued; `grow` false keeps such names from
    // gaining entries.
    TextureEntry* e = cat.entry(names[i], false);
    if (!e) continue;
    *e = TextureEntry{};
    if (Material* m = cat.materialSlot(names[i])) *m = defaultMaterial();
  }
}

void classifyTextureImage(uint32_t format, uint32_t type, int32_t width, int32_t height,
                          const void* pixels) {
  // The texture bound to the active unit; uncatalogued or unnamed ones keep no class.
  TextureEntry* e = textureCatalogue().entry(mirror().unitBound[mirror().unit()], false);
  if (!e || e->name.empty()) return;
  if (format == glc::kRgb) {
    e->transparency = kOpaque;
    return;
  }
  if (format != glc::kRgba) return;
  // Pixels that cannot be inspected are assumed partly transparent.
  if (!pixels || (type != glc::kUnsignedByte && type != glc::kUnsignedShort) || width <= 0 ||
      height <= 0) {
    e->transparency = kPartlyTransparent;
    return;
  }
  // Widened to 64 bits so width × height cannot overflow; alpha is every fourth component.
  const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  bool allZero = true, someBelowFull = false;
  if (type == glc::kUnsignedByte) {
    const uint8_t* p = static_cast<const uint8_t*>(pixels);
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t a = p[i * 4 + 3];
      allZero = allZero && a == 0;
      someBelowFull = someBelowFull || a < 255;
    }
  } else {
    const uint16_t* p = static_cast<const uint16_t*>(pixels);
    for (uint64_t i = 0; i < count; ++i) {
      const uint16_t a = p[i * 4 + 3];
      allZero = allZero && a == 0;
      someBelowFull = someBelowFull || a < 65535;
    }
  }
  // All-zero alpha turns only an opaque entry fully transparent. Alphas {0, 255} give partly
  // transparent, and all-full alpha leaves the class as it was.
  if (allZero) {
    if (e->transparency == kOpaque) e->transparency = kFullyTransparent;
  } else if (someBelowFull) {
    e->transparency = kPartlyTransparent;
  }
}

}  // namespace render

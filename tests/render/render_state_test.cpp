// The host's state as the renderer mirrors it and the texture catalogue: image names read from the
// loader's buffer, transparency classes from the pixels, and a deleted texture's entry emptied.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/render_hooks.h"
#include "render/render_state.h"
#include "support/guarded_pages.h"
#include "support/render_draw_fixture.h"

namespace {

using namespace render;
using drawtest::g_lists;
using drawtest::g_nextTexture;

class MirrorAndCatalogue : public drawtest::Draw {};

TEST_F(MirrorAndCatalogue, TextureNamesAreReadFromTheLoadersBufferOnlyWhereReadable) {
  // The loader's buffer below the array: a name and its NUL.
  std::vector<char> frame(1024, 0);
  uint32_t* names = reinterpret_cast<uint32_t*>(frame.data() + 600);
  std::strcpy(frame.data() + 600 - 552, "Wood-ColorMap");
  g_nextTexture = 7;
  HookGenTextures(1, names);
  ASSERT_NE(textureCatalogue().find(7), nullptr);
  EXPECT_EQ(textureCatalogue().find(7)->name, "Wood-ColorMap");

  // 128 bytes without a NUL, or an empty name: nothing.
  std::memset(frame.data() + 600 - 552, 'x', 128);
  g_nextTexture = 8;
  HookGenTextures(1, names);
  EXPECT_EQ(textureCatalogue().find(8), nullptr);

  // A caller whose array starts a page with nothing readable below it.
  testsupport::GuardedPage page;
  uint32_t* guarded = reinterpret_cast<uint32_t*>(page.begin());
  g_nextTexture = 9;
  HookGenTextures(1, guarded);
  EXPECT_EQ(*guarded, 9u);
  EXPECT_EQ(textureCatalogue().find(9), nullptr);
}

TEST_F(MirrorAndCatalogue, TextureImagesAreClassedByTheirAlpha) {
  struct Case {
    uint32_t format, type;
    std::vector<uint8_t> alpha;  // empty: no pixel data
    uint8_t before, after;
  };
  const Case cases[] = {
      {glc::kRgb, glc::kUnsignedByte, {255, 255}, kFullyTransparent, kOpaque},
      {glc::kRgba, glc::kUnsignedByte, {}, kOpaque, kPartlyTransparent},
      {glc::kRgba, 0x1406, {255, 255}, kOpaque, kPartlyTransparent},  // float components
      {glc::kRgba, glc::kUnsignedByte, {0, 0}, kOpaque, kFullyTransparent},
      {glc::kRgba, glc::kUnsignedByte, {0, 0}, kPartlyTransparent, kPartlyTransparent},
      {glc::kRgba, glc::kUnsignedByte, {255, 254}, kOpaque, kPartlyTransparent},
      {glc::kRgba, glc::kUnsignedByte, {255, 255}, kFullyTransparent, kFullyTransparent},
  };
  for (const Case& c : cases) {
    TextureEntry* e = textureCatalogue().entry(3, true);
    e->name = "t";
    e->transparency = c.before;
    recordBindTexture(glc::kTexture2D, 3);
    std::vector<uint8_t> rgba;
    for (uint8_t a : c.alpha) rgba.insert(rgba.end(), {9, 9, 9, a});
    classifyTextureImage(c.format, c.type, static_cast<int32_t>(c.alpha.size() ? c.alpha.size() : 2), 1,
                         c.alpha.empty() ? nullptr : rgba.data());
    EXPECT_EQ(textureCatalogue().find(3)->transparency, c.after) << std::hex << c.format;
  }
}

// A deleted texture's name given out again starts as a new texture: an opaque "Wood" on the name
// of an all-transparent "Glow" is drawn.
TEST_F(MirrorAndCatalogue, ADeletedTexturesNameStartsAfresh) {
  platform::real().glDeleteTextures = [](int32_t, const uint32_t*) ZAX_APIENTRY {};
  drawing();
  TextureEntry* glow = textureCatalogue().entry(9, true);
  glow->name = "Glow";
  glow->transparency = kFullyTransparent;
  glow->removed = -1;
  textureCatalogue().materialSlot(9)->shininess = 42;
  const uint32_t name = 9;
  HookDeleteTextures(1, &name);
  const TextureEntry* e = textureCatalogue().find(9);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->name.empty());
  EXPECT_EQ(e->transparency, kOpaque);
  EXPECT_EQ(e->removed, 0);
  EXPECT_NE(textureCatalogue().material(9).shininess, 42);
  enableUnit(0, 9, glc::kModulate);
  HookCallList(3);  // unlit: the host's list, not skipped as invisible or removed
  EXPECT_EQ(g_lists, (std::vector<uint32_t>{3}));
}


// glColor4f: when the new colour is the previous one scaled as a whole, the mirror keeps the scale.
TEST_F(MirrorAndCatalogue, AColourScaledAsAWholeGivesItsRatio) {
  struct Case {
    float before[4], after[4];
    float ratio;
  } cases[] = {
      {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, 0.5f},
      {{0.2f, 0.4f, 0.6f, 0.8f}, {0.1f, 0.2f, 0.3f, 0.4f}, 0.5f},
      {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, 0},  // alpha kept: not one factor
      {{0, 1, 1, 1}, {0, 0.5f, 0.5f, 0.5f}, 0},  // a zero component: no ratio
  };
  for (const Case& c : cases) {
    recordColour(c.before[0], c.before[1], c.before[2], c.before[3]);
    recordColour4f(c.after[0], c.after[1], c.after[2], c.after[3]);
    EXPECT_FLOAT_EQ(mirror().colourRatio, c.ratio) << c.before[0] << " " << c.after[3];
    EXPECT_EQ(mirror().colour[3], c.after[3]);
  }
}

// The catalogue grows to the names the host gives, up to its bound; beyond it and for names never
// catalogued a texture has no entry and the default material.
TEST_F(MirrorAndCatalogue, TheCatalogueIsBoundedAndUnknownNamesHaveTheDefaults) {
  TextureCatalogue& cat = textureCatalogue();
  EXPECT_EQ(cat.entry(5, false), nullptr) << "looking does not grow it";
  EXPECT_EQ(cat.size(), 0u);
  ASSERT_NE(cat.entry(TextureCatalogue::kMaxIndex - 1, true), nullptr);
  EXPECT_EQ(cat.size(), TextureCatalogue::kMaxIndex);
  EXPECT_EQ(cat.entry(TextureCatalogue::kMaxIndex, true), nullptr);
  EXPECT_EQ(cat.find(TextureCatalogue::kMaxIndex), nullptr);
  EXPECT_EQ(cat.materialSlot(TextureCatalogue::kMaxIndex), nullptr);
  EXPECT_EQ(&cat.material(TextureCatalogue::kMaxIndex), &defaultMaterial());
  const TextureEntry* grown = cat.find(5);
  ASSERT_NE(grown, nullptr);
  EXPECT_TRUE(grown->name.empty());
  EXPECT_EQ(grown->transparency, kOpaque);
  cat.clear();
  EXPECT_EQ(cat.find(5), nullptr);
}

}  // namespace

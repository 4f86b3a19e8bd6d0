// The renderer's data per OpenGL context: each context's capture, catalogue and mirror, the one
// current, and what a context beyond the bound or a handle given out again gets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/render_contexts.h"
#include "render/render_draw.h"
#include "render/render_hooks.h"
#include "render/render_state.h"
#include "support/render_draw_fixture.h"

namespace {

using namespace render;
using drawtest::g_nextTexture;

class Contexts : public drawtest::Draw {};

// Lists and textures are named per OpenGL context: the backbox's list 1 and texture 1 are not the
// main window's, and a context made later leaves the others' data alone.
TEST_F(Contexts, EachContextKeepsItsOwnCaptureCatalogueAndMirror) {
  int main = 0, box = 0, later = 0;
  rendererContextCreated(&main);
  rendererContextCurrent(&main);
  std::vector<char> frame(1024, 0);
  uint32_t* names = reinterpret_cast<uint32_t*>(frame.data() + 600);
  auto namedTexture = [&](uint32_t name, const char* text) {
    std::strcpy(frame.data() + 600 - 552, text);
    g_nextTexture = name;
    HookGenTextures(1, names);
  };
  const float quad[4][8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  platform::real().glDrawArrays = [](uint32_t, int32_t, int32_t) ZAX_APIENTRY {};
  auto compile = [&](int32_t count) {
    HookNewList(1, 0x1300);
    geometryCapture().setVertexPointer(quad);
    HookDrawArrays(6, 0, count);
    HookEndList();
  };
  namedTexture(1, "Font");
  compile(4);
  recordEnable(glc::kBlend, true);
  rendererContextCreated(&box);
  rendererContextCurrent(&box);
  namedTexture(1, "Backglass");
  compile(3);
  recordBindTexture(glc::kTexture2D, 7);
  rendererContextCreated(&later);
  rendererContextCurrent(&main);
  ASSERT_NE(textureCatalogue().find(1), nullptr);
  EXPECT_EQ(textureCatalogue().find(1)->name, "Font");
  EXPECT_EQ(geometryCapture().drawRange(1).count, 4u);
  EXPECT_EQ(mirror().blend, 1);
  EXPECT_EQ(mirror().unitBound[0], 0u);
  rendererContextCurrent(&box);
  EXPECT_EQ(textureCatalogue().find(1)->name, "Backglass");
  EXPECT_EQ(geometryCapture().drawRange(1).count, 3u);
  EXPECT_EQ(mirror().blend, 0);
  EXPECT_EQ(mirror().unitBound[0], 7u);
  rendererContextDeleted(&box);
  rendererContextCurrent(&main);
  EXPECT_EQ(textureCatalogue().find(1)->name, "Font");
  EXPECT_EQ(mirror().blend, 1);
  rendererContextCurrent(&later);
  EXPECT_EQ(textureCatalogue().find(1), nullptr);
  EXPECT_EQ(mirror().blend, 0);
}


// A host makes a handful of contexts: beyond the bound a new one shares the fallback, emptied as it
// is made; a handle given out again after a deletion not seen starts empty; deleting the current
// context leaves the fallback current.
TEST_F(Contexts, ContextsBeyondTheBoundShareTheFallbackAndEveryNewContextStartsEmpty) {
  auto name = [](const char* text) { textureCatalogue().entry(1, true)->name = text; };
  // The mirror read by the hooks is always the current context's.
  auto named = []() -> std::string {
    EXPECT_EQ(&mirror(), &currentContext().mirror);
    const TextureEntry* e = textureCatalogue().find(1);
    return e ? e->name : "(none)";
  };
  std::vector<int> handles(kMaxContextData + 1);
  for (int i = 0; i < kMaxContextData; ++i) {
    contextCreated(&handles[i]);
    contextCurrent(&handles[i]);
    name("own");
  }
  contextCurrent(nullptr);
  name("fallback");
  contextCreated(&handles[kMaxContextData]);
  EXPECT_EQ(named(), "(none)") << "the fallback emptied for the context beyond the bound";
  contextCurrent(&handles[kMaxContextData]);
  EXPECT_EQ(currentContextKey(), &handles[kMaxContextData]);
  name("beyond");
  contextCurrent(&handles[0]);
  EXPECT_EQ(named(), "own");
  contextCurrent(nullptr);
  EXPECT_EQ(named(), "beyond") << "one data for the fallback and the context beyond the bound";

  contextCurrent(&handles[0]);
  contextCreated(&handles[0]);
  EXPECT_EQ(named(), "(none)") << "a handle made again is a new context";
  name("again");
  contextCreated(nullptr);
  contextDeleted(nullptr);
  EXPECT_EQ(named(), "again");
  contextDeleted(&handles[0]);
  EXPECT_EQ(currentContextKey(), nullptr);
  EXPECT_EQ(named(), "beyond");
  contextCurrent(&handles[0]);
  EXPECT_EQ(named(), "beyond") << "a deleted context has no data of its own";
}

}  // namespace

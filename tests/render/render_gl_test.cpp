// The renderer's OpenGL entry points: a recording table given in place of the system's, and
// natively the system's own.
#include <gtest/gtest.h>

#include "render/render_gl.h"
#include "render/render_shader_gl.h"

namespace {

using namespace render;

void ZAX_APIENTRY use(gl::GLuint) {}
void ZAX_APIENTRY genBuffers(gl::GLsizei, gl::GLuint*) {}
void ZAX_APIENTRY drawElements(gl::GLenum, gl::GLsizei, gl::GLenum, const void*) {}

class RendererEntries : public ::testing::Test {
 protected:
  void TearDown() override {
    provideRendererGl(nullptr, nullptr);
    rgl() = RendererGl{};
  }
};

// A recording table stands for the system's: what it holds is what the renderer calls, and it
// is ready when the entry points every draw needs are there.
TEST_F(RendererEntries, AGivenTableIsTakenWholeAndReadyWithTheDrawingEntries) {
  RendererGl full{};
  full.UseProgram = use;
  full.GenBuffers = genBuffers;
  full.BindVertexArray = use;
  full.DrawElements = drawElements;
  const ShaderGl shaders{};
  struct Case {
    const char* missing;
    void (*remove)(RendererGl&);
    bool ready;
  } cases[] = {
      {"nothing", [](RendererGl&) {}, true},
      {"UseProgram", [](RendererGl& t) { t.UseProgram = nullptr; }, false},
      {"GenBuffers", [](RendererGl& t) { t.GenBuffers = nullptr; }, false},
      {"BindVertexArray", [](RendererGl& t) { t.BindVertexArray = nullptr; }, false},
      {"DrawElements", [](RendererGl& t) { t.DrawElements = nullptr; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    RendererGl given = full;
    c.remove(given);
    provideRendererGl(&given, &shaders);
    EXPECT_EQ(loadRendererGl(), c.ready);
    EXPECT_EQ(rgl().UseProgram, given.UseProgram);
    EXPECT_EQ(rgl().DrawElements, given.DrawElements);
    EXPECT_EQ(rgl().ActiveTexture, nullptr) << "nothing of the system's is mixed in";
    EXPECT_EQ(providedShaderGl(), &shaders);
  }
}

#ifndef _WIN32  // the module looks its entry points up in a current context
TEST_F(RendererEntries, NativelyTheSystemsTableHasEveryEntry) {
  EXPECT_EQ(providedShaderGl(), nullptr);
  EXPECT_TRUE(loadRendererGl());
  const RendererGl& g = rgl();
  for (const void* entry : {reinterpret_cast<const void*>(g.DrawElements), reinterpret_cast<const void*>(g.TexGeni),
                            reinterpret_cast<const void*>(g.DepthMask), reinterpret_cast<const void*>(g.GetString),
                            reinterpret_cast<const void*>(g.CullFace), reinterpret_cast<const void*>(g.GetBooleanv)})
    EXPECT_NE(entry, nullptr);
}
#endif

}  // namespace

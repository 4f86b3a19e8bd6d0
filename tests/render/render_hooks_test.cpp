// The bodies of the host's OpenGL calls the renderer watches: what they mirror, what they pass on,
// and the colour they keep in the host's own programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render_draw.h"
#include "render/render_gl.h"
#include "render/render_hooks.h"
#include "render/render_state.h"
#include "settings/settings_records.h"
#include "support/render_draw_fixture.h"

namespace {

using namespace render;

std::vector<std::string> g_calls;  // what reached OpenGL, in order

class Hooks : public drawtest::Draw {
 protected:
  void SetUp() override {
    drawtest::Draw::SetUp();
    g_calls.clear();
    platform::RealPointers& r = platform::real();
    r.glBegin = [](uint32_t) ZAX_APIENTRY { g_calls.push_back("begin"); };
    r.glColor4f = [](float, float, float, float) ZAX_APIENTRY {};
    r.glNormal3f = [](float, float, float) ZAX_APIENTRY { g_calls.push_back("normal3f"); };
    r.glNormal3fv = [](const float*) ZAX_APIENTRY { g_calls.push_back("normal3fv"); };
    RendererGl& g = rgl();
    g.UseProgram = [](gl::GLuint p) ZAX_APIENTRY { g_calls.push_back("use " + std::to_string(p)); };
    g.ActiveTexture = [](gl::GLenum u) ZAX_APIENTRY { g_calls.push_back("renderer unit " + std::to_string(u)); };
    // Program 7 has the uniform at location 3; program 8 has none.
    g.GetUniformLocation = [](gl::GLuint p, const char* name) ZAX_APIENTRY -> gl::GLint {
      g_calls.push_back("lookup " + std::to_string(p) + " " + name);
      return p == 7 ? 3 : -1;
    };
    g.Uniform4fv = [](gl::GLint l, gl::GLsizei, const float* v) ZAX_APIENTRY {
      g_calls.push_back("colour " + std::to_string(l) + " " + std::to_string(v[0]).substr(0, 4));
    };
  }
};

// The host's programs take their colour from `ZAX_FrontMaterial_diffuse`: it follows the current
// colour at each program change and each glBegin, the location looked up once per program.
TEST_F(Hooks, TheHostsProgramKeepsTheCurrentColour) {
  HookColor4f(0.5f, 0.5f, 0.5f, 1);
  HookUseProgram(7, [](gl::GLuint p) ZAX_APIENTRY { g_calls.push_back("host use " + std::to_string(p)); });
  HookColor4f(0.25f, 0.25f, 0.25f, 1);
  HookBegin(4);
  HookUseProgram(8);
  HookBegin(4);
  HookUseProgram(7);
  HookUseProgram(0);
  HookBegin(4);
  EXPECT_EQ(g_calls, (std::vector<std::string>{
                         "host use 7", "lookup 7 ZAX_FrontMaterial_diffuse", "colour 3 0.50",
                         "colour 3 0.25", "begin",
                         "use 8", "lookup 8 ZAX_FrontMaterial_diffuse", "begin",
                         "use 7", "colour 3 0.25",
                         "use 0", "begin"}));
  EXPECT_EQ(mirror().hostProgram, 0u);
  EXPECT_EQ(rendererState().currentProgram, 0u) << "the host's program is the one in use";
}

TEST_F(Hooks, TheActiveUnitIsMirroredAndPassedOn) {
  HookActiveTexture(glc::kTexture0 + 2, [](gl::GLenum u) ZAX_APIENTRY { g_calls.push_back("host unit " + std::to_string(u)); });
  EXPECT_EQ(mirror().unit(), 2);
  HookActiveTexture(glc::kTexture0 + 1);
  EXPECT_EQ(mirror().unit(), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"host unit 33986", "renderer unit 33985"}));
}

// The normal is mirrored in every state; in state 4 the renderer draws the normals itself and the
// host's immediate normal is not passed on.
TEST_F(Hooks, NormalsAreMirroredAndPassedOnOutsideState4) {
  for (int state : {0, 1, 4}) {
    SCOPED_TRACE(state);
    settings::globalBlock().newRendererState = state;
    g_calls.clear();
    HookNormal3f(1, 2, 3);
    EXPECT_EQ(mirror().normal[1], 2);
    const float v[3] = {4, 5, 6};
    HookNormal3fv(v);
    EXPECT_EQ(mirror().normal[2], 6);
    HookNormal3fv(nullptr);
    EXPECT_EQ(mirror().normal[2], 6) << "a null normal changes nothing mirrored";
    const std::vector<std::string> passed = {"normal3f", "normal3fv", "normal3fv"};
    EXPECT_EQ(g_calls, state == 4 ? std::vector<std::string>{} : passed);
  }
}

}  // namespace

// The values the renderer gives its programs' uniforms: each in the call of the type the program
// declared, a value the program already holds not sent again, and nothing for a uniform it lacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render_gl.h"
#include "render/render_programs.h"

namespace {

using namespace render;

// The uniform calls that reached OpenGL: which call, its location and the values it carried.
struct Sent {
  std::string call;
  int32_t location;
  std::vector<float> values;
  bool operator==(const Sent& o) const { return call == o.call && location == o.location && values == o.values; }
};
std::vector<Sent> g_sent;

template <typename T>
std::vector<float> floats(const T* v, int n) {
  return std::vector<float>(v, v + n);
}

class Uniforms : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sent.clear();
    RendererGl& g = rgl();
    g = RendererGl{};
    g.Uniform1f = [](gl::GLint l, float v) ZAX_APIENTRY { g_sent.push_back({"1f", l, {v}}); };
    g.Uniform1i = [](gl::GLint l, gl::GLint v) ZAX_APIENTRY { g_sent.push_back({"1i", l, {float(v)}}); };
    g.Uniform3fv = [](gl::GLint l, gl::GLsizei, const float* v) ZAX_APIENTRY { g_sent.push_back({"3fv", l, floats(v, 3)}); };
    g.Uniform4fv = [](gl::GLint l, gl::GLsizei, const float* v) ZAX_APIENTRY { g_sent.push_back({"4fv", l, floats(v, 4)}); };
    g.Uniform3iv = [](gl::GLint l, gl::GLsizei, const gl::GLint* v) ZAX_APIENTRY { g_sent.push_back({"3iv", l, floats(v, 3)}); };
    g.Uniform4iv = [](gl::GLint l, gl::GLsizei, const gl::GLint* v) ZAX_APIENTRY { g_sent.push_back({"4iv", l, floats(v, 4)}); };
    g.UniformMatrix3fv = [](gl::GLint l, gl::GLsizei, gl::GLboolean, const float* v) ZAX_APIENTRY {
      g_sent.push_back({"m3", l, floats(v, 9)});
    };
    g.UniformMatrix4fv = [](gl::GLint l, gl::GLsizei, gl::GLboolean, const float* v) ZAX_APIENTRY {
      g_sent.push_back({"m4", l, floats(v, 16)});
    };
  }
  void TearDown() override { rgl() = RendererGl{}; }
  static Uniform declared(uint32_t type, int32_t location = 5) {
    Uniform u;
    u.location = location;
    u.type = type;
    return u;
  }
};

TEST_F(Uniforms, EachValueGoesInTheCallOfItsDeclaredType) {
  const float v[4] = {2.75f, -1.5f, 3, 4};
  struct Case {
    uint32_t type;  // GL_FLOAT, GL_FLOAT_VEC3, ...
    Sent sent;
  } cases[] = {
      {0x1406, {"1f", 5, {2.75f}}},
      {0x8B51, {"3fv", 5, {2.75f, -1.5f, 3}}},
      {0x8B52, {"4fv", 5, {2.75f, -1.5f, 3, 4}}},
      {0x1404, {"1i", 5, {2}}},   // int: cut towards zero
      {0x8B5E, {"1i", 5, {2}}},   // sampler2D: the unit
      {0x8B54, {"3iv", 5, {2, -1, 3}}},
      {0x8B55, {"4iv", 5, {2, -1, 3, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.type);
    g_sent.clear();
    Uniform u = declared(c.type);
    setUniform(u, v);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].call, c.sent.call);
    EXPECT_EQ(g_sent[0].values, c.sent.values);
  }
  // A type the renderer never feeds (bool) and a uniform the program lacks: no call.
  g_sent.clear();
  Uniform unknown = declared(0x8B56), missing = declared(0x8B52, -1);
  setUniform(unknown, v);
  setUniform(missing, v);
  EXPECT_TRUE(g_sent.empty());
}

TEST_F(Uniforms, AValueTheProgramHoldsIsNotSentAgain) {
  Uniform u = declared(0x8B52);
  const float a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 1};
  setUniform(u, a);  // never sent before: sent, even as zeros
  setUniform(u, a);
  setUniform(u, b);
  setUniform(u, b);
  setUniform(u, a);
  EXPECT_EQ(g_sent, (std::vector<Sent>{{"4fv", 5, {0, 0, 0, 0}}, {"4fv", 5, {0, 0, 0, 1}}, {"4fv", 5, {0, 0, 0, 0}}}));
}

// A mat3 takes the 3 x 3 corner of the modelview, a mat4 the whole; an equal matrix is not sent.
TEST_F(Uniforms, AMatrixGoesWholeOrAsItsCorner) {
  float m[16];
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i + 1);
  Uniform normal = declared(0x8B5B, 3), modelview = declared(0x8B5C, 4), missing = declared(0x8B5C, -1);
  setUniformMatrix(normal, m);
  setUniformMatrix(modelview, m);
  setUniformMatrix(missing, m);
  setUniformMatrix(normal, m);
  setUniformMatrix(modelview, m);
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[0], (Sent{"m3", 3, {1, 2, 3, 5, 6, 7, 9, 10, 11}}));
  EXPECT_EQ(g_sent[1], (Sent{"m4", 4, floats(m, 16)}));
  m[15] = 0;  // a change anywhere in the 16 sends it again
  setUniformMatrix(modelview, m);
  EXPECT_EQ(g_sent.size(), 3u);
}

}  // namespace

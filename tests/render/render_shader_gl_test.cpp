// The shader library's OpenGL entry points: a recording table while one is given, the system's
// otherwise.
#include <gtest/gtest.h>

#include "render/render_gl.h"
#include "render/render_shader_gl.h"

namespace {

using namespace render;

TEST(ShaderEntries, AGivenTableStandsForTheSystemsUntilTakenBack) {
  const ShaderGl recording{};
  provideRendererGl(nullptr, &recording);
  EXPECT_EQ(shaderGl(), &recording);
  provideRendererGl(nullptr, nullptr);
#ifndef _WIN32  // the module's table comes from GLEW in a current context
  const ShaderGl* s = shaderGl();
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s, &recording);
  // The shader library calls every one but bindAttribLocation without looking.
  EXPECT_TRUE(s->createShader && s->shaderSource && s->compileShader && s->getShaderiv && s->getShaderInfoLog &&
              s->deleteShader && s->createProgram && s->bindAttribLocation && s->attachShader &&
              s->detachShader && s->linkProgram && s->getProgramiv && s->getProgramInfoLog && s->deleteProgram);
  EXPECT_EQ(shaderGl(), s) << "one table for the process";
#endif
}

}  // namespace

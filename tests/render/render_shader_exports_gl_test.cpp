// The shader library as plug-ins call it: ZAX_compileShaders with resource names or GLSL source,
// natively with Mesa's compiler.
#define GL_GLEXT_PROTOTYPES 1
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <filesystem>
#include <string>

#include "gl_test_context.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"
#include "zax_plugin.h"

namespace {

// GLSL source (51 characters or more), with the "normal" slot a plug-in relies on.
const std::string kVertex =
    "attribute vec3 normal; attribute vec3 vertex;\n"
    "varying vec3 n; void main() { n = normal; gl_Position = vec4(vertex, 1.0); }";
// Trailing spaces keep this text, like kVertex, at 51 characters or more, so it is compiled as
// source and not looked up as a resource name.
const std::string kFragment = "varying vec3 n; void main() { gl_FragColor = vec4(n, 1.0); }       ";
const std::string kWhite = "void main() { gl_FragColor = vec4(1.0); }                          ";

TEST(ShaderExports, CompileShadersLinksNamesOrSourceAndGivesZeroForWhatFails) {
  // ZAX_compileShaders makes OpenGL calls, so a current context must exist before the first case
  // runs.
  testsupport::GlTestContext context(8, 8);
  ASSERT_TRUE(context.ok()) << context.error();
  const std::string folder = testsupport::makeTempDir("zax-shader-exports-");
  ASSERT_FALSE(folder.empty());
  // Failures write ZAX_debug.log into the module folder; pointing it at a temporary folder keeps
  // those logs out of the way.
  settings::setModuleFolder(folder.c_str());

  struct Case {
    const char* vertex;
    const char* fragment;
    bool links;
  } cases[] = {
      {"vsRe", "FSRETEX", true},
      {kVertex.c_str(), kFragment.c_str(), true},
      {"vsRe", kWhite.c_str(), true},  // a name and source together
      {nullptr, "fsRe", false},
      {"vsRe", nullptr, false},
      {"vsRe", "fsNoSuchShader", false},
      {kVertex.c_str(), "void main() { gl_FragColor = vec4(1.0) }  // no semicolon here", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.vertex ? c.vertex : "null") << " + " << (c.fragment ? c.fragment : "null"));
    // Zero means no program: a null text, an unknown name or a syntax error all give it.
    const GLuint program = ZAX_compileShaders(c.vertex, c.fragment);
    EXPECT_EQ(program != 0, c.links);
    if (!program) continue;
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_TRUE(linked);
    // This compares pointers, so only the case built from kVertex's own buffer checks the slot.
    if (c.vertex == kVertex.c_str()) {
      // kVertex declares normal first, yet the library binds it to slot 1.
      EXPECT_EQ(glGetAttribLocation(program, "normal"), 1);
    }
    glDeleteProgram(program);
  }
  // None of the failing cases may leave a GL error behind.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  settings::setModuleFolder("");
  std::filesystem::remove_all(folder);
}

}  // namespace

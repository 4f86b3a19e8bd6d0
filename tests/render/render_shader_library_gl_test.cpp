// The shader library with Mesa's GLSL compiler: names against source text, the attribute slots,
// and what a failure leaves in the debug log file.
#define GL_GLEXT_PROTOTYPES 1
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gl_test_context.h"
#include "render/render_shader_library.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"

namespace {

constexpr const char* kFragment = "void main() { gl_FragColor = vec4(1.0); }";

// A text of exactly n characters: kFragment followed by spaces.
std::string padded(size_t n) {
  std::string s = kFragment;
  s.resize(n, ' ');
  return s;
}

class ShaderLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context_.ok()) << context_.error();
    folder_ = testsupport::makeTempDir("zax-shaders-");
    ASSERT_FALSE(folder_.empty());
    settings::setModuleFolder(folder_.c_str());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string logPath() const { return folder_ + "/ZAX_debug.log"; }
  std::string log() const {
    std::ifstream in(logPath(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testsupport::GlTestContext context_{8, 8};
  std::string folder_;
};

TEST_F(ShaderLibrary, FiftyCharactersAreANameAndFiftyOneAreSource) {
  // The same compilable text: as a 50-character name it finds no resource (silently), as 51
  // characters it is compiled.
  EXPECT_EQ(render::compileShader(padded(50).c_str(), GL_FRAGMENT_SHADER), 0u);
  const GLuint shader = render::compileShader(padded(51).c_str(), GL_FRAGMENT_SHADER);
  EXPECT_NE(shader, 0u);
  EXPECT_TRUE(glIsShader(shader));
  EXPECT_FALSE(std::filesystem::exists(logPath()));
}

// Plug-ins reach these through ZAX_compileShaders with whatever pointers they hold.
TEST_F(ShaderLibrary, NullTextsGiveNothing) {
  EXPECT_EQ(render::compileShader(nullptr, GL_VERTEX_SHADER), 0u);
  EXPECT_EQ(render::createProgram(nullptr, nullptr, "fsRe"), 0u);
  EXPECT_EQ(render::createProgram("vsRe", nullptr, nullptr), 0u);
}

TEST_F(ShaderLibrary, ResourceNamesIgnoreCase) {
  for (const char* name : {"vsFp_Fix", "VSFP_FIX", "vsfp_fix"}) {
    const GLuint shader = render::compileShader(name, GL_VERTEX_SHADER);
    EXPECT_NE(shader, 0u) << name;
    glDeleteShader(shader);
  }
}

TEST_F(ShaderLibrary, AttributeSlotsAreFixedWhateverTheDeclarationOrder) {
  const char* vertex =
      "attribute vec3 tangent; attribute vec2 texture; attribute vec3 normal; attribute vec3 vertex;\n"
      "varying vec4 c;\n"
      "void main() { c = vec4(tangent + normal, texture.x); gl_Position = vec4(vertex, 1.0); }";
  const char* fragment = "varying vec4 c; void main() { gl_FragColor = c; }                  ";
  const GLuint program = render::createProgram(vertex, nullptr, fragment);
  ASSERT_NE(program, 0u);
  EXPECT_EQ(glGetAttribLocation(program, "vertex"), 0);
  EXPECT_EQ(glGetAttribLocation(program, "normal"), 1);
  EXPECT_EQ(glGetAttribLocation(program, "texture"), 2);
  EXPECT_EQ(glGetAttribLocation(program, "tangent"), 3);
  // The shader objects do not outlive the link.
  GLint attached = -1;
  glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached);
  EXPECT_EQ(attached, 0);
  glDeleteProgram(program);
}

TEST_F(ShaderLibrary, ASyntaxErrorLogsTheCompileAndTheLinkAndGivesNoProgram) {
  const std::string broken = "void main() { gl_FragColor = vec4(1.0) }  // no semicolon here";
  const GLint before = glGetError();
  EXPECT_EQ(render::createProgram("vsFp_Fix", nullptr, broken.c_str()), 0u);
  EXPECT_EQ(before, GL_NO_ERROR);
  EXPECT_EQ(glGetError(), GL_NO_ERROR) << "the failure leaves no GL error behind";
  const std::string text = log();
  const size_t compile = text.find("Failed to compile: " + broken + "\nErr: ");
  const size_t link = text.find("Failed to link: vsFp_Fix + " + broken + "\nErr: ");
  ASSERT_NE(compile, std::string::npos) << text;
  ASSERT_NE(link, std::string::npos) << text;
  EXPECT_LT(compile, link);

  // Appended, not replaced.
  EXPECT_EQ(render::createProgram("vsFp_Fix", nullptr, broken.c_str()), 0u);
  const std::string twice = log();
  EXPECT_NE(twice.find("Failed to link", link + 1), std::string::npos);
  EXPECT_EQ(twice.compare(0, text.size(), text), 0);
}

TEST_F(ShaderLibrary, AMissingShaderFailsTheLinkButItsLookupIsSilent) {
  EXPECT_EQ(render::compileShader("fsNoSuchShader", GL_FRAGMENT_SHADER), 0u);
  EXPECT_FALSE(std::filesystem::exists(logPath()));
  // A vertex shader alone would link with the fixed-function fragment stage: not the program asked.
  EXPECT_EQ(render::createProgram("vsFp_Fix", nullptr, "fsNoSuchShader"), 0u);
  const std::string text = log();
  EXPECT_EQ(text.find("Failed to compile"), std::string::npos) << text;
  EXPECT_NE(text.find("Failed to link: vsFp_Fix + fsNoSuchShader\nErr: "), std::string::npos) << text;
}

}  // namespace

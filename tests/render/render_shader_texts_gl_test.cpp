// Every shader text the module carries: found by its name in any case, and through Mesa's GLSL
// compiler each compiles on its own, each program of the renderer's table links, with the fixed
// attribute slots and the uniforms the renderer feeds by name.
#define GL_GLEXT_PROTOTYPES 1
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gl_test_context.h"
#include "render/render_shader_library.h"
#include "render/render_shader_texts.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"

namespace {

struct ProgramCase {
  const char* vertex;
  const char* geometry;
  const char* fragment;
  bool lit;
};

// The renderer's programs.
const ProgramCase kPrograms[] = {
    {"vsRe", nullptr, "fsReUNI", true},       {"vsRe", nullptr, "fsReRED", false},
    {"vsRe", nullptr, "fsRe", true},          {"vsRe", nullptr, "fsReTex", true},
    {"vsRe", nullptr, "fsReTex2", true},      {"vsRe", nullptr, "fsRe_Tex", true},
    {"vsRe", nullptr, "fsReTexTex", true},    {"vsRe", nullptr, "fsReTex_Tex", true},
    {"vsRe", nullptr, "fsReLL", true},        {"vsRe", nullptr, "fsRe_LL", true},
    {"vsRe", nullptr, "fsReTexLL", true},     {"vsBall", nullptr, "fsBallDirt", true},
    {"vsBall", nullptr, "fsBallRefDirt", true}, {"vsBall", nullptr, "fsBallClean", true},
    {"vsBall", nullptr, "fsBallRefClean", true}, {"vsReTN", nullptr, "fsReTN", true},
    {"vsReTN", nullptr, "fsReTN_noh", true},  {"vsReTN", nullptr, "fsReTNSH", true},
    {"vsReTN", nullptr, "fsReTNSH_noh", true}, {"vsRe", nullptr, "fsReGrey", true},
    {"vsReNorm", "gsReNorm", "fsReNorm", false},
};

// The full-screen programs of the stereo output and post-processing (render_stereo_gl_test checks
// what they draw).
const ProgramCase kCompositionPrograms[] = {
    {"veAnaglyph", nullptr, "frPostProcess", false},
    {"vePassiveInterlencedH", nullptr, "frPassiveInterlencedH", false},
    {"vePassiveInterlencedV", nullptr, "frPassiveInterlencedV", false},
    {"veAnaglyph", nullptr, "frAnaglyphHalfColor", false},
    {"veAnaglyph", nullptr, "frAnaglyphOptimized", false},
    {"veAnaglyph", nullptr, "frAnaglyphAnachrome", false},
    {"veAnaglyph", nullptr, "frAnaglyphTrichrome", false},
    {"veAnaglyph", nullptr, "frAnaglyphColorCode3D", false},
    {"veAnaglyph", nullptr, "frAnaglyphAnachromeHC", false},
    {"veAnaglyph", nullptr, "frAnaglyphRed", false},
    {"vsQBS", nullptr, "psQBSLeft", false},
    {"vsQBS", nullptr, "psQBSRight", false},
};

// The host's own programs take this one (with the host's fragment shaders).
constexpr const char* kHostVertexShader = "VSFP_FIX";

GLenum kindOf(const std::string& name) {
  const std::string prefix = name.substr(0, 2);
  if (prefix == "VS" || prefix == "VE") return GL_VERTEX_SHADER;
  if (prefix == "GS") return GL_GEOMETRY_SHADER;
  if (prefix == "FS" || prefix == "FR" || prefix == "PS") return GL_FRAGMENT_SHADER;
  return 0;
}

std::string upper(const char* s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

class ShaderSet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context_.ok()) << context_.error();
    folder_ = testsupport::makeTempDir("zax-shader-set-");
    ASSERT_FALSE(folder_.empty());
    settings::setModuleFolder(folder_.c_str());
  }
  void TearDown() override {
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/ZAX_debug.log")) << "a failure was logged";
    std::filesystem::remove_all(folder_);
  }

  testsupport::GlTestContext context_{8, 8};
  std::string folder_;
};

TEST_F(ShaderSet, EveryTextCompilesAsItsKindAndIsUsed) {
  std::set<std::string> used = {kHostVertexShader};
  for (const ProgramCase& p : kCompositionPrograms) used.insert({upper(p.vertex), upper(p.fragment)});
  for (const ProgramCase& p : kPrograms) {
    used.insert(upper(p.vertex));
    used.insert(upper(p.fragment));
    if (p.geometry) used.insert(upper(p.geometry));
  }
  for (size_t i = 0; i < render::kEmbeddedTextCount; ++i) {
    const std::string name = render::kEmbeddedTexts[i].name;
    EXPECT_EQ(name, upper(name.c_str())) << "resource names are capitals";
    const GLenum kind = kindOf(name);
    ASSERT_NE(kind, 0u) << name;
    const GLuint shader = render::compileShader(name.c_str(), kind);
    EXPECT_NE(shader, 0u) << name;
    glDeleteShader(shader);
    EXPECT_TRUE(used.count(name)) << name << " is in no program of the table";
  }
}

// Each text is found under its own name only, in any case: no two names differ by case alone.
TEST(ShaderTexts, ANameFindsItsOwnTextInAnyCaseAndOnlyWhole) {
  ASSERT_GT(render::kEmbeddedTextCount, 0u);
  for (size_t i = 0; i < render::kEmbeddedTextCount; ++i) {
    const render::EmbeddedText& e = render::kEmbeddedTexts[i];
    std::string lower = e.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& name : {std::string(e.name), lower}) {
      const char* text = nullptr;
      size_t size = 0;
      ASSERT_TRUE(render::findShaderText(name.c_str(), &text, &size)) << name;
      EXPECT_EQ(text, e.text) << name;
      EXPECT_EQ(size, e.size) << name;
    }
    EXPECT_NE(std::string(e.text, e.size).find("main"), std::string::npos) << e.name;
  }
  const char* text = nullptr;
  size_t size = 0;
  for (const char* name : {"vsR", "vsRe ", "vsRe.glsl", "", "fsNoSuchShader"})
    EXPECT_FALSE(render::findShaderText(name, &text, &size)) << '"' << name << '"';
  EXPECT_FALSE(render::findShaderText(nullptr, &text, &size));
  EXPECT_EQ(text, nullptr) << "nothing is given back for no text";
}

TEST_F(ShaderSet, EveryProgramLinksWithTheFixedSlotsAndTheRendererUniforms) {
  const char* slots[4] = {"vertex", "normal", "texture", "tangent"};
  // What the renderer feeds every lit program.
  const char* litUniforms[] = {"MV", "NMatrix", "ClipPlane", "lightPos", "NumLight", "qivToneMap",
                               "qivPP", "FrontMaterial_diffuse"};
  for (const ProgramCase& p : kPrograms) {
    const std::string what = std::string(p.vertex) + " + " + p.fragment;
    const GLuint program = render::createProgram(p.vertex, p.geometry, p.fragment);
    ASSERT_NE(program, 0u) << what;
    for (GLint slot = 0; slot < 4; ++slot) {
      const GLint location = glGetAttribLocation(program, slots[slot]);
      EXPECT_TRUE(location == -1 || location == slot) << what << ": " << slots[slot] << " at " << location;
    }
    EXPECT_EQ(glGetAttribLocation(program, "vertex"), 0) << what;
    if (std::strcmp(p.vertex, "vsReTN") == 0) {
      EXPECT_EQ(glGetAttribLocation(program, "tangent"), 3) << what;
    }
    if (p.lit) {
      for (const char* u : litUniforms) EXPECT_NE(glGetUniformLocation(program, u), -1) << what << ": " << u;
    }
    glDeleteProgram(program);
  }
}

// The normals display: from each vertex a line 5 units along the normal, white at the far end and
// red at the vertex; a normal shorter than 0.1 stands for the current normal `GNormal`. It draws
// points, so an object of any mode (quads too) is shown from its vertices.
TEST(NormalsProgram, DrawsALineFromFiveUnitsOutToEachCorner) {
  testsupport::GlTestContext context(64, 64);
  ASSERT_TRUE(context.ok()) << context.error();
  const std::string folder = testsupport::makeTempDir("zax-normals-");
  settings::setModuleFolder(folder.c_str());
  const GLuint program = render::createProgram("vsReNorm", "gsReNorm", "fsReNorm");
  ASSERT_NE(program, 0u);
  glUseProgram(program);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-32, 32, -32, 32, -32, 32);  // one unit per pixel
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat corners[9] = {-20.5f, -20.5f, 0, 10.5f, -20.5f, 0, -5.5f, 14.5f, 0};
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, corners);
  struct Normals {
    GLfloat attribute[3];
    GLfloat current[3];
  } cases[] = {{{0, 1, 0}, {0, 0, 0}}, {{0, 0.05f, 0}, {0, 1, 0}}};
  for (const Normals& n : cases) {
    glClear(GL_COLOR_BUFFER_BIT);
    glVertexAttrib3fv(1, n.attribute);
    glUniform3fv(glGetUniformLocation(program, "GNormal"), 1, n.current);
    glDrawArrays(GL_POINTS, 0, 3);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<uint8_t> px = context.readPixels();
    const testsupport::PixelBox red = testsupport::findColour(px, 64, 64, 255, 0, 0, 70);
    const testsupport::PixelBox white = testsupport::findColour(px, 64, 64, 255, 255, 255, 70);
    ASSERT_GT(red.count, 0);
    ASSERT_GT(white.count, 0);
    // Corners at rows 11 and 46, lines up to rows 16 and 51; columns 11, 26 and 42.
    EXPECT_NEAR(red.minY, 11, 1);
    EXPECT_NEAR(red.maxY, 47, 2);
    EXPECT_NEAR(white.maxY, 51, 1);
    EXPECT_GT(white.minY, red.minY + 1);
    EXPECT_EQ(red.minX, 11);
    EXPECT_EQ(red.maxX, 42);
  }
  glDeleteProgram(program);
  std::filesystem::remove_all(folder);
}

}  // namespace

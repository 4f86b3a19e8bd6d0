// Drawing the test model on Mesa and reading the pixels back: the slots' matrices, the skinned
// pose, bindings shared by consecutive draws, and the default font.
#include <glm/gtc/matrix_transform.hpp>

#include "renderingengine/re_gl.h"
#include "renderingengine/re_state.h"
#include "engine_fixture.h"

namespace {

using enginetest::EngineGl;
using enginetest::loadArchive;

class EngineDraw : public EngineGl {
 protected:
  void SetUp() override {
    EngineGl::SetUp();
    ASSERT_EQ(loadArchive(makemodel::skinnedModelZip("Post")), 1);
    model_ = ReZAX::RE::GetModel(0);
    common_ = ReZAX::ShaderManager::GetUBO_Common();
    params_ = model_->params;
    enginetest::frontView(common_, params_);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // Instance i in slot i, at x offset dx[i], every mesh drawn in order.
  void draw(const std::vector<float>& dx, double bendTime) {
    for (size_t i = 0; i < dx.size(); ++i) {
      ReZAX::ParamsToDraw p = params_;
      p.Set(glm::translate(glm::mat4(1.0f), glm::vec3(dx[i], 0.0f, 0.0f)));
      p.SetUBO(glm::mat4(1.0f), static_cast<int>(2 * i));
      p.UpdateUniform(model_->meshes[0]->GetTexturesSet(), static_cast<int>(i), common_);
      model_->animations[0]->UpdateUBO(bendTime, glm::mat4(1.0f),
                                       ReZAX::ShaderManager::GetUBO_Bones(static_cast<int>(2 * i)));
    }
    common_->Upload();
    ReZAX::ShaderManager::GetUBO_Bones(0)->Upload();
    ReZAX::MeshToDraw::ForceRestart();
    for (ReZAX::MeshToDraw* mesh : model_->meshes)
      for (size_t i = 0; i < dx.size(); ++i) mesh->Use(static_cast<int>(i));
    ReZAX::MeshToDraw::ForceRestart();
    glFinish();
    pixels_ = ctx_->readPixels();
  }

  int red(float x, float y) const {
    const int px = static_cast<int>((x + 2.0f) / 4.0f * ctx_->width());
    const int py = static_cast<int>((y + 1.0f) / 4.0f * ctx_->height());
    return pixels_[static_cast<size_t>((py * ctx_->width() + px) * 4)];
  }

  // What shows at table point (x, y): 'R' the red column (the skinned program adds a little rim
  // light of its own colour), 'G' the green plate, 'K' the black background.
  char at(float x, float y) const {
    const int px = static_cast<int>((x + 2.0f) / 4.0f * ctx_->width());
    const int py = static_cast<int>((y + 1.0f) / 4.0f * ctx_->height());
    const uint8_t* c = &pixels_[static_cast<size_t>((py * ctx_->width() + px) * 4)];
    if (c[0] > 200 && c[1] < 100 && c[2] < 100) return 'R';
    if (c[1] > 200 && c[0] < 100 && c[2] < 100) return 'G';
    if (c[0] < 10 && c[1] < 10 && c[2] < 10) return 'K';
    return '?';
  }

  ReZAX::Model* model_ = nullptr;
  ReZAX::IUniformBlock* common_ = nullptr;
  ReZAX::ParamsToDraw params_;
  std::vector<uint8_t> pixels_;
};

constexpr char kRed = 'R', kGreen = 'G', kBlack = 'K';

TEST_F(EngineDraw, TheModelStandsWhereItsSlotPutsIt) {
  draw({0.5f}, 0.0);
  EXPECT_EQ(at(0.5f, 0.5f), kRed);   // lower box
  EXPECT_EQ(at(0.5f, 1.8f), kRed);   // upper box
  EXPECT_EQ(at(0.0f, 1.0f), kBlack);  // where it stood before the move
  EXPECT_EQ(at(1.2f, -0.05f), kGreen);  // the plate's edge
  EXPECT_EQ(at(0.5f, 2.2f), kBlack);
  if (HasFailure()) ctx_->savePpm("engine_draw_slot.ppm");
}

TEST_F(EngineDraw, TheSkinnedColumnBendsWithItsBones) {
  draw({0.0f}, 1.0);
  EXPECT_EQ(at(-0.7f, 1.0f), kRed);   // the upper box, turned to the left
  EXPECT_EQ(at(0.0f, 1.8f), kBlack);  // no longer above
  EXPECT_EQ(at(0.0f, 0.5f), kRed);    // the lower box stays
  if (HasFailure()) ctx_->savePpm("engine_draw_bent.ppm");
}

TEST_F(EngineDraw, ConsecutiveDrawsOfOneMeshShareItsBinding) {
  draw({-1.0f, 1.0f}, 0.0);
  // Two meshes, each bound once (vertex array and textures) for both instances.
  EXPECT_EQ(ReZAX::bindCount(), 4u);
  EXPECT_EQ(at(-1.0f, 1.5f), kRed);  // both slots drawn with their own matrices
  EXPECT_EQ(at(1.0f, 1.5f), kRed);
  EXPECT_EQ(at(0.0f, 1.5f), kBlack);

  // After a restart the same mesh binds again.
  const unsigned before = ReZAX::bindCount();
  ReZAX::MeshToDraw::ForceRestart();
  model_->meshes[0]->Use(0);
  model_->meshes[0]->Use(1);
  ReZAX::MeshToDraw::ForceRestart();
  EXPECT_EQ(ReZAX::bindCount() - before, 2u);
  // Nothing of the library stays bound for the host's client arrays.
  GLint vao = -1, program = -1;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(vao, 0);
  EXPECT_EQ(program, 0);
}

TEST_F(EngineDraw, TheDefaultFontWritesWhereItIsTold) {
  glDisable(GL_DEPTH_TEST);
  ReZAX::IFont* font = ReZAX::RE::GetDefaultFont();
  ASSERT_NE(font, nullptr);
  font->Print(20.0f, 30.0f, 16.0f, glm::vec4(1.0f), "Found: ZAX");
  glFinish();
  const std::vector<uint8_t> px = ctx_->readPixels();
  const testsupport::PixelBox box = testsupport::findColour(px, ctx_->width(), ctx_->height(), 255, 255, 255);
  ASSERT_GT(box.count, 50);
  EXPECT_GE(box.minX, 20);
  EXPECT_LE(box.maxX, 20 + static_cast<int>(font->Width(16.0f, "Found: ZAX")));
  EXPECT_GE(box.minY, 30);
  EXPECT_LE(box.maxY, 30 + 16);
}

}  // namespace

namespace {

// The block as the library writes it and as the linked programs read it: every name at the same
// offset (std140 fixes them; a mismatch would light, tone or place models with the wrong values).
TEST_F(EngineGl, TheProgramsReadTheCommonBlockWhereTheLibraryWritesIt) {
  ReZAX::IUniformBlock* common = ReZAX::ShaderManager::GetUBO_Common();
  auto* base = static_cast<uint8_t*>(common->GetUniformMemoryAdress("V"));
  const char* const names[] = {"VP", "ambientLight", "NumGlobalLights", "qivToneMap", "qivToneMap2", "qivPP",
                               "LIGHT[0].PosAtt", "LIGHT[3].Col", "LIGHT[7].Col", "MATERIAL[0].M",
                               "MATERIAL[1].Kd", "MATERIAL[17].Ka", "MATERIAL[100].Ke", "MATERIAL[200].Shininess",
                               "MATERIAL[254].Ks", "MATERIAL[255].Bones"};
  for (const char* group : {"ZAX", "DOTA2"}) {
    const unsigned program = ReZAX::state().programs.at(group).id;
    GLint blockSize = 0;
    glGetActiveUniformBlockiv(program, glGetUniformBlockIndex(program, "Common"), GL_UNIFORM_BLOCK_DATA_SIZE,
                              &blockSize);
    EXPECT_EQ(static_cast<size_t>(blockSize), common->GetSize()) << group;
    for (const char* name : names) {
      GLuint index = GL_INVALID_INDEX;
      glGetUniformIndices(program, 1, &name, &index);
      ASSERT_NE(index, GL_INVALID_INDEX) << group << " " << name;
      GLint offset = -1;
      glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
      EXPECT_EQ(offset, static_cast<uint8_t*>(common->GetUniformMemoryAdress(name)) - base) << group << " " << name;
    }
  }
}

TEST_F(EngineDraw, TheTablesLightsLightTheFacesTheyFace) {
  // No ambient light: only the light in front of the model (eye space, z towards the viewer)
  // shows it; with the light behind it, its front faces keep only the skinned program's faint
  // rim light.
  common_->SetUniform("ambientLight", glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
  common_->SetUniform("LIGHT[0].Col", glm::vec4(1.0f, 1.0f, 1.0f, 2.0f));
  *static_cast<int32_t*>(common_->GetUniformMemoryAdress("NumGlobalLights")) = 1;
  const struct {
    float z;
    bool lit;
  } cases[] = {{10.0f, true}, {-10.0f, false}};
  for (const auto& c : cases) {
    common_->SetUniform("LIGHT[0].PosAtt", glm::vec4(0.0f, 1.0f, c.z, 0.0f));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw({0.0f}, 0.0);
    if (c.lit)
      EXPECT_GT(red(0.0f, 1.5f), 200) << c.z;
    else
      EXPECT_LT(red(0.0f, 1.5f), 100) << c.z;
  }
  // No lights counted: dark whatever the light's place.
  *static_cast<int32_t*>(common_->GetUniformMemoryAdress("NumGlobalLights")) = 0;
  common_->SetUniform("LIGHT[0].PosAtt", glm::vec4(0.0f, 1.0f, 10.0f, 0.0f));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  draw({0.0f}, 0.0);
  EXPECT_LT(red(0.0f, 1.5f), 100);
}

}  // namespace

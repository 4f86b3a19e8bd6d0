// The module's assembly in a Windows process with renderingengine.dll beside it: the one-time
// initialisation starts the delay-loaded library, which finds its shaders in the module's
// resources, loads the test model from an archive in memory and draws it; the context's deletion
// releases it. A skinned model of Assimp's own test set moves with its bones; its Draco-compressed
// model, which this build's Assimp cannot read, is refused with one line in the log.
#include <windows.h>

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/engine_link.h"
#include "renderingengine/rezax.h"
#include "engine_archive_load.h"
#include "host/host_assembly.h"
#include "host/host_lifecycle.h"
#include "hud/hud_overlay.h"
#include "model_writer.h"
#include "platform/platform_screen_messages.h"
#include "settings/settings_store.h"
#include "support/gl_window_win32.h"
#include "support/module_files_win32.h"

namespace {

constexpr int W = 160, H = 160;

// A file of Assimp's own glTF 2.0 test set; empty when it cannot be read.
std::vector<uint8_t> testFile(const std::string& rel) {
  std::vector<uint8_t> bytes;
  const std::string path = wintest::windowsPath(std::string(ZAX_TEST_DATA) + "/assimp_gltf2/" + rel);
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  EXPECT_FALSE(bytes.empty()) << path;
  return bytes;
}

TEST(EngineInModule, TheDelayLoadedLibraryDrawsAModelAndIsReleasedWithTheContext) {
  host::AssembleModule();
  // The library is looked for in the module's folder: here the build's, where it was built.
  settings::setModuleFolder(wintest::windowsPath(ENGINE_DLL_DIR).c_str());
  platform::clearMessages();
  wintest::GlWindow win = wintest::makeGlWindow("zaxEngineTest", "engine", W, H);
  ASSERT_TRUE(win.rc);
  ASSERT_TRUE(wglMakeCurrent(win.dc, win.rc));

  // The test program carries the module's shader resources, as ZAX.dll does.
  host::StartRenderingEngine(GetModuleHandleA(nullptr));
  ASSERT_TRUE(engine::engineReady());
  EXPECT_EQ(platform::messageCount(), 0);
  ASSERT_NE(GetModuleHandleA("renderingengine.dll"), nullptr);
  ASSERT_TRUE(ReZAX::ShaderManager::AddShadersFromResources("ZAX"));
  ASSERT_TRUE(ReZAX::ShaderManager::AddShadersFromResources("DOTA2"));

  ASSERT_EQ(enginetest::loadArchive(makemodel::skinnedModelZip("Post")), 1);
  ReZAX::Model* model = ReZAX::RE::GetModel(0);
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->meshes.size(), 2u);
  EXPECT_NEAR(model->min.y, -0.1f, 1e-5);
  EXPECT_NEAR(model->max.y, 2.0f, 1e-5);
  EXPECT_NEAR(model->min.x, -1.0f, 1e-5);

  // The column bent by its first animation's final pose, seen from the front.
  ReZAX::IUniformBlock* common = ReZAX::ShaderManager::GetUBO_Common();
  common->SetUniform("V", glm::mat4(1.0f));
  common->SetUniform("VP", glm::ortho(-2.0f, 2.0f, -1.0f, 3.0f, -10.0f, 10.0f));
  common->SetUniform("ambientLight", glm::vec4(1.0f));
  ReZAX::ParamsToDraw params = model->params;
  params.Set(glm::vec4(1.0f), glm::vec4(0.0f), glm::vec4(0.0f), glm::vec4(1, 0, 0, 0), glm::vec4(0.0f),
             glm::vec4(0.0f));
  params.SetUBO(glm::mat4(1.0f), 0);
  params.UpdateUniform(model->meshes[0]->GetTexturesSet(), 0, common);
  model->animations[0]->UpdateUBO(1.0, glm::mat4(1.0f), ReZAX::ShaderManager::GetUBO_Bones(0));
  common->Upload();
  ReZAX::ShaderManager::GetUBO_Bones(0)->Upload();
  glViewport(0, 0, W, H);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  for (ReZAX::MeshToDraw* mesh : model->meshes) mesh->Use(0);
  ReZAX::MeshToDraw::ForceRestart();
  glFinish();
  std::vector<uint8_t> px(W * H * 4);
  glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  auto at = [&](float x, float y) {
    const int i = (static_cast<int>((y + 1) / 4 * H) * W + static_cast<int>((x + 2) / 4 * W)) * 4;
    return std::vector<int>{px[i], px[i + 1], px[i + 2]};
  };
  EXPECT_GT(at(-0.7f, 1.0f)[0], 200);  // the upper box turned to the left
  EXPECT_LT(at(-0.7f, 1.0f)[1], 100);
  EXPECT_GT(at(0.0f, 0.5f)[0], 200);   // the lower box
  EXPECT_LT(at(0.0f, 1.8f)[0], 10);    // nothing above
  // The plate, green, seen edge on: a strip a few rows high at the column's foot.
  int greenRows = 0;
  for (float y = -0.3f; y < 0.2f; y += 4.0f / H) greenRows += at(0.6f, y)[1] > 200 && at(0.6f, y)[0] < 100;
  EXPECT_GE(greenRows, 2);
  EXPECT_LE(greenRows, 6);
  if (HasFailure()) {
    FILE* f = std::fopen("engine_module.ppm", "wb");
    std::fprintf(f, "P6 %d %d 255\n", W, H);
    for (int y = H - 1; y >= 0; --y)
      for (int x = 0; x < W; ++x) std::fwrite(&px[(y * W + x) * 4], 1, 3, f);
    std::fclose(f);
  }

  // A skinned model made by another tool (Assimp's own test set, its buffers inside the text): its
  // bones move what is drawn.
  const std::vector<uint8_t> skinText = testFile("simple_skin/simple_skin.gltf");
  ASSERT_FALSE(skinText.empty());
  ASSERT_EQ(enginetest::loadArchive(makemodel::zipFiles({{"simple_skin.gltf", skinText}})), 1);
  ReZAX::Model* skin = ReZAX::RE::GetModel(1);
  ASSERT_NE(skin, nullptr);
  ASSERT_EQ(skin->animations.size(), 1u);
  ASSERT_NE(skin->animations[0], nullptr);
  const double duration = skin->animations[0]->GetDuration();
  ASSERT_GT(duration, 0);
  auto drawSkin = [&](double t) {
    ReZAX::ParamsToDraw p = skin->params;
    p.Set(glm::vec4(1.0f), glm::vec4(0.0f), glm::vec4(0.0f), glm::vec4(1, 0, 0, 0), glm::vec4(0.0f), glm::vec4(0.0f));
    p.SetUBO(glm::mat4(1.0f), 0);
    p.UpdateUniform(skin->meshes[0]->GetTexturesSet(), 0, common);
    skin->animations[0]->UpdateUBO(t, glm::mat4(1.0f), ReZAX::ShaderManager::GetUBO_Bones(0));
    common->Upload();
    ReZAX::ShaderManager::GetUBO_Bones(0)->Upload();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    for (ReZAX::MeshToDraw* mesh : skin->meshes) mesh->Use(0);
    ReZAX::MeshToDraw::ForceRestart();
    glFinish();
    std::vector<uint8_t> out(W * H * 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
  };
  auto lit = [](const std::vector<uint8_t>& img) {
    int n = 0;
    for (size_t i = 0; i < img.size(); i += 4) n += img[i] + img[i + 1] + img[i + 2] > 60;
    return n;
  };
  const std::vector<uint8_t> rest = drawSkin(0.0);
  EXPECT_GT(lit(rest), 200);  // the strip, 1 x 2 units: about 40 x 80 pixels
  int moved = 0;
  for (double f : {0.25, 0.5, 0.75, 1.0}) {
    const std::vector<uint8_t> posed = drawSkin(duration * f);
    int differing = 0;
    for (size_t i = 0; i < posed.size(); i += 4)
      differing += std::abs(posed[i] - rest[i]) + std::abs(posed[i + 1] - rest[i + 1]) + std::abs(posed[i + 2] - rest[i + 2]) > 60;
    moved = std::max(moved, differing);
  }
  EXPECT_GT(moved, 100);  // the upper half turned with its bone

  // A Draco-compressed model: this build's Assimp has no Draco decoder, so the model is refused with
  // one line in the log that says why, and nothing is added.
  const std::vector<uint8_t> dracoZip = makemodel::zipFiles(
      {{"2CylinderEngine.gltf", testFile("draco/2CylinderEngine.gltf")},
       {"2CylinderEngine.bin", testFile("draco/2CylinderEngine.bin")}});
  char logPath[MAX_PATH];
  GetTempPathA(MAX_PATH, logPath);
  std::strncat(logPath, "zax-engine-draco.log", MAX_PATH - std::strlen(logPath) - 1);
  DeleteFileA(logPath);
  ReZAX::Tools::dbg::CreateLog(logPath);
  EXPECT_EQ(enginetest::loadArchive(dracoZip), 0);
  ReZAX::Tools::dbg::CreateLog(nullptr);
  EXPECT_EQ(ReZAX::RE::GetNumOfModels(), 2);
  std::string log;
  if (FILE* f = std::fopen(logPath, "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) log.push_back(static_cast<char>(c));
    std::fclose(f);
  }
  DeleteFileA(logPath);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_EQ(log.rfind("2CylinderEngine.gltf: ", 0), 0u) << log;
  EXPECT_NE(log.find("Draco"), std::string::npos) << log;

  // The context's deletion releases the models; the next initialisation starts again.
  host::ReleaseEngineModels();
  EXPECT_EQ(ReZAX::RE::GetNumOfModels(), 0);
  EXPECT_FALSE(engine::engineReady());
  host::StartRenderingEngine(GetModuleHandleA(nullptr));
  EXPECT_TRUE(engine::engineReady());
  host::ReleaseEngineModels();
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(win.rc);
}

}  // namespace

// The rendering engine on Mesa (llvmpipe): an archive of 20 models loaded through every step
// (skinned models with colours only, or signs with a picture each of 256 or 1024 pixels a side, PNG
// or JPEG), and
// the CPU cost of drawing 100 instances of the test model per frame, batched (slots of one upload,
// consecutive draws of a mesh sharing its binding) and unbatched (an upload and fresh bindings for
// every instance). glFinish closes each frame, so the GPU work is in both figures alike.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "renderingengine/re_gl.h"
#include "renderingengine/rezax.h"
#include "gl_test_context.h"
#include "model_writer.h"

namespace {

testsupport::GlTestContext& context() {
  static testsupport::GlTestContext ctx(256, 256);
  return ctx;
}

// Twenty skinned models with colours only, or twenty signs with a picture of `side` pixels each,
// PNG or JPEG.
std::vector<uint8_t> twentyModels(int side = 0, bool jpeg = false) {
  std::vector<makemodel::ModelFile> files;
  for (int i = 0; i < 20; ++i) {
    makemodel::SignOptions options;
    options.side = side;
    if (jpeg) options.format = makemodel::PictureFormat::Jpeg;
    const std::string name = "Model" + std::to_string(i);
    for (makemodel::ModelFile& f : side ? makemodel::signModelFiles(name, options) : makemodel::skinnedModelFiles(name))
      files.push_back(std::move(f));
  }
  return makemodel::zipFiles(files);
}

void start() {
  context();
  ReZAX::RE::ReleaseAll();
  ReZAX::RE::Init();
  ReZAX::ShaderManager::AddShadersFromResources("ZAX");
  ReZAX::ShaderManager::AddShadersFromResources("DOTA2");
}

int load(const std::vector<uint8_t>& zip) {
  ReZAX::ZipHandler io(ReZAX::Tools::GetZipHandler(zip.data(), zip.size(), "rb"));
  ReZAX::MaterialManager::LoadMaterials(io.get());
  ReZAX::VertexManager::LoadVBO(io.get());
  const int n = ReZAX::RE::LoadModels(io.get());
  ReZAX::MaterialManager::FreeRAM();
  ReZAX::VertexManager::FreeRAM();
  return n;
}

void BM_LoadTwentyModels(benchmark::State& state) {
  start();
  const std::vector<uint8_t> zip = twentyModels(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    ReZAX::RE::ReleaseAll();
    ReZAX::RE::Init();
    state.ResumeTiming();
    if (load(zip) != 20) state.SkipWithError("not 20 models");
    glFinish();
  }
}
BENCHMARK(BM_LoadTwentyModels)
    ->Args({0, 0})
    ->Args({256, 0})
    ->Args({1024, 0})
    ->Args({1024, 1})
    ->ArgNames({"picture", "jpeg"})
    ->Unit(benchmark::kMillisecond);

void BM_HundredInstances(benchmark::State& state) {
  const bool batched = state.range(0) != 0;
  start();
  load(makemodel::skinnedModelZip("Post"));
  ReZAX::Model* model = ReZAX::RE::GetModel(0);
  ReZAX::IUniformBlock* common = ReZAX::ShaderManager::GetUBO_Common();
  common->SetUniform("VP", glm::ortho(-12.0f, 12.0f, -2.0f, 22.0f, -10.0f, 10.0f));
  glEnable(GL_DEPTH_TEST);
  constexpr int kInstances = 100;
  double t = 0;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    t += 0.016;
    for (int i = 0; i < kInstances; ++i) {
      ReZAX::ParamsToDraw p = model->params;
      p.Set(glm::translate(glm::mat4(1.0f), glm::vec3(i % 10 * 2 - 9, i / 10 * 2, 0)));
      p.SetUBO(glm::mat4(1.0f), i * 2);
      model->animations[0]->UpdateUBO(std::fmod(t + i * 0.01, 1.0), glm::mat4(1.0f),
                                      ReZAX::ShaderManager::GetUBO_Bones(i * 2));
      if (batched) {
        p.UpdateUniform(model->meshes[0]->GetTexturesSet(), i, common);
        continue;
      }
      p.UpdateUniform(model->meshes[0]->GetTexturesSet(), 0, common);
      common->Upload();
      ReZAX::ShaderManager::GetUBO_Bones(0)->Upload();
      ReZAX::MeshToDraw::ForceRestart();
      for (ReZAX::MeshToDraw* m : model->meshes) m->Use(0);
    }
    if (batched) {
      common->Upload();
      ReZAX::ShaderManager::GetUBO_Bones(0)->Upload();
      ReZAX::MeshToDraw::ForceRestart();
      for (ReZAX::MeshToDraw* m : model->meshes)
        for (int i = 0; i < kInstances; ++i) m->Use(i);
    }
    ReZAX::MeshToDraw::ForceRestart();
    glFinish();
  }
}
BENCHMARK(BM_HundredInstances)->Arg(1)->Arg(0)->ArgName("batched")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

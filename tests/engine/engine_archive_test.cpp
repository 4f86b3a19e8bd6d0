// Models from a zip archive held in memory, through the library's own Assimp file access.
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "engine_fixture.h"

namespace {

using enginetest::EngineGl;
using enginetest::loadArchive;

// Entry names match whatever their case and with a leading "./" or ".\" prefix, and only reading
// is allowed.
TEST(EngineZip, FindsEntriesWhateverTheirSpellingAndRefusesWrites) {
  const std::vector<uint8_t> zip = makemodel::skinnedModelZip("Post");
  ReZAX::ZipHandler io(ReZAX::Tools::GetZipHandler(zip.data(), zip.size(), "rb"));
  ASSERT_TRUE(io);
  EXPECT_TRUE(io->Exists("Post.gltf"));
  EXPECT_TRUE(io->Exists("./post.BIN"));
  EXPECT_TRUE(io->Exists(".\\Post.bin"));
  EXPECT_FALSE(io->Exists("Other.bin"));
  // Opening in write mode gets no stream.
  EXPECT_EQ(io->Open("Post.gltf", "wb"), nullptr);
  Assimp::IOStream* s = io->Open("Post.bin", "rb");
  ASSERT_NE(s, nullptr);
  const std::vector<makemodel::ModelFile> files = makemodel::skinnedModelFiles("Post");
  // Index 1 of the model's files holds the buffer bytes that the archive stores as Post.bin.
  ASSERT_EQ(s->FileSize(), files[1].bytes.size());
  std::vector<uint8_t> back(s->FileSize());
  // With an element size of 1, Read returns the number of bytes copied.
  EXPECT_EQ(s->Read(back.data(), 1, back.size()), back.size());
  EXPECT_EQ(back, files[1].bytes);
  // The stream goes back to the handler that opened it.
  io->Close(s);
}

TEST(EngineZip, NoHandlerForWhatIsNoArchive) {
  const std::vector<uint8_t> zip = makemodel::skinnedModelZip("Post");
  // 200 bytes of one repeated value, with no zip structure at all.
  const std::vector<uint8_t> noise(200, 0x5A);
  const struct {
    const char* what;
    const void* data;
    size_t size;
    const char* mode;
  } cases[] = {
      {"noise", noise.data(), noise.size(), "rb"},
      {"cut before its directory", zip.data(), zip.size() / 2, "rb"},
      {"empty", zip.data(), 0, "rb"},
      {"null", nullptr, 100, "rb"},
      {"write mode", zip.data(), zip.size(), "wb"},
  };
  // Each case, including null data with a non-zero size, must give a null handler.
  for (const auto& c : cases) EXPECT_EQ(ReZAX::Tools::GetZipHandler(c.data, c.size, c.mode), nullptr) << c.what;
}

TEST_F(EngineGl, LoadsTheModelsOfAnArchiveAndAppendsThem) {
  // loadArchive returns the number of models added.
  ASSERT_EQ(loadArchive(makemodel::skinnedModelZip("Post")), 1);
  ASSERT_EQ(ReZAX::RE::GetNumOfModels(), 1);
  ReZAX::Model* m = ReZAX::RE::GetModel(0);
  ASSERT_NE(m, nullptr);
  // The rest pose's box: the plate's corners and the column's top.
  for (int i = 0; i < 3; ++i) {
    // The rest box runs from -0.1 to 2.0 in y and from -1 to 1 in x and z.
    EXPECT_NEAR(m->min[i], (i == 1 ? -0.1f : -1.0f), 1e-5) << i;
    EXPECT_NEAR(m->max[i], (i == 1 ? 2.0f : 1.0f), 1e-5) << i;
  }
  ASSERT_EQ(m->meshes.size(), 2u);
  // The two meshes differ both in texture set and in skinning.
  EXPECT_NE(m->meshes[0]->GetTexturesSet(), m->meshes[1]->GetTexturesSet());
  EXPECT_NE(m->meshes[0]->IsSkinned(), m->meshes[1]->IsSkinned());
  ASSERT_EQ(m->animations.size(), 2u);
  EXPECT_NEAR(m->animations[0]->GetDuration(), 1.0, 1e-6);
  EXPECT_NEAR(m->animations[1]->GetDuration(), 2.0, 1e-6);
  EXPECT_EQ(m->animations[0]->GetBonesCount(), 2);
  // Growing the list adds empty slots.
  m->ResizeAnimationsList(5);
  EXPECT_EQ(m->animations.size(), 5u);
  EXPECT_EQ(m->animations[4], nullptr);
  // Indices past the end or below zero give null.
  EXPECT_EQ(ReZAX::RE::GetModel(1), nullptr);
  EXPECT_EQ(ReZAX::RE::GetModel(-1), nullptr);

  // A second archive appends; the first model stays where it was.
  ASSERT_EQ(loadArchive(makemodel::skinnedModelZip("Other")), 1);
  EXPECT_EQ(ReZAX::RE::GetNumOfModels(), 2);
  // The earlier model keeps its index and its address after another archive is loaded.
  EXPECT_EQ(ReZAX::RE::GetModel(0), m);
  ReZAX::RE::ReleaseAll();
  // ReleaseAll leaves no models.
  EXPECT_EQ(ReZAX::RE::GetNumOfModels(), 0);
}

TEST_F(EngineGl, ABrokenSceneAddsNoModelAndTheNextArchiveLoads) {
  std::vector<makemodel::ModelFile> files = makemodel::skinnedModelFiles("Post");
  std::string gltf(files[0].bytes.begin(), files[0].bytes.end());
  const struct {
    const char* what;
    std::string gltf;
    std::string bin;
  } cases[] = {
      {"text cut short", gltf.substr(0, gltf.size() / 2), std::string(files[1].bytes.begin(), files[1].bytes.end())},
      {"buffer missing", gltf, ""},
      {"buffer too short", gltf, std::string(files[1].bytes.begin(), files[1].bytes.begin() + 100)},
  };
  const std::string log = enginetest::logFile("engine_broken_scene.log");
  // Removes any log from an earlier run so only this run's lines are counted.
  std::remove(log.c_str());
  ReZAX::Tools::dbg::CreateLog(log.c_str());
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> entries = {{"Post.gltf", c.gltf}};
    if (!c.bin.empty()) entries.emplace_back("Post.bin", c.bin);
    // A broken scene adds nothing, and the model count stays at zero.
    EXPECT_EQ(loadArchive(makemodel::makeStoredZip(entries)), 0) << c.what;
    EXPECT_EQ(ReZAX::RE::GetNumOfModels(), 0) << c.what;
  }
  // Logging stops before the good load, so only the failed scenes write lines.
  ReZAX::Tools::dbg::CreateLog(nullptr);
  EXPECT_EQ(loadArchive(makemodel::skinnedModelZip("Post")), 1);
  // Each failed scene left its reason in the log.
  std::ifstream in(log);
  int lines = 0;
  // rfind at position 0 tests for a prefix; each line naming the failed scene counts once.
  for (std::string line; std::getline(in, line);) lines += line.rfind("Post.gltf: ", 0) == 0;
  // One reason for each of the three broken cases.
  EXPECT_EQ(lines, 3);
}

TEST_F(EngineGl, CommonBlockNamesEndWithTheirArrays) {
  ReZAX::IUniformBlock* common = ReZAX::ShaderManager::GetUBO_Common();
  ASSERT_NE(common, nullptr);
  // The address of "V" serves as the origin for the offset checks below.
  auto* base = static_cast<uint8_t*>(common->GetUniformMemoryAdress("V"));
  const struct {
    const char* name;
    bool present;
  } cases[] = {{"VP", true},           {"ambientLight", true},     {"NumGlobalLights", true},
               {"qivToneMap", true},   {"qivToneMap2", true},      {"qivPP", true},
               {"LIGHT[0].PosAtt", true}, {"LIGHT[7].Col", true},  {"LIGHT[8].Col", false},
               {"MATERIAL[0].Kd", true}, {"MATERIAL[255].Kd", true}, {"MATERIAL[256].Kd", false},
               {"Kd", false},          {"", false}};
  for (const auto& c : cases) {
    auto* p = static_cast<uint8_t*>(common->GetUniformMemoryAdress(c.name));
    // Light slots run 0 to 7 and material slots 0 to 255; a bare member name and an empty name are
    // not found.
    EXPECT_EQ(p != nullptr, c.present) << c.name;
    if (p) {
      // Every address found lies inside the block's size.
      EXPECT_LT(static_cast<size_t>(p - base), common->GetSize()) << c.name;
    }
  }
  // Slots are evenly spaced, as the module computes them from two names.
  auto at = [&](const char* n) { return static_cast<uint8_t*>(common->GetUniformMemoryAdress(n)); };
  // Successive material slots sit the same distance apart.
  EXPECT_EQ(at("MATERIAL[2].Kd") - at("MATERIAL[1].Kd"), at("MATERIAL[1].Kd") - at("MATERIAL[0].Kd"));
  // A null name gives a null address.
  EXPECT_EQ(common->GetUniformMemoryAdress(nullptr), nullptr);
}

}  // namespace

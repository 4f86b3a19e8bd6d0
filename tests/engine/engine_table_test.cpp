// The bundled sample table's model image, as the table reader's image scan hands it over: the
// archive inside it loads as the generator's skinned model.
#include "engine_fixture.h"
#include "platform/platform_process.h"
#include "table/table_data.h"
#include "table/table_reader.h"

namespace {

using enginetest::EngineGl;

struct Loaded {
  std::vector<std::string> names;
  std::vector<int> added;
};

void loadImage(void* user, const table::TableImage& img) {
  auto& l = *static_cast<Loaded*>(user);
  if (!img.archive) return;
  ReZAX::ZipHandler io(ReZAX::Tools::GetZipHandler(img.archive, img.archiveSize, "rb"));
  ASSERT_TRUE(io) << img.name;
  ReZAX::MaterialManager::LoadMaterials(io.get());
  ReZAX::VertexManager::LoadVBO(io.get());
  l.added.push_back(ReZAX::RE::LoadModels(io.get()));
  l.names.push_back(img.name);
  ReZAX::MaterialManager::FreeRAM();
  ReZAX::VertexManager::FreeRAM();
}

TEST_F(EngineGl, TheSampleTablesModelImageLoads) {
  platform::setNativeCommandLine("host.exe");
  const std::string path = ZAX_TEST_DATA "/tables/sample.fpt";
  table::ReadTableFile(path.c_str());
  Loaded loaded;
  table::ScanTableImages(loadImage, &loaded);
  ASSERT_EQ(loaded.names, std::vector<std::string>{"Bumper"});
  EXPECT_EQ(loaded.added, std::vector<int>{1});
  ASSERT_EQ(ReZAX::RE::GetNumOfModels(), 1);
  const ReZAX::Model* m = ReZAX::RE::GetModel(0);
  EXPECT_EQ(m->meshes.size(), 2u);
  EXPECT_EQ(m->animations.size(), 2u);
}

}  // namespace

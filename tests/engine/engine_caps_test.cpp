// What a hostile archive can make the library hold: a scene's nodes are capped with a line in the
// log and the model still loads; pictures larger than the GL's largest texture are halved to fit;
// decoded pictures are capped per archive and per table, and a picture file that many scenes show
// is decoded once.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "renderingengine/re_state.h"
#include "renderingengine/re_texture.h"
#include "engine_fixture.h"

namespace {

using enginetest::EngineGl;
using enginetest::loadArchive;

// Loads an archive of `files` with the library's log written to a file of its own; the log's text.
std::string loadLogged(const std::vector<makemodel::ModelFile>& files, int* added) {
  const std::string log = enginetest::logFile("zax-engine-caps.log");
  std::remove(log.c_str());
  ReZAX::Tools::dbg::CreateLog(log.c_str());
  *added = loadArchive(makemodel::zipFiles(files));
  ReZAX::Tools::dbg::CreateLog(nullptr);
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  in.close();
  std::remove(log.c_str());
  return text;
}

TEST(EngineCaps, APictureLargerThanTheLargestTextureIsHalvedUntilItFits) {
  ReZAX::Picture p;
  p.width = 5;
  p.height = 3;
  for (int i = 0; i < 15; ++i) p.rgba.insert(p.rgba.end(), {uint8_t(i * 10), 0, 0, 255});
  EXPECT_FALSE(ReZAX::shrinkToFit(p, 8));
  ASSERT_TRUE(ReZAX::shrinkToFit(p, 2));
  ASSERT_EQ(p.width, 2);
  ASSERT_EQ(p.height, 1);
  ASSERT_EQ(p.rgba.size(), 8u);
  // Each pixel is the mean of its 2 x 2 source pixels (rows of five: 0..4, 5..9).
  EXPECT_EQ(p.rgba[0], (0 + 10 + 50 + 60 + 2) / 4);
  EXPECT_EQ(p.rgba[4], (20 + 30 + 70 + 80 + 2) / 4);
  EXPECT_EQ(p.rgba[7], 255);
}

TEST_F(EngineGl, AScenesNodesAreCappedAndTheModelStillLoads) {
  std::vector<makemodel::ModelFile> files = makemodel::signModelFiles("Sign");
  std::string gltf(files[0].bytes.begin(), files[0].bytes.end());
  const std::string scenes = "\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"name\":\"SignMesh\",\"mesh\":0}],";
  const size_t at = gltf.find(scenes);
  ASSERT_NE(at, std::string::npos);
  const int extra = static_cast<int>(ReZAX::kMaxNodesPerScene) + 100;
  std::ostringstream roots, nodes;
  roots << "\"scenes\":[{\"nodes\":[0";
  nodes << "\"nodes\":[{\"name\":\"SignMesh\",\"mesh\":0}";
  for (int i = 1; i <= extra; ++i) {
    roots << "," << i;
    nodes << ",{\"name\":\"n" << i << "\"}";
  }
  roots << "]}],";
  nodes << "],";
  gltf.replace(at, scenes.size(), roots.str() + nodes.str());
  files[0].bytes.assign(gltf.begin(), gltf.end());

  int added = -1;
  const std::string text = loadLogged(files, &added);
  EXPECT_EQ(added, 1);
  EXPECT_NE(text.find("Sign.gltf: more than 16384 nodes; the rest are left out"), std::string::npos) << text;
}

// Loads the sign with its glTF text changed by edit; the log's text.
std::string loadEditedSign(const std::string& from, const std::string& to, int* added) {
  std::vector<makemodel::ModelFile> files = makemodel::signModelFiles("Sign");
  std::string gltf(files[0].bytes.begin(), files[0].bytes.end());
  const size_t at = gltf.find(from);
  if (at == std::string::npos) return "<no " + from + ">";
  gltf.replace(at, from.size(), to);
  files[0].bytes.assign(gltf.begin(), gltf.end());
  return loadLogged(files, added);
}

// Primitives the engine does not draw are refused with one line each, never drawn wrongly.
TEST_F(EngineGl, PointsAndLinesAreRefusedWithOneLogLine) {
  for (const char* mode : {"0", "1", "3"}) {  // points, lines, line strip
    SCOPED_TRACE(mode);
    int added = -1;
    const std::string text =
        loadEditedSign("\"primitives\":[{", std::string("\"primitives\":[{\"mode\":") + mode + ",", &added);
    EXPECT_EQ(added, 0);  // its only mesh is refused: no model
    EXPECT_NE(text.find("Sign.gltf: 1 meshes of points or lines refused: only triangles are drawn"), std::string::npos)
        << text;
    ReZAX::RE::ReleaseAll();
    ASSERT_TRUE(ReZAX::RE::Init());
  }
}

// The largest picture the library reads (4096 x 4096: 64 MB decoded), a small PNG file. An archive
// may hold two such pictures decoded, a table four.
const std::vector<uint8_t>& largestPicture() {
  static const std::vector<uint8_t> png = makemodel::signPng(4096);
  return png;
}

// Loads an archive of signs, one scene per entry of `scenes` (scene name, the picture file it
// shows), each picture file once; the log's text.
std::string loadSigns(const std::vector<std::pair<std::string, std::string>>& scenes, int* added) {
  std::vector<makemodel::ModelFile> files;
  std::vector<std::string> pictures;
  for (const auto& [scene, picture] : scenes) {
    std::vector<makemodel::ModelFile> sign = makemodel::signModelFiles(scene);
    std::string gltf(sign[0].bytes.begin(), sign[0].bytes.end());
    const std::string uri = "\"uri\":\"" + scene + ".png\"";
    const size_t at = gltf.find(uri);
    if (at == std::string::npos) return "<no " + uri + ">";
    gltf.replace(at, uri.size(), "\"uri\":\"" + picture + "\"");
    files.push_back({scene + ".gltf", std::vector<uint8_t>(gltf.begin(), gltf.end())});
    files.push_back(sign[1]);  // its buffer
    if (std::find(pictures.begin(), pictures.end(), picture) == pictures.end()) {
      pictures.push_back(picture);
      files.push_back({picture, largestPicture()});
    }
  }
  return loadLogged(files, added);
}

const char kRefused[] = "refused: an archive's pictures may take 128 MB and a table's 256 MB decoded";

// Which scenes' pictures were refused, by the log's lines ("A.gltf: picture \"P.png\": refused...").
std::vector<std::string> refusedScenes(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.find(kRefused) != std::string::npos) out.push_back(line.substr(0, line.find(':')));
  return out;
}

TEST_F(EngineGl, DecodedPicturesAreCappedPerArchiveAndAFileManyScenesShowIsDecodedOnce) {
  using Scenes = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* what;
    Scenes scenes;
    std::vector<std::string> refused;
  } cases[] = {
      {"three scenes showing one picture", {{"A", "Shared.png"}, {"B", "Shared.png"}, {"C", "Shared.png"}}, {}},
      {"three pictures", {{"A", "P1.png"}, {"B", "P2.png"}, {"C", "P3.png"}}, {"C.gltf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int added = -1;
    const std::string log = loadSigns(c.scenes, &added);
    EXPECT_EQ(added, 3) << log;  // a refused picture leaves its model its colour
    EXPECT_EQ(refusedScenes(log), c.refused) << log;
    ReZAX::RE::ReleaseAll();
    ASSERT_TRUE(ReZAX::RE::Init());
  }
}

TEST_F(EngineGl, DecodedPicturesAreCappedPerTableAcrossArchives) {
  int added = -1;
  // Two archives of two pictures each fill the table's share; a third archive's picture is refused.
  for (const char* archive : {"1", "2"}) {
    const std::string a = archive;
    const std::string log = loadSigns({{"A" + a, "P" + a + "a.png"}, {"B" + a, "P" + a + "b.png"}}, &added);
    EXPECT_EQ(added, 2);
    EXPECT_EQ(refusedScenes(log), std::vector<std::string>{}) << log;
  }
  const std::string log = loadSigns({{"A3", "P3a.png"}}, &added);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(refusedScenes(log), std::vector<std::string>{"A3.gltf"}) << log;
}

}  // namespace

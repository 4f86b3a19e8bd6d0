// Models made by other tools: every glTF 2.0 test model of Assimp's own test set (sample models,
// the asset generator's primitive modes, a skinned model and damaged files), each loaded from an
// archive in memory as a table carries it. None may crash, leak or hang (the sanitizer build and
// the test's time limit watch that); what the engine cannot show it refuses with a log line.
#include <dirent.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <iterator>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace {

using enginetest::EngineGl;
using enginetest::loadArchive;

const std::string kRoot = std::string(ZAX_TEST_DATA) + "/assimp_gltf2";

std::vector<std::string> list(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

bool isModel(const std::string& n) {
  auto ends = [&](const std::string& e) { return n.size() > e.size() && n.compare(n.size() - e.size(), e.size(), e) == 0; };
  return ends(".gltf") || ends(".glb");
}

// Every model file below the root, by its path from the root.
void findModels(const std::string& rel, std::vector<std::string>& out) {
  for (const std::string& n : list(kRoot + "/" + rel)) {
    const std::string path = rel.empty() ? n : rel + "/" + n;
    if (isModel(n))
      out.push_back(path);
    else if (list(kRoot + "/" + path).size() > 0)
      findModels(path, out);
  }
}

struct Outcome {
  int models = 0;
  std::string log;
};

// The model's folder as an archive: the model file and every other file beside it (buffers and
// pictures), the model's siblings left out.
Outcome load(const std::string& rel) {
  const size_t slash = rel.rfind('/');
  const std::string dir = kRoot + "/" + rel.substr(0, slash);
  const std::string name = rel.substr(slash + 1);
  std::vector<makemodel::ModelFile> files;
  for (const std::string& n : list(dir))
    if (n == name || !isModel(n)) {
      std::vector<uint8_t> bytes = readFile(dir + "/" + n);
      if (!bytes.empty() || n == name) files.push_back({n, std::move(bytes)});
    }
  const std::string logPath = enginetest::logFile("zax-assimp-models.log");
  std::remove(logPath.c_str());
  ReZAX::Tools::dbg::CreateLog(logPath.c_str());
  Outcome o;
  o.models = loadArchive(makemodel::zipFiles(files));
  ReZAX::Tools::dbg::CreateLog(nullptr);
  std::ifstream in(logPath);
  o.log.assign((std::istreambuf_iterator<char>(in)), {});
  std::remove(logPath.c_str());
  return o;
}

// What each file gives: its models, and the start of the one log line that says what was refused
// and why (empty: none). Assimp refuses the damaged files with its own reason; the engine refuses
// points and lines and says that morph targets are not shown. The Draco sample loads here through
// the Draco decoder of the system's Assimp (the cross-built one has none).
struct Expected {
  const char* file;
  int models;
  const char* log;
};
const Expected kExpected[] = {
      {"BoxBadNormals-glTF-Binary/BoxBadNormals.glb", 1, ""},
      {"BoxTexcoords-glTF/boxTexcoords.gltf", 1, ""},
      {"BoxTextured-glTF/BoxTextured.gltf", 1, ""},
      {"BoxTextured-glTF-Binary/BoxTextured.glb", 1, ""},
      {"BoxTextured-glTF-Embedded/BoxTextured.gltf", 1, ""},
      {"BoxTextured-glTF-pbrSpecularGlossiness/BoxTextured.gltf", 1, ""},
      {"BoxTextured-glTF-techniqueWebGL/BoxTextured.gltf", 1, ""},
      {"BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb", 1, ""},
      {"ClearCoat-glTF/ClearCoatTest.gltf", 1, ""},
      {"IncorrectVertexArrays/Cube.gltf", 1, "4 meshes of points or lines refused: only triangles are drawn"},
      {"IndexOutOfRange/AllIndicesOutOfRange.gltf", 0, "Mesh \"Mesh\" has no faces"},
      {"IndexOutOfRange/IndexOutOfRange.gltf", 1, ""},
      {"MissingBin/BoxTextured.gltf", 0, "GLTF: could not open referenced file \"Bo"},
      {"RecursiveNodes/RecursiveNodes.gltf", 0, "GLTF: Object at index 0 in array \"nodes\""},
      {"SchemaFailures/sceneWrongType.gltf", 0, "Member \"scene\" was not of type \"uint\" wh"},
      {"TestNoRootNode/NoScene.gltf", 0, "GLTF: No scene"},
      {"TestNoRootNode/SceneWithoutNodes.gltf", 0, "no mesh to draw"},
      {"cameras/Cameras.gltf", 1, ""},
      {"draco/2CylinderEngine.gltf", 1, ""},
      {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_00.gltf", 0, "1 meshes of points or lines refused: only triangles are drawn"},
      {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_01.gltf", 0, "1 meshes of points or lines refused: only triangles are drawn"},
      {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_02.gltf", 0, "1 meshes of points or lines refused: only triangles are drawn"},
      {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_03.gltf", 0, "1 meshes of points or lines refused: only triangles are drawn"},
      {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_04.gltf", 1, ""},
      {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_05.gltf", 1, ""},
      {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_06.gltf", 1, ""},
      {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_07.gltf", 0, "1 meshes of points or lines refused: only triangles are drawn"},
      {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_08.gltf", 0, "1 meshes of points or lines refused: only triangles are drawn"},
      {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_09.gltf", 0, "1 meshes of points or lines refused: only triangles are drawn"},
      {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_10.gltf", 0, "1 meshes of points or lines refused: only triangles are drawn"},
      {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_11.gltf", 1, ""},
      {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_12.gltf", 1, ""},
      {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_13.gltf", 1, ""},
      {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_14.gltf", 1, ""},
      {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_15.gltf", 1, ""},
      {"glTF-Sample-Models/AnimatedMorphCube-glTF/AnimatedMorphCube.gltf", 1, "1 meshes with morph targets are drawn in their base shape: morph targets are not shown"},
      {"issue_3269/texcoord_crash.gltf", 0, "GLTF: Invalid attribute in mesh: TopRigh"},
      {"simple_skin/simple_skin.gltf", 1, ""},
      {"textureTransform/TextureTransformTest.gltf", 1, ""},
      {"wrongTypes/badArray.gltf", 0, "Member \"primitives\" was not of type \"arr"},
      {"wrongTypes/badExtension.gltf", 0, "Member \"KHR_texture_transform\" was not o"},
      {"wrongTypes/badNumber.gltf", 0, "Member \"scale\" was not of type \"number\" "},
      {"wrongTypes/badObject.gltf", 0, "Member \"pbrMetallicRoughness\" was not of"},
      {"wrongTypes/badString.gltf", 0, "Member \"name\" was not of type \"string\" w"},
      {"wrongTypes/badUint.gltf", 0, "Member \"index\" was not of type \"uint\" wh"},
};

TEST_F(EngineGl, AssimpsOwnGltfTestModels) {
  std::vector<std::string> models;
  findModels("", models);
  ASSERT_EQ(models.size(), std::size(kExpected));
  for (size_t i = 0; i < models.size(); ++i) {
    const Expected& e = kExpected[i];
    SCOPED_TRACE(e.file);
    ASSERT_EQ(models[i], e.file);
    const Outcome o = load(models[i]);
    EXPECT_EQ(o.models, e.models);
    const std::string name = models[i].substr(models[i].rfind('/') + 1);
    if (*e.log) {
      EXPECT_EQ(o.log.rfind(name + ": " + e.log, 0), 0u) << o.log;
      EXPECT_EQ(std::count(o.log.begin(), o.log.end(), '\n'), 1) << o.log;
    } else {
      EXPECT_EQ(o.log, "");
    }
    ReZAX::RE::ReleaseAll();
    ASSERT_TRUE(ReZAX::RE::Init());
  }
#if defined(__SANITIZE_ADDRESS__)
  // The leak check runs here, while the GL driver is still loaded: at the process's exit the driver
  // is gone and its own memory, which it keeps past its unload, would show as leaks that cannot be
  // told apart from ours (the leak-checked run turns the check at exit off). Without leak
  // detection this does nothing.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the leaks are listed above";
#endif
}


// --- The file read independently of Assimp: a small JSON reader and the glTF accessors ---

struct Json {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;
  const Json* get(const std::string& key) const {
    for (const auto& m : members)
      if (m.first == key) return &m.second;
    return nullptr;
  }
  const Json& at(size_t i) const { return items.at(i); }
  double num(const std::string& key, double fallback) const {
    const Json* j = get(key);
    return j && j->kind == Number ? j->number : fallback;
  }
};

struct JsonReader {
  const std::string& s;
  size_t i = 0;
  bool ok = true;
  void blanks() {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
  std::string str() {
    std::string out;
    ++i;
    while (i < s.size() && s[i] != '"') {
      if (s[i] == '\\' && i + 1 < s.size()) ++i;  // escapes kept as their character (names only)
      out += s[i++];
    }
    ++i;
    return out;
  }
  Json value(int depth = 0) {
    Json j;
    blanks();
    if (i >= s.size() || depth > 64) {
      ok = false;
      return j;
    }
    const char c = s[i];
    if (c == '{') {
      j.kind = Json::Object;
      ++i;
      for (blanks(); i < s.size() && s[i] != '}';) {
        blanks();
        std::string key = str();
        blanks();
        ++i;  // ':'
        j.members.emplace_back(key, value(depth + 1));
        blanks();
        if (i < s.size() && s[i] == ',') ++i;
        blanks();
      }
      ++i;
    } else if (c == '[') {
      j.kind = Json::Array;
      ++i;
      for (blanks(); i < s.size() && s[i] != ']';) {
        j.items.push_back(value(depth + 1));
        blanks();
        if (i < s.size() && s[i] == ',') ++i;
        blanks();
      }
      ++i;
    } else if (c == '"') {
      j.kind = Json::String;
      j.text = str();
    } else if (s.compare(i, 4, "true") == 0 || s.compare(i, 5, "false") == 0 || s.compare(i, 4, "null") == 0) {
      j.kind = s[i] == 'n' ? Json::Null : Json::Bool;
      j.number = s[i] == 't';
      i += s[i] == 'f' ? 5 : 4;
    } else {
      j.kind = Json::Number;
      char* end = nullptr;
      j.number = std::strtod(s.c_str() + i, &end);
      if (end == s.c_str() + i) ok = false, ++i;
      i = static_cast<size_t>(end - s.c_str());
    }
    return j;
  }
};

std::vector<uint8_t> base64(const std::string& in) {
  std::vector<uint8_t> out;
  int bits = 0, acc = 0;
  for (char c : in) {
    const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = std::strchr(table, c);
    if (!at || !c) continue;
    acc = (acc << 6) | static_cast<int>(at - table);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

// A glTF file: its document and its buffers' bytes.
struct Gltf {
  Json doc;
  std::vector<std::vector<uint8_t>> buffers;
  bool ok = false;
};

Gltf readGltf(const std::string& rel) {
  Gltf g;
  const std::string path = kRoot + "/" + rel;
  const std::string dir = path.substr(0, path.rfind('/'));
  const std::vector<uint8_t> bytes = readFile(path);
  std::string json;
  std::vector<uint8_t> bin;
  if (bytes.size() >= 20 && std::memcmp(bytes.data(), "glTF", 4) == 0) {
    uint32_t len0;
    std::memcpy(&len0, &bytes[12], 4);
    json.assign(bytes.begin() + 20, bytes.begin() + 20 + len0);
    if (bytes.size() >= 28 + len0) {
      uint32_t len1;
      std::memcpy(&len1, &bytes[20 + len0], 4);
      bin.assign(bytes.begin() + 28 + len0, bytes.begin() + 28 + len0 + len1);
    }
  } else {
    json.assign(bytes.begin(), bytes.end());
  }
  JsonReader r{json};
  g.doc = r.value();
  if (!r.ok) return g;
  if (const Json* buffers = g.doc.get("buffers"))
    for (const Json& b : buffers->items) {
      const Json* uri = b.get("uri");
      if (!uri)
        g.buffers.push_back(bin);
      else if (uri->text.rfind("data:", 0) == 0)
        g.buffers.push_back(base64(uri->text.substr(uri->text.find(',') + 1)));
      else
        g.buffers.push_back(readFile(dir + "/" + uri->text));
    }
  g.ok = true;
  return g;
}

// The float VEC3 elements of an accessor (empty when it is not one).
std::vector<glm::vec3> vec3s(const Gltf& g, int accessor) {
  std::vector<glm::vec3> out;
  const Json& a = g.doc.get("accessors")->at(static_cast<size_t>(accessor));
  if (a.num("componentType", 0) != 5126 || !a.get("bufferView")) return out;
  const Json& v = g.doc.get("bufferViews")->at(static_cast<size_t>(a.num("bufferView", 0)));
  const std::vector<uint8_t>& b = g.buffers.at(static_cast<size_t>(v.num("buffer", 0)));
  const size_t stride = static_cast<size_t>(v.num("byteStride", 12));
  const size_t start = static_cast<size_t>(v.num("byteOffset", 0) + a.num("byteOffset", 0));
  for (size_t k = 0; k < static_cast<size_t>(a.num("count", 0)); ++k) {
    glm::vec3 p;
    if (start + k * stride + 12 > b.size()) return {};
    std::memcpy(&p, &b[start + k * stride], 12);
    out.push_back(p);
  }
  return out;
}

// Any accessor's elements as floats, components in a row (float, unsigned byte or short).
std::vector<float> floats(const Gltf& g, int accessor, int components) {
  std::vector<float> out;
  const Json& a = g.doc.get("accessors")->at(static_cast<size_t>(accessor));
  const int type = static_cast<int>(a.num("componentType", 0));
  const size_t size = type == 5126 ? 4 : type == 5123 ? 2 : type == 5121 ? 1 : 0;
  if (!size || !a.get("bufferView")) return out;
  const Json& v = g.doc.get("bufferViews")->at(static_cast<size_t>(a.num("bufferView", 0)));
  const std::vector<uint8_t>& b = g.buffers.at(static_cast<size_t>(v.num("buffer", 0)));
  const size_t stride = static_cast<size_t>(v.num("byteStride", static_cast<double>(size * components)));
  const size_t start = static_cast<size_t>(v.num("byteOffset", 0) + a.num("byteOffset", 0));
  for (size_t k = 0; k < static_cast<size_t>(a.num("count", 0)); ++k)
    for (int c = 0; c < components; ++c) {
      const size_t at = start + k * stride + static_cast<size_t>(c) * size;
      if (at + size > b.size()) return {};
      if (type == 5126) {
        float f;
        std::memcpy(&f, &b[at], 4);
        out.push_back(f);
      } else {
        out.push_back(type == 5123 ? static_cast<float>(b[at] | (b[at + 1] << 8)) : static_cast<float>(b[at]));
      }
    }
  return out;
}

glm::mat4 nodeMatrix(const Json& n) {
  if (const Json* m = n.get("matrix")) {
    glm::mat4 out;
    for (int i = 0; i < 16; ++i) out[i / 4][i % 4] = static_cast<float>(m->at(static_cast<size_t>(i)).number);
    return out;
  }
  glm::vec3 t(0.0f), s(1.0f);
  glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
  if (const Json* j = n.get("translation")) t = {j->at(0).number, j->at(1).number, j->at(2).number};
  if (const Json* j = n.get("scale")) s = {j->at(0).number, j->at(1).number, j->at(2).number};
  if (const Json* j = n.get("rotation")) q = glm::quat(static_cast<float>(j->at(3).number), j->at(0).number, j->at(1).number, j->at(2).number);
  return glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(q) * glm::scale(glm::mat4(1.0f), s);
}

// What the file's default scene holds: vertices of its triangle primitives, their box after the
// nodes' transforms (skinned ones in the rest pose), and the animations' lengths.
struct FileFacts {
  std::map<int, glm::mat4> global;  // every node of the scene
  std::vector<std::pair<const Json*, const Json*>> skinned_;  // (primitive, skin) met on the walk
  unsigned vertices = 0;
  glm::vec3 min{HUGE_VALF}, max{-HUGE_VALF};
  bool skinned = false;
  std::vector<double> durations;  // per animation, the largest input of its samplers
};

void walk(const Gltf& g, int node, const glm::mat4& parent, FileFacts& f, int depth) {
  const Json& n = g.doc.get("nodes")->at(static_cast<size_t>(node));
  const glm::mat4 global = parent * nodeMatrix(n);
  f.global[node] = global;
  if (const Json* mesh = n.get("mesh")) {
    const Json& m = g.doc.get("meshes")->at(static_cast<size_t>(mesh->number));
    for (const Json& prim : m.get("primitives")->items) {
      if (prim.num("mode", 4) < 4) continue;
      const std::vector<glm::vec3> ps = vec3s(g, static_cast<int>(prim.get("attributes")->num("POSITION", -1)));
      f.vertices += static_cast<unsigned>(ps.size());
      if (const Json* skin = n.get("skin")) {
        f.skinned = true;
        f.skinned_.emplace_back(&prim, &g.doc.get("skins")->at(static_cast<size_t>(skin->number)));
        continue;
      }
      for (const glm::vec3& p : ps) {
        const glm::vec3 w(global * glm::vec4(p, 1.0f));
        f.min = glm::min(f.min, w);
        f.max = glm::max(f.max, w);
      }
    }
  }
  if (const Json* children = n.get("children"))
    for (const Json& c : children->items) walk(g, static_cast<int>(c.number), global, f, depth + 1);
}

FileFacts facts(const Gltf& g) {
  FileFacts f;
  const Json& scene = g.doc.get("scenes")->at(static_cast<size_t>(g.doc.num("scene", 0)));
  for (const Json& root : scene.get("nodes")->items) walk(g, static_cast<int>(root.number), glm::mat4(1.0f), f, 0);
  // Skinned vertices in the rest pose: each weighted by its joints' global transforms times their
  // inverse bind matrices (the mesh node's own transform does not apply).
  for (const auto& [prim, skin] : f.skinned_) {
    const Json* attributes = prim->get("attributes");
    const std::vector<glm::vec3> ps = vec3s(g, static_cast<int>(attributes->num("POSITION", -1)));
    const std::vector<float> joints = floats(g, static_cast<int>(attributes->num("JOINTS_0", -1)), 4);
    const std::vector<float> weights = floats(g, static_cast<int>(attributes->num("WEIGHTS_0", -1)), 4);
    const std::vector<float> ibm = floats(g, static_cast<int>(skin->num("inverseBindMatrices", -1)), 16);
    const Json* list = skin->get("joints");
    for (size_t v = 0; v < ps.size() && joints.size() >= 4 * ps.size() && weights.size() >= 4 * ps.size(); ++v) {
      glm::mat4 m(0.0f);
      for (int k = 0; k < 4; ++k) {
        const size_t j = static_cast<size_t>(joints[4 * v + k]);
        glm::mat4 inv;
        std::memcpy(&inv[0][0], &ibm.at(16 * j), 64);
        m += weights[4 * v + k] * (f.global.at(static_cast<int>(list->at(j).number)) * inv);
      }
      const glm::vec3 w(m * glm::vec4(ps[v], 1.0f));
      f.min = glm::min(f.min, w);
      f.max = glm::max(f.max, w);
    }
  }
  if (const Json* animations = g.doc.get("animations"))
    for (const Json& a : animations->items) {
      double d = 0;
      for (const Json& sampler : a.get("samplers")->items) {
        const Json& input = g.doc.get("accessors")->at(static_cast<size_t>(sampler.num("input", 0)));
        d = std::max(d, input.get("max")->at(0).number);
      }
      f.durations.push_back(d);
    }
  return f;
}

}  // namespace

// Every file that loads whole gives what the file itself says: the vertices of its triangle
// primitives, the box of those vertices after their nodes' transforms, and animations as long as
// their samplers' last input.
TEST_F(EngineGl, AssimpsValidModelsGiveTheirVerticesBoxesAndDurations) {
  int checked = 0;
  for (const Expected& e : kExpected) {
    if (e.models != 1 || *e.log) continue;
    SCOPED_TRACE(e.file);
    const Gltf g = readGltf(e.file);
    ASSERT_TRUE(g.ok);
    if (const Json* used = g.doc.get("extensionsUsed"))
      if (std::any_of(used->items.begin(), used->items.end(),
                      [](const Json& x) { return x.text == "KHR_draco_mesh_compression"; }))
        continue;  // compressed buffers: this reader cannot count them
    const FileFacts f = facts(g);
    ASSERT_EQ(load(e.file).models, 1);
    const ReZAX::Model* m = ReZAX::RE::GetModel(0);
    ASSERT_NE(m, nullptr);
    unsigned vertices = 0;
    for (const ReZAX::MeshToDraw* mesh : m->meshes) vertices += mesh->GetVertexCount();
    EXPECT_EQ(vertices, f.vertices);
    if (std::isfinite(f.min.x + f.max.x + f.min.y + f.max.y + f.min.z + f.max.z))
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(m->min[i], f.min[i], 1e-4f * (1 + std::fabs(f.min[i]))) << i;
        EXPECT_NEAR(m->max[i], f.max[i], 1e-4f * (1 + std::fabs(f.max[i]))) << i;
      }
    ASSERT_EQ(m->animations.size(), f.durations.size());
    for (size_t a = 0; a < f.durations.size(); ++a)
      if (m->animations[a]) EXPECT_NEAR(m->animations[a]->GetDuration(), f.durations[a], 1e-6) << a;
    ++checked;
    ReZAX::RE::ReleaseAll();
    ASSERT_TRUE(ReZAX::RE::Init());
  }
  EXPECT_GE(checked, 15);
}

#include "model_writer.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace makemodel {
namespace {

// The binary buffer and the glTF buffer views and accessors that describe it.
class Buffer {
 public:
  // Floats as an accessor of `type` ("VEC3", "SCALAR", ...) with `per` components.
  int floats(const std::vector<float>& v, const char* type, int per, bool minMax = false, int target = 0) {
    std::ostringstream extra;
    if (minMax) {
      std::vector<float> lo(per, 1e30f), hi(per, -1e30f);
      for (size_t i = 0; i < v.size(); ++i) {
        lo[i % per] = std::fmin(lo[i % per], v[i]);
        hi[i % per] = std::fmax(hi[i % per], v[i]);
      }
      extra << ",\"min\":[" << join(lo) << "],\"max\":[" << join(hi) << "]";
    }
    return add(v.data(), v.size() * 4, 5126, v.size() / per, type, extra.str(), target);
  }
  int shorts(const std::vector<uint16_t>& v, const char* type, int per, int target = 0) {
    return add(v.data(), v.size() * 2, 5123, v.size() / per, type, "", target);
  }
  // Bytes in a view of their own (an image); returns the view.
  int addView(const void* data, size_t size, int target = 0) {
    while (bytes.size() % 4) bytes.push_back(0);
    const size_t offset = bytes.size();
    bytes.resize(offset + size);
    std::memcpy(bytes.data() + offset, data, size);
    views << (views_ ? "," : "") << "{\"buffer\":0,\"byteOffset\":" << offset << ",\"byteLength\":" << size;
    if (target) views << ",\"target\":" << target;
    views << "}";
    return views_++;
  }
  std::string json() const {
    std::ostringstream o;
    o << "\"buffers\":[{\"uri\":\"" << uri << "\",\"byteLength\":" << bytes.size() << "}],\"bufferViews\":["
      << views.str() << "],\"accessors\":[" << accessors.str() << "]";
    return o.str();
  }
  std::vector<uint8_t> bytes;
  std::string uri;

 private:
  static std::string join(const std::vector<float>& v) {
    std::ostringstream o;
    for (size_t i = 0; i < v.size(); ++i) o << (i ? "," : "") << v[i];
    return o.str();
  }
  int add(const void* data, size_t size, int componentType, size_t count, const char* type,
          const std::string& extra, int target) {
    const int view = addView(data, size, target);
    accessors << (count_ ? "," : "") << "{\"bufferView\":" << view << ",\"componentType\":" << componentType
              << ",\"count\":" << count << ",\"type\":\"" << type << "\"" << extra << "}";
    return count_++;
  }
  std::ostringstream views, accessors;
  int count_ = 0, views_ = 0;
};

struct Box {
  std::vector<float> pos, normal;
  std::vector<uint16_t> index;
  // Adds the box [lo, hi] with a normal per face; returns its first vertex.
  size_t add(const float lo[3], const float hi[3]) {
    const size_t first = pos.size() / 3;
    for (int axis = 0; axis < 3; ++axis)
      for (int side = 0; side < 2; ++side) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const uint16_t base = static_cast<uint16_t>(pos.size() / 3);
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners) {
          float p[3];
          p[axis] = side ? hi[axis] : lo[axis];
          p[u] = c[0] ? hi[u] : lo[u];
          p[v] = c[1] ? hi[v] : lo[v];
          pos.insert(pos.end(), p, p + 3);
          float n[3] = {0, 0, 0};
          n[axis] = side ? 1.0f : -1.0f;
          normal.insert(normal.end(), n, n + 3);
        }
        // Counter-clockwise seen from outside.
        const uint16_t a[6] = {0, 1, 2, 0, 2, 3}, b[6] = {0, 2, 1, 0, 3, 2};
        for (int i = 0; i < 6; ++i) index.push_back(static_cast<uint16_t>(base + (side ? a[i] : b[i])));
      }
    return first;
  }
};

}  // namespace

std::vector<ModelFile> skinnedModelFiles(const std::string& name) {
  Buffer buf;
  buf.uri = name + ".bin";

  // The column: the lower box on joint 0, the upper on joint 1.
  Box post;
  const float lowLo[3] = {-0.25f, 0.0f, -0.25f}, lowHi[3] = {0.25f, 1.0f, 0.25f};
  const float upLo[3] = {-0.25f, 1.0f, -0.25f}, upHi[3] = {0.25f, 2.0f, 0.25f};
  post.add(lowLo, lowHi);
  const size_t upperFirst = post.add(upLo, upHi);
  std::vector<uint16_t> joints;
  std::vector<float> weights;
  for (size_t i = 0; i < post.pos.size() / 3; ++i) {
    const uint16_t j = i >= upperFirst ? 1 : 0;
    joints.insert(joints.end(), {j, 0, 0, 0});
    weights.insert(weights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
  }
  Box plate;
  const float plLo[3] = {-1.0f, -0.1f, -1.0f}, plHi[3] = {1.0f, 0.0f, 1.0f};
  plate.add(plLo, plHi);

  const int postPos = buf.floats(post.pos, "VEC3", 3, true, 34962);
  const int postNrm = buf.floats(post.normal, "VEC3", 3, false, 34962);
  const int postW = buf.floats(weights, "VEC4", 4, false, 34962);
  const int platePos = buf.floats(plate.pos, "VEC3", 3, true, 34962);
  const int plateNrm = buf.floats(plate.normal, "VEC3", 3, false, 34962);
  // Inverse bind matrices (column-major): joint 0 at the origin, joint 1 at (0, 1, 0).
  const std::vector<float> ibm = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                  1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1};
  const int ibmAcc = buf.floats(ibm, "MAT4", 16);
  const float s45 = std::sin(0.3926990817f), c45 = std::cos(0.3926990817f);  // half of 45 degrees
  const float s90 = std::sin(0.7853981634f), c90 = std::cos(0.7853981634f);
  const int bendT = buf.floats({0.0f, 0.5f, 1.0f}, "SCALAR", 1, true);
  const int bendR = buf.floats({0, 0, 0, 1, 0, 0, s45, c45, 0, 0, s90, c90}, "VEC4", 4);
  const int liftT = buf.floats({0.0f, 2.0f}, "SCALAR", 1, true);
  const int liftP = buf.floats({0, 0, 0, 0, 1, 0}, "VEC3", 3);
  const int postJ = buf.shorts(joints, "VEC4", 4, 34962);
  const int postIdx = buf.shorts(post.index, "SCALAR", 1, 34963);
  const int plateIdx = buf.shorts(plate.index, "SCALAR", 1, 34963);

  std::ostringstream j;
  j << "{\"asset\":{\"version\":\"2.0\",\"generator\":\"ZAX make_model\"},\"scene\":0,"
    << "\"scenes\":[{\"nodes\":[0]}],"
    << "\"nodes\":["
    << "{\"name\":\"Root\",\"children\":[1,3,4]},"
    << "{\"name\":\"Lower\",\"children\":[2]},"
    << "{\"name\":\"Upper\",\"translation\":[0,1,0]},"
    << "{\"name\":\"PostMesh\",\"mesh\":0,\"skin\":0},"
    << "{\"name\":\"PlateMesh\",\"mesh\":1}],"
    << "\"skins\":[{\"joints\":[1,2],\"inverseBindMatrices\":" << ibmAcc << "}],"
    << "\"meshes\":["
    << "{\"name\":\"Post\",\"primitives\":[{\"attributes\":{\"POSITION\":" << postPos << ",\"NORMAL\":" << postNrm
    << ",\"JOINTS_0\":" << postJ << ",\"WEIGHTS_0\":" << postW << "},\"indices\":" << postIdx << ",\"material\":0}]},"
    << "{\"name\":\"Plate\",\"primitives\":[{\"attributes\":{\"POSITION\":" << platePos << ",\"NORMAL\":" << plateNrm
    << "},\"indices\":" << plateIdx << ",\"material\":1}]}],"
    << "\"materials\":["
    << "{\"name\":\"Red\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,0,0,1]}},"
    << "{\"name\":\"Green\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[0,1,0,1]}}],"
    << "\"animations\":["
    << "{\"name\":\"Bend\",\"samplers\":[{\"input\":" << bendT << ",\"output\":" << bendR
    << ",\"interpolation\":\"LINEAR\"}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":2,\"path\":\"rotation\"}}]},"
    << "{\"name\":\"Lift\",\"samplers\":[{\"input\":" << liftT << ",\"output\":" << liftP
    << ",\"interpolation\":\"LINEAR\"}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":1,\"path\":\"translation\"}}]}],"
    << buf.json() << "}";
  const std::string text = j.str();
  return {{name + ".gltf", std::vector<uint8_t>(text.begin(), text.end())}, {name + ".bin", buf.bytes}};
}

std::vector<uint8_t> zipFiles(const std::vector<ModelFile>& files) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const ModelFile& f : files) entries.emplace_back(f.name, std::string(f.bytes.begin(), f.bytes.end()));
  return makeStoredZip(entries);
}

std::vector<uint8_t> skinnedModelZip(const std::string& name) { return zipFiles(skinnedModelFiles(name)); }

std::vector<ModelFile> signModelFiles(const std::string& name, const SignOptions& options) {
  Buffer buf;
  buf.uri = name + ".bin";
  // Front (facing +z) and back, 0.02 apart, each reading the picture the right way round.
  std::vector<float> pos, normal, uv;
  std::vector<uint16_t> index;
  for (int side = 0; side < 2; ++side) {
    const float nz = side ? -1.0f : 1.0f;
    const uint16_t base = static_cast<uint16_t>(pos.size() / 3);
    const float corners[4][2] = {{-1, 0}, {1, 0}, {1, 2}, {-1, 2}};
    for (const auto& c : corners) {
      pos.insert(pos.end(), {c[0], c[1], side ? -0.01f : 0.01f});
      normal.insert(normal.end(), {0.0f, 0.0f, nz});
      const float u = (c[0] + 1.0f) / 2.0f;
      uv.insert(uv.end(), {side ? 1.0f - u : u, (2.0f - c[1]) / 2.0f});
    }
    const uint16_t front[6] = {0, 1, 2, 0, 2, 3}, back[6] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 6; ++i) index.push_back(static_cast<uint16_t>(base + (side ? back[i] : front[i])));
  }
  const int posAcc = buf.floats(pos, "VEC3", 3, true, 34962);
  const int nrmAcc = buf.floats(normal, "VEC3", 3, false, 34962);
  const int uvAcc = buf.floats(uv, "VEC2", 2, false, 34962);
  const int idxAcc = buf.shorts(index, "SCALAR", 1, 34963);
  const bool jpeg = options.format != PictureFormat::Png;
  const std::vector<uint8_t> picture = jpeg ? signJpeg(options.side, options.format) : signPng(options.side);
  const std::string pictureName = name + (jpeg ? ".jpg" : ".png");
  std::ostringstream image;
  if (options.embedded)
    image << "{\"bufferView\":" << buf.addView(picture.data(), picture.size()) << ",\"mimeType\":\""
          << (jpeg ? "image/jpeg" : "image/png") << "\"}";
  else
    image << "{\"uri\":\"" << pictureName << "\"}";
  const float* f = options.factor;

  std::ostringstream j;
  j << "{\"asset\":{\"version\":\"2.0\",\"generator\":\"ZAX make_model\"},\"scene\":0,"
    << "\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"name\":\"SignMesh\",\"mesh\":0}],"
    << "\"meshes\":[{\"name\":\"Sign\",\"primitives\":[{\"attributes\":{\"POSITION\":" << posAcc
    << ",\"NORMAL\":" << nrmAcc << ",\"TEXCOORD_0\":" << uvAcc << "},\"indices\":" << idxAcc
    << ",\"material\":0}]}],"
    << "\"materials\":[{\"name\":\"Picture\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[" << f[0] << ","
    << f[1] << "," << f[2] << "," << f[3] << "],\"baseColorTexture\":{\"index\":0}}}],"
    << "\"samplers\":[{\"wrapS\":" << options.wrap << ",\"wrapT\":" << options.wrap << "}],\"textures\":[{\"source\":0,\"sampler\":0}],\"images\":[" << image.str() << "]," << buf.json() << "}";
  const std::string text = j.str();
  std::vector<ModelFile> files = {{name + ".gltf", std::vector<uint8_t>(text.begin(), text.end())},
                                  {name + ".bin", buf.bytes}};
  if (!options.embedded) files.push_back({pictureName, picture});
  return files;
}

}  // namespace makemodel

// Loading an archive's models in three steps, as the caller drives them: the scenes and their
// materials, then the vertex buffers, then the models with their skeletons and animations; the
// two FreeRAM calls drop the CPU copies.
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/re_gl.h"
#include "engine/re_model.h"
#include "engine/re_state.h"
#include "engine/re_zip_io.h"

namespace ReZAX {

struct PendingScene {
  std::string file;
  std::unique_ptr<Assimp::Importer> importer;
  const aiScene* scene = nullptr;
  std::vector<TexturesSet> materials;  // per material of the scene
  struct CpuMesh {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
  };
  std::vector<CpuMesh> cpu;
  std::vector<std::unique_ptr<MeshImpl>> meshes;
  std::shared_ptr<Skeleton> skeleton;
  glm::vec3 min{0.0f}, max{0.0f};
  bool vboLoaded = false;
  bool taken = false;
};

void PendingSceneDeleter::operator()(PendingScene* p) const { delete p; }

namespace {

// Caps on what one scene may hold, far above any table model.
constexpr size_t kMaxVerticesPerScene = 4u << 20;

glm::mat4 toGlm(const aiMatrix4x4& m) {
  return glm::mat4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4);
}

bool isSceneFile(const std::string& name) {
  auto endsWith = [&](const char* ext) {
    const size_t n = std::strlen(ext);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
      char c = name[name.size() - n + i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != ext[i]) return false;
    }
    return true;
  };
  return endsWith(".gltf") || endsWith(".glb");
}

// A 1x1 texture of one colour, shared by every material of that colour.
unsigned colourTexture(const aiColor4D& c) {
  auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  const uint8_t rgba[4] = {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
  uint32_t key;
  std::memcpy(&key, rgba, 4);
  auto& cache = state().colourTextures;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  unsigned tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  cache[key] = tex;
  return tex;
}

void flattenNodes(const aiNode* node, int parent, Skeleton& sk, std::vector<const aiNode*>& order, int depth) {
  if (node == nullptr || depth > 256) return;
  Skeleton::Node n;
  n.name = node->mName.C_Str();
  n.parent = parent;
  aiVector3D s, p;
  aiQuaternion r;
  node->mTransformation.Decompose(s, r, p);
  n.translation = glm::vec3(p.x, p.y, p.z);
  n.rotation = glm::quat(r.w, r.x, r.y, r.z);
  n.scale = glm::vec3(s.x, s.y, s.z);
  const int index = static_cast<int>(sk.nodes.size());
  sk.nodes.push_back(n);
  order.push_back(node);
  for (unsigned i = 0; i < node->mNumChildren; ++i) flattenNodes(node->mChildren[i], index, sk, order, depth + 1);
}

void growBounds(PendingScene& p, const glm::vec3& v, bool& first) {
  if (first) {
    p.min = p.max = v;
    first = false;
  }
  p.min = glm::min(p.min, v);
  p.max = glm::max(p.max, v);
}

// The meshes of one scene into buffers: rigid meshes in their nodes' places, skinned meshes with
// their bones mapped onto the scene's skeleton.
void buildMeshes(PendingScene& p) {
  const aiScene* scene = p.scene;
  auto sk = std::make_shared<Skeleton>();
  std::vector<const aiNode*> order;
  flattenNodes(scene->mRootNode, -1, *sk, order, 0);
  std::vector<glm::mat4> global(sk->nodes.size());
  for (size_t i = 0; i < sk->nodes.size(); ++i) {
    const Skeleton::Node& n = sk->nodes[i];
    const glm::mat4 local = composeTRS(n.translation, n.rotation, n.scale);
    global[i] = n.parent >= 0 ? global[static_cast<size_t>(n.parent)] * local : local;
  }
  size_t total = 0;
  std::vector<std::pair<size_t, bool>> built;  // cpu index, skinned
  for (size_t ni = 0; ni < order.size(); ++ni) {
    const aiNode* node = order[ni];
    for (unsigned k = 0; k < node->mNumMeshes; ++k) {
      const unsigned mi = node->mMeshes[k];
      if (mi >= scene->mNumMeshes) continue;
      const aiMesh* m = scene->mMeshes[mi];
      if (m == nullptr || m->mNumVertices == 0 || total + m->mNumVertices > kMaxVerticesPerScene) continue;
      total += m->mNumVertices;
      const bool skinned = m->HasBones();
      PendingScene::CpuMesh cpu;
      cpu.vertices.resize(m->mNumVertices);
      const glm::mat4& g = global[ni];
      const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(g)));
      for (unsigned v = 0; v < m->mNumVertices; ++v) {
        Vertex& out = cpu.vertices[v];
        std::memset(&out, 0, sizeof out);
        glm::vec3 pos(m->mVertices[v].x, m->mVertices[v].y, m->mVertices[v].z);
        glm::vec3 nrm = m->HasNormals() ? glm::vec3(m->mNormals[v].x, m->mNormals[v].y, m->mNormals[v].z)
                                        : glm::vec3(0.0f, 1.0f, 0.0f);
        if (!skinned) {
          pos = glm::vec3(g * glm::vec4(pos, 1.0f));
          nrm = nm * nrm;
        }
        std::memcpy(out.pos, &pos[0], 12);
        std::memcpy(out.normal, &nrm[0], 12);
        if (m->HasTextureCoords(0)) {
          out.uv[0] = m->mTextureCoords[0][v].x;
          out.uv[1] = m->mTextureCoords[0][v].y;
        }
      }
      if (skinned) {
        for (unsigned b = 0; b < m->mNumBones; ++b) {
          const aiBone* bone = m->mBones[b];
          if (bone == nullptr) continue;
          const int node = sk->findNode(bone->mName.C_Str());
          if (node < 0) continue;
          int index = -1;
          for (size_t j = 0; j < sk->boneNode.size(); ++j)
            if (sk->boneNode[j] == node) index = static_cast<int>(j);
          if (index < 0) {
            if (sk->boneNode.size() >= static_cast<size_t>(kMaxBones)) continue;
            index = static_cast<int>(sk->boneNode.size());
            sk->boneNode.push_back(node);
            sk->boneOffset.push_back(toGlm(bone->mOffsetMatrix));
          }
          for (unsigned w = 0; w < bone->mNumWeights; ++w) {
            const aiVertexWeight& vw = bone->mWeights[w];
            if (vw.mVertexId >= m->mNumVertices) continue;
            Vertex& out = cpu.vertices[vw.mVertexId];
            for (int s = 0; s < 4; ++s) {
              if (out.weights[s] != 0.0f) continue;
              out.bones[s] = static_cast<float>(index);
              out.weights[s] = vw.mWeight;
              break;
            }
          }
        }
        for (Vertex& v : cpu.vertices) {
          const float sum = v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3];
          if (sum > 0.0f)
            for (float& w : v.weights) w /= sum;
        }
      }
      for (unsigned f = 0; f < m->mNumFaces; ++f) {
        const aiFace& face = m->mFaces[f];
        if (face.mNumIndices != 3) continue;
        if (face.mIndices[0] >= m->mNumVertices || face.mIndices[1] >= m->mNumVertices ||
            face.mIndices[2] >= m->mNumVertices)
          continue;
        cpu.indices.insert(cpu.indices.end(), face.mIndices, face.mIndices + 3);
      }
      const TexturesSet textures = m->mMaterialIndex < p.materials.size() ? p.materials[m->mMaterialIndex] : TexturesSet{};
      p.meshes.push_back(std::make_unique<MeshImpl>(cpu.vertices, cpu.indices, textures,
                                                    static_cast<int>(m->mMaterialIndex), skinned));
      built.emplace_back(p.cpu.size(), skinned);
      p.cpu.push_back(std::move(cpu));
    }
  }
  // The bounding box of the rest pose.
  const std::vector<glm::mat4> rest = sk->restPose();
  bool first = true;
  for (const auto& [index, skinned] : built) {
    for (const Vertex& v : p.cpu[index].vertices) {
      glm::vec4 pos(v.pos[0], v.pos[1], v.pos[2], 1.0f);
      if (skinned) {
        glm::mat4 skin(0.0f);
        float sum = 0.0f;
        for (int s = 0; s < 4; ++s) {
          const size_t b = static_cast<size_t>(v.bones[s]);
          if (v.weights[s] > 0.0f && b < rest.size()) {
            skin += rest[b] * v.weights[s];
            sum += v.weights[s];
          }
        }
        if (sum > 0.0f) pos = skin * pos;
      }
      growBounds(p, glm::vec3(pos), first);
    }
  }
  p.skeleton = std::move(sk);
}

std::unique_ptr<AnimationImpl> buildAnimation(const aiAnimation* a, const std::shared_ptr<const Skeleton>& sk) {
  const double tps = a->mTicksPerSecond > 0 ? a->mTicksPerSecond : 25.0;
  std::vector<Channel> channels;
  double lastKey = 0;
  for (unsigned c = 0; c < a->mNumChannels; ++c) {
    const aiNodeAnim* na = a->mChannels[c];
    if (na == nullptr) continue;
    const int node = sk->findNode(na->mNodeName.C_Str());
    if (node < 0) continue;
    Channel ch{node, {}, {}, {}};
    for (unsigned k = 0; k < na->mNumPositionKeys; ++k) {
      const aiVectorKey& key = na->mPositionKeys[k];
      ch.position.emplace_back(key.mTime / tps, glm::vec3(key.mValue.x, key.mValue.y, key.mValue.z));
    }
    for (unsigned k = 0; k < na->mNumRotationKeys; ++k) {
      const aiQuatKey& key = na->mRotationKeys[k];
      ch.rotation.emplace_back(key.mTime / tps, glm::quat(key.mValue.w, key.mValue.x, key.mValue.y, key.mValue.z));
    }
    for (unsigned k = 0; k < na->mNumScalingKeys; ++k) {
      const aiVectorKey& key = na->mScalingKeys[k];
      ch.scale.emplace_back(key.mTime / tps, glm::vec3(key.mValue.x, key.mValue.y, key.mValue.z));
    }
    // Keys in time order, whatever the file said.
    auto byTime = [](const auto& x, const auto& y) { return x.first < y.first; };
    std::stable_sort(ch.position.begin(), ch.position.end(), byTime);
    std::stable_sort(ch.rotation.begin(), ch.rotation.end(), byTime);
    std::stable_sort(ch.scale.begin(), ch.scale.end(), byTime);
    for (const auto* keys : {&ch.position, &ch.scale})
      if (!keys->empty()) lastKey = std::max(lastKey, keys->back().first);
    if (!ch.rotation.empty()) lastKey = std::max(lastKey, ch.rotation.back().first);
    channels.push_back(std::move(ch));
  }
  double duration = a->mDuration / tps;
  if (!(duration > 0) || duration > 1e6) duration = lastKey;
  return std::make_unique<AnimationImpl>(sk, std::move(channels), duration);
}

}  // namespace

namespace MaterialManager {

bool LoadMaterials(Assimp::IOSystem* archive) {
  try {
    auto* zip = dynamic_cast<ZipIOSystem*>(archive);
    if (zip == nullptr || !state().initialised) return false;
    bool any = false;
    for (const std::string& name : zip->entries()) {
      if (!isSceneFile(name)) continue;
      PendingScenePtr p(new PendingScene());
      p->file = name;
      p->importer = std::make_unique<Assimp::Importer>();
      p->importer->SetIOHandler(zip);
      p->scene = p->importer->ReadFile(name, aiProcess_Triangulate | aiProcess_GenSmoothNormals |
                                                 aiProcess_LimitBoneWeights | aiProcess_ValidateDataStructure);
      // The archive stays the caller's: the importer must not delete it.
      p->importer->SetIOHandler(nullptr);
      if (p->scene == nullptr || p->scene->mRootNode == nullptr) {
        logLine("%s: %s\n", name.c_str(), p->importer->GetErrorString());
        continue;
      }
      for (unsigned i = 0; i < p->scene->mNumMaterials; ++i) {
        const aiMaterial* mat = p->scene->mMaterials[i];
        aiColor4D colour(1.0f, 1.0f, 1.0f, 1.0f);
        if (mat && mat->Get(AI_MATKEY_BASE_COLOR, colour) != AI_SUCCESS)
          mat->Get(AI_MATKEY_COLOR_DIFFUSE, colour);
        TexturesSet set;
        set.tex[0] = colourTexture(colour);
        p->materials.push_back(set);
      }
      state().pending.push_back(std::move(p));
      any = true;
    }
    return any;
  } catch (...) {
    return false;
  }
}

void FreeRAM() {
  auto& pending = state().pending;
  for (auto& p : pending) {
    p->scene = nullptr;
    p->importer.reset();
  }
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [](const PendingScenePtr& p) { return p->cpu.empty(); }),
                pending.end());
}

}  // namespace MaterialManager

namespace VertexManager {

bool LoadVBO(Assimp::IOSystem*) {
  try {
    bool any = false;
    for (auto& p : state().pending) {
      if (p->vboLoaded || p->scene == nullptr) continue;
      buildMeshes(*p);
      p->vboLoaded = true;
      any = any || !p->meshes.empty();
    }
    return any;
  } catch (...) {
    return false;
  }
}

void FreeRAM() {
  auto& pending = state().pending;
  for (auto& p : pending) p->cpu.clear();
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [](const PendingScenePtr& p) { return p->scene == nullptr; }),
                pending.end());
}

}  // namespace VertexManager

namespace RE {

int LoadModels(Assimp::IOSystem*) {
  int added = 0;
  try {
    for (auto& p : state().pending) {
      if (p->taken || !p->vboLoaded || p->scene == nullptr || p->meshes.empty()) continue;
      auto model = std::make_unique<ModelImpl>();
      model->min = p->min;
      model->max = p->max;
      model->skeleton = p->skeleton;
      for (auto& m : p->meshes) {
        model->meshes.push_back(m.get());
        model->ownedMeshes.push_back(std::move(m));
      }
      p->meshes.clear();
      for (unsigned a = 0; a < p->scene->mNumAnimations; ++a) {
        if (p->scene->mAnimations[a] == nullptr) continue;
        auto anim = buildAnimation(p->scene->mAnimations[a], p->skeleton);
        model->animations.push_back(anim.get());
        keepAnimation(std::move(anim));
      }
      p->taken = true;
      state().models.push_back(std::move(model));
      ++added;
    }
  } catch (...) {
  }
  return added;
}

}  // namespace RE
}  // namespace ReZAX

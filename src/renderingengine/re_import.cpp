// Scenes from an archive into meshes, skeletons and animations, before anything goes to the GPU.
#include "renderingengine/re_import.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "renderingengine/re_zip_io.h"

namespace ReZAX {
namespace {

// Assimp matrices are row-major and glm's constructor takes columns, so a1, b1, c1, d1 becomes
// glm's first column.
glm::mat4 toGlm(const aiMatrix4x4& m) {
  return glm::mat4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4);
}

// Depth-first pre-order walk: a node is pushed before its children, so every parent index is
// smaller than its children's. buildCpuModel relies on this to build global matrices in one pass.
// order[i] is the aiNode of sk.nodes[i].
void flattenNodes(const aiNode* node, int parent, Skeleton& sk, std::vector<const aiNode*>& order, int depth,
                  bool& cut) {
  // Past depth 256 the branch is dropped without setting cut.
  if (node == nullptr || depth > 256) return;
  // Once the cap is reached, every later call returns here, so all the remaining nodes are left
  // out.
  if (sk.nodes.size() >= kMaxNodesPerScene) {
    cut = true;
    return;
  }
  Skeleton::Node n;
  n.name = node->mName.C_Str();
  n.parent = parent;
  aiVector3D s, p;
  aiQuaternion r;
  // The local matrix is split into scale, rotation and position. The rest pose is later rebuilt
  // from these with composeTRS.
  node->mTransformation.Decompose(s, r, p);
  n.translation = glm::vec3(p.x, p.y, p.z);
  // glm::quat takes w first.
  n.rotation = glm::quat(r.w, r.x, r.y, r.z);
  n.scale = glm::vec3(s.x, s.y, s.z);
  const int index = static_cast<int>(sk.nodes.size());
  sk.nodes.push_back(n);
  order.push_back(node);
  for (unsigned i = 0; i < node->mNumChildren; ++i)
    flattenNodes(node->mChildren[i], index, sk, order, depth + 1, cut);
}

// The first point sets both corners. Every later point only widens them.
void growBounds(CpuModel& p, const glm::vec3& v, bool& first) {
  if (first) {
    p.min = p.max = v;
    first = false;
  }
  p.min = glm::min(p.min, v);
  p.max = glm::max(p.max, v);
}

}  // namespace

// The meshes of one scene: rigid meshes in their nodes' places, skinned meshes with their bones
// mapped onto the scene's skeleton.
void buildCpuModel(const aiScene* scene, CpuModel& p, uint64_t vertexLimit) {
  // The output is reset first, so a null scene or root leaves an empty model rather than stale
  // data.
  p = CpuModel{};
  if (scene == nullptr || scene->mRootNode == nullptr) return;
  auto sk = std::make_shared<Skeleton>();
  std::vector<const aiNode*> order;
  flattenNodes(scene->mRootNode, -1, *sk, order, 0, p.nodesCut);
  sk->indexNames();
  // Maps a skeleton node to its bone slot, so meshes that share a bone share one slot and one
  // offset matrix across the scene.
  std::unordered_map<int, int> boneOfNode;
  std::vector<glm::mat4> global(sk->nodes.size());
  // Parents come before their children, so global[parent] is ready when it is read. For example,
  // node 1 under root 0 gets global[0] * local1.
  for (size_t i = 0; i < sk->nodes.size(); ++i) {
    const Skeleton::Node& n = sk->nodes[i];
    const glm::mat4 local = composeTRS(n.translation, n.rotation, n.scale);
    global[i] = n.parent >= 0 ? global[static_cast<size_t>(n.parent)] * local : local;
  }
  uint64_t total = 0;
  // order runs parallel to the skeleton's nodes, so global[ni] is the transform of the node that
  // holds these meshes.
  for (size_t ni = 0; ni < order.size(); ++ni) {
    const aiNode* node = order[ni];
    for (unsigned k = 0; k < node->mNumMeshes; ++k) {
      const unsigned mi = node->mMeshes[k];
      if (mi >= scene->mNumMeshes) continue;
      const aiMesh* m = scene->mMeshes[mi];
      if (m == nullptr || m->mNumVertices == 0) continue;
      // Only meshes with triangles or polygons are kept. aiProcess_Triangulate has already split
      // polygons into triangles.
      if ((m->mPrimitiveTypes & (aiPrimitiveType_TRIANGLE | aiPrimitiveType_POLYGON)) == 0) {
        ++p.pointOrLineMeshes;
        continue;
      }
      if (m->mNumAnimMeshes > 0) ++p.morphingMeshes;
      // A mesh that would pass the limit is refused whole, but a later smaller one may still fit.
      // With a limit of 1000 and 900 taken, a 200-vertex mesh is refused and a 50-vertex one kept.
      if (total + m->mNumVertices > vertexLimit) {
        p.verticesRefused += m->mNumVertices;
        continue;
      }
      total += m->mNumVertices;
      // Rigid meshes are moved into scene space here. Skinned ones stay in mesh space, where their
      // bones' offset matrices expect them.
      const bool skinned = m->HasBones();
      CpuMesh cpu;
      cpu.material = static_cast<int>(m->mMaterialIndex);
      cpu.skinned = skinned;
      cpu.vertices.resize(m->mNumVertices);
      const glm::mat4& g = global[ni];
      // The inverse-transpose keeps normals perpendicular to their surfaces under non-uniform
      // scale.
      const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(g)));
      for (unsigned v = 0; v < m->mNumVertices; ++v) {
        Vertex& out = cpu.vertices[v];
        // Zeroed so that unused bone slots, weights and texture coordinates read 0.
        std::memset(&out, 0, sizeof out);
        glm::vec3 pos(m->mVertices[v].x, m->mVertices[v].y, m->mVertices[v].z);
        glm::vec3 nrm = m->HasNormals() ? glm::vec3(m->mNormals[v].x, m->mNormals[v].y, m->mNormals[v].z)
                                        : glm::vec3(0.0f, 1.0f, 0.0f);
        if (!skinned) {
          pos = glm::vec3(g * glm::vec4(pos, 1.0f));
          nrm = nm * nrm;
        }
        // 12 bytes are three floats.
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
          // Bones are matched to skeleton nodes by name. A bone with no node of that name loses
          // all its weights.
          const int node = sk->findNode(bone->mName.C_Str());
          if (node < 0) continue;
          int index = -1;
          const auto known = boneOfNode.find(node);
          if (known != boneOfNode.end()) {
            index = known->second;
          } else {
            // Past kMaxBones a new bone gets no slot, and its weights are dropped.
            if (sk->boneNode.size() >= static_cast<size_t>(kMaxBones)) continue;
            index = static_cast<int>(sk->boneNode.size());
            boneOfNode.emplace(node, index);
            sk->boneNode.push_back(node);
            // The offset matrix comes from the first mesh that names this bone.
            sk->boneOffset.push_back(toGlm(bone->mOffsetMatrix));
          }
          for (unsigned w = 0; w < bone->mNumWeights; ++w) {
            const aiVertexWeight& vw = bone->mWeights[w];
            if (vw.mVertexId >= m->mNumVertices) continue;
            Vertex& out = cpu.vertices[vw.mVertexId];
            // Each influence takes the first slot whose weight is still 0. Past four influences
            // the rest are dropped; aiProcess_LimitBoneWeights trims them beforehand.
            for (int s = 0; s < 4; ++s) {
              if (out.weights[s] != 0.0f) continue;
              out.bones[s] = static_cast<float>(index);
              out.weights[s] = vw.mWeight;
              break;
            }
          }
        }
        // Weights are scaled to sum to 1: for example, 0.5 and 0.25 become 2/3 and 1/3. A vertex
        // with no weight keeps four zeros.
        for (Vertex& v : cpu.vertices) {
          const float sum = v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3];
          if (sum > 0.0f)
            for (float& w : v.weights) w /= sum;
        }
      }
      for (unsigned f = 0; f < m->mNumFaces; ++f) {
        const aiFace& face = m->mFaces[f];
        // Faces other than triangles, and faces with an index past the mesh's vertices, are
        // skipped. The indices kept are local to this mesh.
        if (face.mNumIndices != 3) continue;
        if (face.mIndices[0] >= m->mNumVertices || face.mIndices[1] >= m->mNumVertices ||
            face.mIndices[2] >= m->mNumVertices)
          continue;
        cpu.indices.insert(cpu.indices.end(), face.mIndices, face.mIndices + 3);
      }
      p.meshes.push_back(std::move(cpu));
    }
  }
  // The bounding box of the rest pose.
  const std::vector<glm::mat4> rest = sk->restPose();
  bool first = true;
  for (const CpuMesh& mesh : p.meshes) {
    for (const Vertex& v : mesh.vertices) {
      glm::vec4 pos(v.pos[0], v.pos[1], v.pos[2], 1.0f);
      if (mesh.skinned) {
        // Blends the rest-pose bone matrices by weight. Only weights with a valid bone index
        // count.
        glm::mat4 skin(0.0f);
        float sum = 0.0f;
        for (int s = 0; s < 4; ++s) {
          // Bone indices are stored as floats, so they are cast back to an index here.
          const size_t b = static_cast<size_t>(v.bones[s]);
          if (v.weights[s] > 0.0f && b < rest.size()) {
            skin += rest[b] * v.weights[s];
            sum += v.weights[s];
          }
        }
        // A skinned vertex with no usable weight keeps its mesh-space position.
        if (sum > 0.0f) pos = skin * pos;
      }
      growBounds(p, glm::vec3(pos), first);
    }
  }
  // The skeleton is moved out only after the bounds, which needed its rest pose.
  p.skeleton = std::move(sk);
}

// Converts key times from ticks to seconds. A rate outside 0.001 to 1e9 ticks per second is taken
// as 25, so a key at tick 50 lies at 2 s.
std::unique_ptr<AnimationImpl> buildAnimation(const aiAnimation* a, const std::shared_ptr<const Skeleton>& sk) {
  const double tps = a->mTicksPerSecond >= 1e-3 && a->mTicksPerSecond <= 1e9 ? a->mTicksPerSecond : 25.0;
  std::vector<Channel> channels;
  double lastKey = 0;
  // At most kMaxNodesPerScene channels are read. Channels for nodes missing from the skeleton are
  // skipped.
  for (unsigned c = 0; c < a->mNumChannels && c < kMaxNodesPerScene; ++c) {
    const aiNodeAnim* na = a->mChannels[c];
    if (na == nullptr) continue;
    const int node = sk->findNode(na->mNodeName.C_Str());
    if (node < 0) continue;
    Channel ch{node, {}, {}, {}};
    for (unsigned k = 0; k < na->mNumPositionKeys; ++k) {
      const aiVectorKey& key = na->mPositionKeys[k];
      if (!std::isfinite(key.mTime / tps)) continue;  // a key out of time cannot be ordered
      ch.position.emplace_back(key.mTime / tps, glm::vec3(key.mValue.x, key.mValue.y, key.mValue.z));
    }
    for (unsigned k = 0; k < na->mNumRotationKeys; ++k) {
      const aiQuatKey& key = na->mRotationKeys[k];
      if (!std::isfinite(key.mTime / tps)) continue;  // a key out of time cannot be ordered
      ch.rotation.emplace_back(key.mTime / tps, glm::quat(key.mValue.w, key.mValue.x, key.mValue.y, key.mValue.z));
    }
    for (unsigned k = 0; k < na->mNumScalingKeys; ++k) {
      const aiVectorKey& key = na->mScalingKeys[k];
      if (!std::isfinite(key.mTime / tps)) continue;  // a key out of time cannot be ordered
      ch.scale.emplace_back(key.mTime / tps, glm::vec3(key.mValue.x, key.mValue.y, key.mValue.z));
    }
    // Keys in time order, whatever the file said.
    auto byTime = [](const auto& x, const auto& y) { return x.first < y.first; };
    // A stable sort keeps the file's order among keys with equal times.
    std::stable_sort(ch.position.begin(), ch.position.end(), byTime);
    std::stable_sort(ch.rotation.begin(), ch.rotation.end(), byTime);
    std::stable_sort(ch.scale.begin(), ch.scale.end(), byTime);
    // lastKey ends as the latest key time of any kept channel.
    for (const auto* keys : {&ch.position, &ch.scale})
      if (!keys->empty()) lastKey = std::max(lastKey, keys->back().first);
    if (!ch.rotation.empty()) lastKey = std::max(lastKey, ch.rotation.back().first);
    channels.push_back(std::move(ch));
  }
  double duration = a->mDuration / tps;
  // The negated test also catches NaN. A zero, negative, NaN or longer-than-1e6-second duration
  // falls back to the last key's time.
  if (!(duration > 0) || duration > 1e6) duration = lastKey;
  return std::make_unique<AnimationImpl>(sk, std::move(channels), duration);
}

// The scene belongs to the importer and lives as long as the importer does.
const aiScene* importScene(Assimp::Importer& importer, ZipIOSystem* archive, const std::string& name) {
  importer.SetIOHandler(archive);
  const aiScene* scene = importer.ReadFile(name, aiProcess_Triangulate | aiProcess_GenSmoothNormals |
                                                     aiProcess_LimitBoneWeights | aiProcess_ValidateDataStructure);
  // The archive stays the caller's: the importer must not delete it.
  importer.SetIOHandler(nullptr);
  // A scene without a root node counts as a failure.
  return scene != nullptr && scene->mRootNode != nullptr ? scene : nullptr;
}

}  // namespace ReZAX

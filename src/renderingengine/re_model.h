#pragma once
// The library's models: meshes in GPU buffers, the skeleton their bones hang on, and animations
// sampled on that skeleton.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "renderingengine/rezax.h"

namespace ReZAX {

// One vertex as the programs read it: position, normal, texture coordinates, four bone indices
// (counted from the instance's first bone) and their weights.
struct Vertex {
  float pos[3];
  float normal[3];
  float uv[2];
  float bones[4];
  float weights[4];
};

// The node tree of a scene in parent-before-child order, and the bones that hang on its nodes.
struct Skeleton {
  struct Node {
    std::string name;
    int parent;  // -1 for the root
    glm::vec3 translation, scale;
    glm::quat rotation;
  };
  std::vector<Node> nodes;
  std::vector<int> boneNode;            // per bone, its node
  std::vector<glm::mat4> boneOffset;    // per bone, mesh space to bone space (inverse bind)
  int findNode(const std::string& name) const;  // the first node of that name, or -1
  void indexNames();  // after the nodes are all in: findNode by hash instead of a walk
  std::unordered_map<std::string, int> byName;
  // Per bone, the matrix of the rest pose (every node at its own transform).
  std::vector<glm::mat4> restPose() const;
};

struct Channel {
  int node;
  std::vector<std::pair<double, glm::vec3>> position;  // seconds, value
  std::vector<std::pair<double, glm::quat>> rotation;
  std::vector<std::pair<double, glm::vec3>> scale;
};

class AnimationImpl final : public Animation {
 public:
  AnimationImpl(std::shared_ptr<const Skeleton> skeleton, std::vector<Channel> channels, double duration)
      : skeleton_(std::move(skeleton)), channels_(std::move(channels)), duration_(duration) {}
  double GetDuration() const override { return duration_; }
  int GetBonesCount() const override { return static_cast<int>(skeleton_->boneNode.size()); }
  Animation* Split(int first, int last) const override;
  void UpdateUBO(double time, const glm::mat4& matrix, IUniformBlock* bones) const override;
  // The bone matrices at `time`, as UpdateUBO writes them before `matrix`.
  std::vector<glm::mat4> pose(double time) const;
  // The distinct key times of all channels, in order.
  std::vector<double> keyTimes() const;

 private:
  std::shared_ptr<const Skeleton> skeleton_;
  std::vector<Channel> channels_;
  double duration_;
};

class MeshImpl final : public MeshToDraw {
 public:
  MeshImpl(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices,
           const TexturesSet& textures, int material, bool skinned);
  ~MeshImpl();
  MeshImpl(const MeshImpl&) = delete;
  MeshImpl& operator=(const MeshImpl&) = delete;
  void Use(int slot) override;
  const TexturesSet& GetTexturesSet() const override { return textures_; }
  int GetMaterialIndex() const override { return material_; }
  unsigned GetVertexCount() const override { return vertexCount_; }
  bool IsSkinned() const override { return skinned_; }

 private:
  unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
  unsigned indexCount_ = 0, vertexCount_ = 0;
  TexturesSet textures_;
  int material_;
  bool skinned_;
};

class ModelImpl final : public Model {
 public:
  ~ModelImpl();
  void ResizeAnimationsList(size_t length) override;

  std::vector<std::unique_ptr<MeshImpl>> ownedMeshes;
  std::shared_ptr<const Skeleton> skeleton;
};

// Animations made by Split, kept until ReleaseAll.
void keepAnimation(std::unique_ptr<AnimationImpl> a);
void releaseKeptAnimations();
void releaseDefaultFont();

inline glm::mat4 composeTRS(const glm::vec3& t, const glm::quat& r, const glm::vec3& s) {
  glm::mat4 m = glm::mat4_cast(r);
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = glm::vec4(t, 1.0f);
  return m;
}

}  // namespace ReZAX

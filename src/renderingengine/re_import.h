#pragma once
// Scenes read from an archive, and what the library makes of them before anything goes to the
// GPU: vertices and indices per mesh, the skeleton, the rest pose's bounding box, the animations.
// Every index read from a scene is checked against what it indexes.
#include <memory>
#include <string>
#include <vector>

#include "renderingengine/re_model.h"
#include "renderingengine/re_state.h"

struct aiScene;
struct aiAnimation;
namespace Assimp {
class Importer;
}

namespace ReZAX {

class ZipIOSystem;

struct CpuMesh {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  int material = 0;
  bool skinned = false;
};

struct CpuModel {
  std::vector<CpuMesh> meshes;
  bool nodesCut = false;         // the scene had more than kMaxNodesPerScene nodes: the rest left out
  uint64_t verticesRefused = 0;  // vertices of meshes left out for the vertex limit
  unsigned pointOrLineMeshes = 0;  // meshes of points or lines, left out (only triangles are drawn)
  unsigned morphingMeshes = 0;     // meshes with morph targets, drawn in their base shape
  std::shared_ptr<Skeleton> skeleton;
  glm::vec3 min{0.0f}, max{0.0f};
};

// Reads the scene file `name` of the archive with the importer (which keeps it); null on failure
// (the importer's error string says why).
const aiScene* importScene(Assimp::Importer& importer, ZipIOSystem* archive, const std::string& name);
// Past vertexLimit vertices, the scene's further meshes are left out.
void buildCpuModel(const aiScene* scene, CpuModel& out, uint64_t vertexLimit = kMaxVerticesPerArchive);
std::unique_ptr<AnimationImpl> buildAnimation(const aiAnimation* animation,
                                              const std::shared_ptr<const Skeleton>& skeleton);

}  // namespace ReZAX

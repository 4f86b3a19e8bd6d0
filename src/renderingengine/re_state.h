#pragma once
// The library's state: one set per process, used on the thread that owns the host's context.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "renderingengine/re_uniform_block.h"
#include "renderingengine/rezax.h"

namespace ReZAX {

struct Program {
  unsigned id = 0;
  int slotLocation = -1;
};

class ModelImpl;
class MeshImpl;
struct PendingScene;
// Scenes are defined by the loader alone (they hold Assimp's importer).
struct PendingSceneDeleter {
  void operator()(PendingScene* p) const;
};
using PendingScenePtr = std::unique_ptr<PendingScene, PendingSceneDeleter>;

// What one archive, and one table (everything loaded until ReleaseAll), may make the library hold.
// An archive comes from a downloaded table: past a cap the rest is refused with a log line.
constexpr size_t kMaxScenesPerArchive = 64;
constexpr size_t kMaxModelsPerTable = 512;
constexpr uint64_t kMaxVerticesPerArchive = 4u << 20;
constexpr uint64_t kMaxVerticesPerTable = 8u << 20;
constexpr uint64_t kMaxPictureBytesPerArchive = 128u << 20;  // decoded RGBA
constexpr uint64_t kMaxPictureBytesPerTable = 256u << 20;
constexpr size_t kMaxNodesPerScene = 16384;

// What the archive being loaded has used of its caps.
struct ArchiveBudget {
  size_t scenes = 0;
  uint64_t vertices = 0;
  uint64_t pictureBytes = 0;
};

struct EngineState {
  bool initialised = false;
  std::map<std::string, Program> programs;  // by group name
  std::unique_ptr<UniformBlock> common, bones;
  std::vector<std::unique_ptr<BonesView>> boneViews;  // by first bone, made on demand
  std::vector<std::unique_ptr<ModelImpl>> models;
  std::vector<PendingScenePtr> pending;  // archive scenes between the loading steps
  std::map<uint32_t, unsigned> colourTextures;         // 1x1 textures by RGBA value
  std::vector<unsigned> pictureTextures;               // textures made from the materials' pictures
  unsigned bindCount = 0;                              // bindings made by MeshToDraw::Use
  ArchiveBudget archive;                               // the archive being loaded
  uint64_t tableVertices = 0, tablePictureBytes = 0;   // everything loaded since ReleaseAll
};

EngineState& state();
// The program for a mesh: skinned meshes use "DOTA2", rigid ones "ZAX", each falling back on the
// other group when its own is missing. Null when neither is registered.
const Program* programFor(bool skinned);
// Appends a line to the log, when one is started.
void logLine(const char* format, ...);
// Bindings made by MeshToDraw::Use since the last ReleaseAll (statistics for tests and benchmarks).
unsigned bindCount();

}  // namespace ReZAX

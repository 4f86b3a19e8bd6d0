#pragma once
// The library's state: one set per process, used on the thread that owns the host's context.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/re_uniform_block.h"
#include "engine/rezax.h"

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

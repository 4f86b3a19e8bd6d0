// Loading an archive's models in three steps, as the caller drives them: the scenes and their
// materials, then the vertex buffers, then the models with their skeletons and animations; the
// two FreeRAM calls drop the CPU copies.
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "renderingengine/re_gl.h"
#include "renderingengine/re_model.h"
#include "renderingengine/re_state.h"
#include "renderingengine/re_texture.h"
#include "renderingengine/re_import.h"
#include "renderingengine/re_zip_io.h"

namespace ReZAX {

// One scene file as it goes through the three loading steps. The importer owns scene. materials is
// built by LoadMaterials, cpu and meshes by LoadVBO. LoadModels moves the meshes into a model and
// sets taken.
struct PendingScene {
  std::string file;
  std::unique_ptr<Assimp::Importer> importer;
  const aiScene* scene = nullptr;
  std::vector<TexturesSet> materials;  // per material of the scene
  CpuModel cpu;
  std::vector<std::unique_ptr<MeshImpl>> meshes;
  bool vboLoaded = false;
  bool taken = false;
};

// Defined here, where PendingScene is a complete type, so the delete runs its full destructor.
void PendingSceneDeleter::operator()(PendingScene* p) const { delete p; }

namespace {

// Compares the suffix without regard to case: "Model.GLB" and "a.gltf" pass, and "a.obj" does not.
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

}  // namespace

namespace MaterialManager {

// Starts a fresh archive budget, then imports each glTF entry and resolves its materials'
// textures. Returns true if at least one scene was imported. Needs RE::Init first and an archive
// that is a ZipIOSystem.
bool LoadMaterials(Assimp::IOSystem* archive) {
  try {
    auto* zip = dynamic_cast<ZipIOSystem*>(archive);
    if (zip == nullptr || !state().initialised) return false;
    EngineState& s = state();
    s.archive = ArchiveBudget{};
    bool any = false;
    MaterialTextures textures(*zip);
    for (const std::string& name : zip->entries()) {
      if (!isSceneFile(name)) continue;
      // Checked before counting, and break stops the whole archive. Scenes that fail to import
      // still use up the scene count, and pending scenes count against the model table.
      if (s.archive.scenes >= kMaxScenesPerArchive || s.models.size() + s.pending.size() >= kMaxModelsPerTable) {
        logLine("%s: refused, the archive holds more than %u scenes or the table more than %u models\n", name.c_str(),
                unsigned(kMaxScenesPerArchive), unsigned(kMaxModelsPerTable));
        break;
      }
      ++s.archive.scenes;
      // A scene that fails to import is dropped with its pointer when the loop continues.
      PendingScenePtr p(new PendingScene());
      p->file = name;
      p->importer = std::make_unique<Assimp::Importer>();
      p->scene = importScene(*p->importer, zip, name);
      if (p->scene == nullptr) {
        logLine("%s: %s\n", name.c_str(), p->importer->GetErrorString());
        continue;
      }
      // One set per material, in scene order, so a mesh's material index picks its set in LoadVBO.
      for (unsigned i = 0; i < p->scene->mNumMaterials; ++i) {
        TexturesSet set;
        set.tex[0] = textures.textureFor(*p->scene, name, p->scene->mMaterials[i]);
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

// Drops every importer, and with it every scene. Then it keeps only the scenes whose CPU meshes
// were built. LoadModels skips scenes whose pointer is null, so it has to run before this.
void FreeRAM() {
  auto& pending = state().pending;
  for (auto& p : pending) {
    p->scene = nullptr;
    p->importer.reset();
  }
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [](const PendingScenePtr& p) { return p->cpu.meshes.empty(); }),
                pending.end());
}

}  // namespace MaterialManager

namespace VertexManager {

// Builds the CPU meshes and then the mesh objects for each imported scene not yet done. Returns
// true if any scene gave a mesh.
bool LoadVBO(Assimp::IOSystem*) {
  try {
    bool any = false;
    for (auto& p : state().pending) {
      if (p->vboLoaded || p->scene == nullptr) continue;
      EngineState& s = state();
      // The limit is whichever budget has less left. With 500 vertices left for the archive and
      // 200 for the table, it is 200.
      const uint64_t limit = std::min(kMaxVerticesPerArchive - s.archive.vertices, kMaxVerticesPerTable - s.tableVertices);
      buildCpuModel(p->scene, p->cpu, limit);
      if (p->cpu.nodesCut)
        logLine("%s: more than %u nodes; the rest are left out\n", p->file.c_str(), unsigned(kMaxNodesPerScene));
      if (p->cpu.pointOrLineMeshes > 0)
        logLine("%s: %u meshes of points or lines refused: only triangles are drawn\n", p->file.c_str(),
                p->cpu.pointOrLineMeshes);
      if (p->cpu.morphingMeshes > 0)
        logLine("%s: %u meshes with morph targets are drawn in their base shape: morph targets are not shown\n",
                p->file.c_str(), p->cpu.morphingMeshes);
      // Reported only when nothing was refused for one of the reasons logged above.
      if (p->cpu.meshes.empty() && p->cpu.pointOrLineMeshes == 0 && p->cpu.verticesRefused == 0)
        logLine("%s: no mesh to draw\n", p->file.c_str());
      if (p->cpu.verticesRefused > 0)
        logLine("%s: %llu vertices refused: an archive may hold %llu and a table %llu\n", p->file.c_str(),
                static_cast<unsigned long long>(p->cpu.verticesRefused),
                static_cast<unsigned long long>(kMaxVerticesPerArchive),
                static_cast<unsigned long long>(kMaxVerticesPerTable));
      // Only the vertices of accepted meshes are charged to the archive and table budgets.
      for (const CpuMesh& m : p->cpu.meshes) {
        s.archive.vertices += m.vertices.size();
        s.tableVertices += m.vertices.size();
      }
      for (const CpuMesh& m : p->cpu.meshes) {
        // A material index with no set gets an empty TexturesSet.
        const TexturesSet textures = static_cast<size_t>(m.material) < p->materials.size()
                                         ? p->materials[static_cast<size_t>(m.material)]
                                         : TexturesSet{};
        p->meshes.push_back(std::make_unique<MeshImpl>(m.vertices, m.indices, textures, m.material, m.skinned));
      }
      // Set even when no mesh was made, so the scene is not built again.
      p->vboLoaded = true;
      any = any || !p->meshes.empty();
    }
    return any;
  } catch (...) {
    return false;
  }
}

// Drops every CPU copy, then removes the scenes whose importer is already gone.
void FreeRAM() {
  auto& pending = state().pending;
  for (auto& p : pending) p->cpu = CpuModel{};
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [](const PendingScenePtr& p) { return p->scene == nullptr; }),
                pending.end());
}

}  // namespace VertexManager

namespace RE {

// Turns each scene that went through LoadVBO into a model and moves the mesh ownership into it.
// Returns the number added; an exception ends the loop but keeps the count so far.
int LoadModels(Assimp::IOSystem*) {
  int added = 0;
  try {
    for (auto& p : state().pending) {
      if (p->taken || !p->vboLoaded || p->scene == nullptr || p->meshes.empty()) continue;
      auto model = std::make_unique<ModelImpl>();
      model->min = p->cpu.min;
      model->max = p->cpu.max;
      model->skeleton = p->cpu.skeleton;
      for (auto& m : p->meshes) {
        model->meshes.push_back(m.get());
        model->ownedMeshes.push_back(std::move(m));
      }
      p->meshes.clear();
      // Animations come from the scene itself, so this step needs the scene still held.
      for (unsigned a = 0; a < p->scene->mNumAnimations; ++a) {
        if (p->scene->mAnimations[a] == nullptr) continue;
        auto anim = buildAnimation(p->scene->mAnimations[a], p->cpu.skeleton);
        model->animations.push_back(anim.get());
        // The model keeps only a raw pointer. Ownership goes to keepAnimation until
        // releaseKeptAnimations.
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

// A model archive as a table may carry it: every entry opened and read through the library's file
// access, every scene file imported, turned into meshes and a skeleton, every material's picture
// read, and each animation posed at its start, middle and end, whole and split; what the library
// keeps stays within its caps.
#include <assimp/IOStream.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "renderingengine/re_import.h"
#include "renderingengine/re_picture.h"
#include "renderingengine/re_zip_io.h"

namespace {

// Catches every bone written, as the bone block would.
class Sink final : public ReZAX::IUniformBlock {
 public:
  void Upload() override {}
  void* GetUniformMemoryAdress(const char* name) override {
    return ++calls_ <= 64 && name ? static_cast<void*>(m_) : nullptr;
  }
  bool SetUniform(const char*, const glm::mat4&) override { return false; }
  bool SetUniform(const char*, const glm::vec4&) override { return false; }
  size_t GetSize() const override { return sizeof m_; }

 private:
  int calls_ = 0;
  float m_[16];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<ReZAX::ZipIOSystem> zip(ReZAX::ZipIOSystem::open(data, size));
  if (!zip) return 0;
  std::vector<uint8_t> buffer(4096);
  for (const std::string& name : zip->entries()) {
    if (!zip->Exists(name.c_str())) __builtin_trap();
    Assimp::IOStream* s = zip->Open(name.c_str(), "rb");
    if (s) {
      while (s->Read(buffer.data(), 1, buffer.size()) > 0) {
      }
      zip->Close(s);
    }
    if (name.size() < 5) continue;
    Assimp::Importer importer;
    const aiScene* scene = ReZAX::importScene(importer, zip.get(), name);
    if (!scene) continue;
    ReZAX::CpuModel model;
    ReZAX::buildCpuModel(scene, model);
    // The caps hold whatever the archive says.
    uint64_t vertices = 0;
    for (const ReZAX::CpuMesh& m : model.meshes) {
      vertices += m.vertices.size();
      for (uint32_t i : m.indices)
        if (i >= m.vertices.size()) __builtin_trap();
    }
    if (vertices > ReZAX::kMaxVerticesPerArchive) __builtin_trap();
    if (model.skeleton && (model.skeleton->nodes.size() > ReZAX::kMaxNodesPerScene ||
                           model.skeleton->boneNode.size() > static_cast<size_t>(ReZAX::kMaxBones)))
      __builtin_trap();
    for (unsigned m = 0; m < scene->mNumMaterials; ++m) {
      const ReZAX::MaterialLook look = ReZAX::materialLook(scene->mMaterials[m]);
      ReZAX::Picture picture;
      std::string why;
      if (look.picture.empty() || !ReZAX::readPicture(*scene, *zip, name, look.picture, picture, why)) continue;
      if (picture.rgba.size() != static_cast<size_t>(picture.width) * picture.height * 4 ||
          picture.rgba.size() > ReZAX::kMaxPicturePixels * 4)
        __builtin_trap();
      ReZAX::tint(picture, look.colour);
    }
    if (!model.skeleton) continue;
    for (unsigned a = 0; a < scene->mNumAnimations && a < 4; ++a) {
      auto anim = ReZAX::buildAnimation(scene->mAnimations[a], model.skeleton);
      if (!anim) continue;
      Sink sink;
      for (double t : {0.0, anim->GetDuration() / 2, anim->GetDuration()}) anim->UpdateUBO(t, glm::mat4(1.0f), &sink);
      anim->Split(2, 3);
    }
    ReZAX::releaseKeptAnimations();
  }
  return 0;
}

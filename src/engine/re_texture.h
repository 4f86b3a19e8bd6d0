#pragma once
// A material's colour texture: its base colour picture multiplied by its base colour, or a 1x1
// texture of that colour when it has no picture or the picture cannot be read (the log says why).
#include <map>
#include <string>

struct aiScene;
struct aiMaterial;

namespace ReZAX {

class ZipIOSystem;

// The textures made for one archive's materials, shared by materials with the same picture and
// colour. The textures live until RE::ReleaseAll.
class MaterialTextures {
 public:
  MaterialTextures(const aiScene& scene, ZipIOSystem& archive, const std::string& sceneFile)
      : scene_(scene), archive_(archive), sceneFile_(sceneFile) {}
  unsigned textureFor(const aiMaterial* material);

 private:
  const aiScene& scene_;
  ZipIOSystem& archive_;
  std::string sceneFile_;
  std::map<std::string, unsigned> made_;  // by picture path, colour and wrapping
};

// A 1x1 texture of one colour (RGBA in 0..1), shared by every material of that colour.
unsigned colourTexture(const float rgba[4]);

}  // namespace ReZAX

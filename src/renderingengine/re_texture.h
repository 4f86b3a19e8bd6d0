#pragma once
// A material's colour texture: its base colour picture multiplied by its base colour, or a 1x1
// texture of that colour when it has no picture or the picture cannot be read (the log says why).
#include <map>
#include <string>

#include "renderingengine/re_picture.h"

struct aiScene;
struct aiMaterial;

namespace ReZAX {

class ZipIOSystem;

// The textures made for one archive's materials, shared by materials with the same picture and
// colour, in one scene or in several: a picture file that many scenes show is decoded once. The
// textures live until RE::ReleaseAll.
class MaterialTextures {
 public:
  explicit MaterialTextures(ZipIOSystem& archive) : archive_(archive) {}
  // The texture of `material` of `scene`, the archive's file `sceneFile`.
  unsigned textureFor(const aiScene& scene, const std::string& sceneFile, const aiMaterial* material);

 private:
  struct Decoded {
    bool ok = false;
    Picture picture;
    std::string why;
  };
  // The picture at path, decoded once for all the scenes and colours it is shown in, within the
  // archive's and the table's caps; null with the reason.
  const Picture* decoded(const aiScene& scene, const std::string& sceneFile, const std::string& source,
                         const std::string& path, std::string& why);
  ZipIOSystem& archive_;
  std::map<std::string, unsigned> made_;    // by picture source, colour and wrapping
  std::map<std::string, Decoded> decoded_;  // by picture source (pictureSource)
};

// Halves the picture (2 x 2 pixels averaged) until neither side exceeds maxSide; false when it
// was already small enough.
bool shrinkToFit(Picture& picture, int maxSide);

// A 1x1 texture of one colour (RGBA in 0..1), shared by every material of that colour.
unsigned colourTexture(const float rgba[4]);

}  // namespace ReZAX

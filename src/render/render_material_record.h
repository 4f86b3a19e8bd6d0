#pragma once
// The material record of a texture: what the table's author says about a surface beyond the
// host's colours (normal and specular maps, height mapping, shininess, specular colour and
// balance, latitude-longitude environment mapping). One per texture of the catalogue, same index.
#include <cstdint>

namespace render {

struct Material {
  double heightMap_scale = 0;
  double heightMap_bias = 0;
  double shininess = -1;        // below -0.99: the host's shininess
  double specularLevel = 1;
  double specularBalance = -1;  // below -0.99: the "Specular color" setting
  double specularColorRed = 1, specularColorGreen = 1, specularColorBlue = 1;
  uint32_t normalMap = 0;       // texture name, 0 none
  uint32_t specularMap = 0;
  int32_t latlong = 0;
  double latlongRotation = 0;   // seconds per turn
};

// The record of untextured draws and of textures without one.
inline const Material& defaultMaterial() {
  static const Material m{};
  return m;
}

// Whether a record differs from the defaults in anything the program choice reads.
inline bool isDefaultMaterial(const Material& m) {
  return m.latlong == 0 && m.normalMap == 0 && m.specularMap == 0;
}

}  // namespace render

#pragma once
// Materials' pictures as the library reads them, before anything goes to the GPU: PNG and JPEG
// files of the archive or embedded in the scene, decoded into 8-bit RGBA within fixed size limits.
#include <cstdint>
#include <string>
#include <vector>

struct aiScene;
struct aiMaterial;

namespace ReZAX {

class ZipIOSystem;

// 8-bit RGBA pixels, bottom row first (as OpenGL takes them).
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// The largest picture side and pixel count read; larger pictures are refused before any memory is
// taken for them.
constexpr int kMaxPictureSide = 8192;
constexpr uint64_t kMaxPicturePixels = 16u * 1024u * 1024u;

// Decodes a PNG or a JPEG file, told apart by their first bytes; false with the reason.
bool decodePicture(const uint8_t* data, size_t size, Picture& out, std::string& why);
bool decodePng(const uint8_t* data, size_t size, Picture& out, std::string& why);
bool isJpeg(const uint8_t* data, size_t size);
bool decodeJpeg(const uint8_t* data, size_t size, Picture& out, std::string& why);

// What a material shows: its base colour (RGBA in 0..1), the path of its base colour picture
// (empty when it has none) and how the picture continues beyond its edges, across and down.
enum class Wrap { Repeat, Clamp, Mirror };
struct MaterialLook {
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  std::string picture;
  Wrap wrap[2] = {Wrap::Repeat, Wrap::Repeat};
};
MaterialLook materialLook(const aiMaterial* material);

// Reads the picture `path` of a material of `scene` (the file `sceneFile` of the archive): a
// picture embedded in the scene, or a file of the archive beside the scene file or from its root.
bool readPicture(const aiScene& scene, ZipIOSystem& archive, const std::string& sceneFile, const std::string& path,
                 Picture& out, std::string& why);

// What names the picture `path` of `scene` across the archive's scenes, so that scenes sharing a
// picture file share its decoding: the archive's entry that readPicture reads, or, for a picture
// embedded in the scene (or one the archive lacks), the scene file and the path.
std::string pictureSource(const aiScene& scene, ZipIOSystem& archive, const std::string& sceneFile,
                          const std::string& path);

// Multiplies every pixel by the colour.
void tint(Picture& picture, const float colour[4]);

}  // namespace ReZAX

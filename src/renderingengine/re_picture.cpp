/*
 * Turns a material's picture into bottom-row-first 8-bit RGBA for the GPU. readPicture first looks
 * for a picture embedded in the Assimp scene, else for an entry of the zip archive beside the
 * scene file or at its root. decodePicture then picks libpng's simplified API or the JPEG decoder
 * by the leading bytes, and sizeAllowed refuses oversized pictures before their pixel buffer is
 * allocated. materialLook gathers the colour, picture path and wrap modes that pictureSource and
 * tint use afterwards.
 */
#include "renderingengine/re_picture.h"

#include <assimp/IOStream.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "renderingengine/re_zip_io.h"

namespace ReZAX {
namespace {

// The sides are checked before the product, so by then each is at most kMaxPictureSide and the
// 64-bit product cannot overflow; 4096 x 4096 = 16777216 passes exactly, 8192 x 8192 is refused.
bool sizeAllowed(uint64_t width, uint64_t height, std::string& why) {
  if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
      width * height > kMaxPicturePixels) {
    why = "picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is too large";
    return false;
  }
  return true;
}

bool isPng(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return data != nullptr && size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

// Plain texels of an embedded picture, top row first.
bool copyTexels(const aiTexture& t, Picture& out, std::string& why) {
  if (t.pcData == nullptr || !sizeAllowed(t.mWidth, t.mHeight, why)) return false;
  Picture p;
  p.width = static_cast<int>(t.mWidth);
  p.height = static_cast<int>(t.mHeight);
  p.rgba.resize(static_cast<size_t>(static_cast<uint64_t>(t.mWidth) * t.mHeight * 4));
  for (unsigned y = 0; y < t.mHeight; ++y)
    for (unsigned x = 0; x < t.mWidth; ++x) {
      const aiTexel& s = t.pcData[static_cast<size_t>(y) * t.mWidth + x];
      // Source row y lands on destination row height-1-y, so with a height of 4 row 0 becomes row
      // 3, giving the bottom-first order of Picture.
      uint8_t* d = &p.rgba[(static_cast<size_t>(t.mHeight - 1 - y) * t.mWidth + x) * 4];
      d[0] = s.r;
      d[1] = s.g;
      d[2] = s.b;
      d[3] = s.a;
    }
  out = std::move(p);
  return true;
}

}  // namespace

bool decodePng(const uint8_t* data, size_t size, Picture& out, std::string& why) {
  if (!isPng(data, size)) {
    why = "not a PNG file";
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    why = image.message;
    return false;
  }
  // The header is read by now, so the image must be freed on this path too.
  if (!sizeAllowed(image.width, image.height, why)) {
    png_image_free(&image);
    return false;
  }
  // Setting the format after the header read makes finish_read convert any PNG colour type to
  // RGBA.
  image.format = PNG_FORMAT_RGBA;
  Picture p;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.rgba.resize(static_cast<size_t>(static_cast<uint64_t>(image.width) * image.height * 4));
  // A negative stride stores the rows bottom first.
  const png_int_32 stride = -static_cast<png_int_32>(image.width * 4);
  if (!png_image_finish_read(&image, nullptr, p.rgba.data(), stride, nullptr)) {
    why = image.message;
    png_image_free(&image);
    return false;
  }
  // `out` is only assigned on success; every failing path leaves it unchanged.
  out = std::move(p);
  return true;
}

bool decodePicture(const uint8_t* data, size_t size, Picture& out, std::string& why) {
  if (isJpeg(data, size)) return decodeJpeg(data, size, out, why);
  if (isPng(data, size)) return decodePng(data, size, out, why);
  why = "neither a PNG nor a JPEG file";
  return false;
}

MaterialLook materialLook(const aiMaterial* material) {
  MaterialLook look;
  if (material == nullptr) return look;
  aiColor4D c(1.0f, 1.0f, 1.0f, 1.0f);
  // Base colour wins over diffuse; when neither is set the colour stays opaque white.
  if (material->Get(AI_MATKEY_BASE_COLOR, c) != AI_SUCCESS) material->Get(AI_MATKEY_COLOR_DIFFUSE, c);
  const float colour[4] = {c.r, c.g, c.b, c.a};
  // NaN or infinite channels become 1, the rest are clamped, so 1.3 gives 1 and -0.2 gives 0.
  for (int i = 0; i < 4; ++i) look.colour[i] = std::isfinite(colour[i]) ? std::clamp(colour[i], 0.0f, 1.0f) : 1.0f;
  aiString path;
  // Only picture index 0 is taken, the base colour one in preference to the diffuse one.
  if (material->GetTexture(aiTextureType_BASE_COLOR, 0, &path) == AI_SUCCESS ||
      material->GetTexture(aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS)
    look.picture = path.C_Str();
  // Axis 0 is U (across), axis 1 is V (down); a mode found on the base colour type stops the
  // search before diffuse.
  for (int axis = 0; axis < 2; ++axis) {
    int mode = aiTextureMapMode_Wrap;
    for (aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE}) {
      const aiReturn found = axis ? material->Get(AI_MATKEY_MAPPINGMODE_V(type, 0), mode)
                                  : material->Get(AI_MATKEY_MAPPINGMODE_U(type, 0), mode);
      if (found == AI_SUCCESS) break;
    }
    // Every mode other than Clamp and Mirror, including the Wrap default, gives Repeat.
    look.wrap[axis] = mode == aiTextureMapMode_Clamp ? Wrap::Clamp
                      : mode == aiTextureMapMode_Mirror ? Wrap::Mirror
                                                        : Wrap::Repeat;
  }
  return look;
}

namespace {

// The archive's entry for a picture file of the scene `sceneFile`: beside the scene file, else from
// the archive's root; empty when there is none.
std::string archiveEntry(ZipIOSystem& archive, const std::string& sceneFile, const std::string& path) {
  // For "models/car.fbx" and "tex/a.png" the tries are "models/tex/a.png", then "tex/a.png"; a
  // scene file without a slash tries the same name twice.
  const size_t slash = sceneFile.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : sceneFile.substr(0, slash + 1);
  for (const std::string& name : {folder + path, path})
    if (archive.Exists(name.c_str())) return name;
  return std::string();
}

}  // namespace

bool readPicture(const aiScene& scene, ZipIOSystem& archive, const std::string& sceneFile, const std::string& path,
                 Picture& out, std::string& why) {
  if (const aiTexture* t = scene.GetEmbeddedTexture(path.c_str())) {
    // A height of 0 marks a compressed file kept whole, with mWidth holding its byte count;
    // otherwise pcData holds mWidth x mHeight texels.
    if (t->mHeight == 0) return decodePicture(reinterpret_cast<const uint8_t*>(t->pcData), t->mWidth, out, why);
    return copyTexels(*t, out, why);
  }
  const std::string name = archiveEntry(archive, sceneFile, path);
  if (name.empty()) {
    why = "no file " + path + " in the archive";
    return false;
  }
  Assimp::IOStream* file = archive.Open(name.c_str(), "rb");
  if (file == nullptr) {
    why = "cannot read " + name;
    return false;
  }
  std::vector<uint8_t> bytes(file->FileSize());
  // An empty file skips the read and then fails in decodePicture as neither PNG nor JPEG.
  const bool read = bytes.empty() || file->Read(bytes.data(), 1, bytes.size()) == bytes.size();
  // The stream is closed before the result is checked, so both paths release it.
  archive.Close(file);
  if (!read) {
    why = "cannot read " + name;
    return false;
  }
  return decodePicture(bytes.data(), bytes.size(), out, why);
}

std::string pictureSource(const aiScene& scene, ZipIOSystem& archive, const std::string& sceneFile,
                          const std::string& path) {
  // Embedded pictures never get an archive name, even when an entry of the same path exists,
  // matching readPicture's precedence.
  if (scene.GetEmbeddedTexture(path.c_str()) == nullptr) {
    std::string name = archiveEntry(archive, sceneFile, path);
    if (!name.empty()) return name;
  }
  return sceneFile + '\n' + path;  // no entry's name holds a line feed
}

void tint(Picture& picture, const float colour[4]) {
  // Opaque white would leave every byte as it is, so the loop is skipped.
  if (colour[0] == 1.0f && colour[1] == 1.0f && colour[2] == 1.0f && colour[3] == 1.0f) return;
  for (size_t i = 0; i < picture.rgba.size(); ++i)
    picture.rgba[i] = static_cast<uint8_t>(picture.rgba[i] * colour[i % 4] + 0.5f);
}

}  // namespace ReZAX

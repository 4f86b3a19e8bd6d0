/*
 * Turns a material into a GL texture id. A material without a picture gets a shared 1x1 texture of
 * its colour. A material with a picture gets that picture tinted by the colour, halved until the
 * GPU accepts its size, and uploaded with mipmaps and the material's wrapping. Two caches sit on
 * the path: decoded_ keeps each picture source's decoding result, success or failure, and made_
 * keeps the finished texture per source, colour and wrapping. Every upload goes through upload,
 * whose UploadState saves the host's GL bindings and unpack settings first and restores them on
 * return.
 */
#include "renderingengine/re_texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "renderingengine/re_gl.h"
#include "renderingengine/re_picture.h"
#include "renderingengine/re_state.h"

namespace ReZAX {
namespace {

// Clamps to 0..1 before scaling and rounds to nearest: 0.5 gives 128.0 and so 128, -0.2 gives 0
// and 1.3 gives 255.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// The host's texture binding and pixel unpacking stay as they were.
class UploadState {
 public:
  // Records the current 2D texture, unpack buffer and four unpack parameters. It then unbinds the
  // unpack buffer, so the pointer given to glTexImage2D is read from client memory. Alignment is
  // set to 4 and row length and skips to 0, so RGBA8 rows are read tightly packed.
  UploadState() {
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding_);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer_);
    for (size_t i = 0; i < kParams; ++i) glGetIntegerv(kNames[i], &values_[i]);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    for (size_t i = 0; i < kParams; ++i) glPixelStorei(kNames[i], kNames[i] == GL_UNPACK_ALIGNMENT ? 4 : 0);
  }
  ~UploadState() {
    for (size_t i = 0; i < kParams; ++i) glPixelStorei(kNames[i], values_[i]);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer_));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(binding_));
  }
  UploadState(const UploadState&) = delete;
  UploadState& operator=(const UploadState&) = delete;

 private:
  static constexpr size_t kParams = 4;
  static constexpr GLenum kNames[kParams] = {GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
                                             GL_UNPACK_SKIP_PIXELS};
  GLint binding_ = 0, unpackBuffer_ = 0;
  GLint values_[kParams] = {};
};

GLint glWrap(Wrap w) {
  return w == Wrap::Clamp ? GL_CLAMP_TO_EDGE : w == Wrap::Mirror ? GL_MIRRORED_REPEAT : GL_REPEAT;
}

// Min filtering is trilinear with mipmaps and nearest without, as colourTexture asks for its 1x1
// textures; a null wrap means repeat on both axes.
unsigned upload(const Picture& p, bool mipmaps, const Wrap wrap[2] = nullptr) {
  UploadState keep;
  unsigned tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mipmaps ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap ? glWrap(wrap[0]) : GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap ? glWrap(wrap[1]) : GL_REPEAT);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  return tex;
}

}  // namespace

unsigned colourTexture(const float c[4]) {
  const uint8_t rgba[4] = {toByte(c[0]), toByte(c[1]), toByte(c[2]), toByte(c[3])};
  uint32_t key;
  // The four rounded bytes form the key, so colours that round to the same bytes share one
  // texture.
  std::memcpy(&key, rgba, 4);
  auto& cache = state().colourTextures;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  Picture p;
  p.width = p.height = 1;
  p.rgba.assign(rgba, rgba + 4);
  const unsigned tex = upload(p, false);
  cache[key] = tex;
  return tex;
}

bool shrinkToFit(Picture& p, int maxSide) {
  if (maxSide < 1 || (p.width <= maxSide && p.height <= maxSide)) return false;
  // Each pass halves both sides with integer division, never below 1: 5000 x 1000 with maxSide
  // 2048 becomes 2500 x 500, then 1250 x 250.
  while (p.width > maxSide || p.height > maxSide) {
    const int w = std::max(1, p.width / 2), h = std::max(1, p.height / 2);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) {
          unsigned sum = 0;
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
              // The clamp only matters on a side of 1, where 2x+1 would fall past the edge; on odd
              // sides above 1 the last row or column is left out.
              const int sx = std::min(p.width - 1, 2 * x + dx), sy = std::min(p.height - 1, 2 * y + dy);
              sum += p.rgba[(static_cast<size_t>(sy) * p.width + sx) * 4 + c];
            }
          // Adding 2 rounds the mean of four samples: 1, 2, 2 and 2 sum to 7 and give 9 / 4 = 2.
          out[(static_cast<size_t>(y) * w + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
        }
    p.width = w;
    p.height = h;
    p.rgba.swap(out);
  }
  return true;
}

const Picture* MaterialTextures::decoded(const aiScene& scene, const std::string& sceneFile, const std::string& source,
                                        const std::string& path, std::string& why) {
  // Failures are cached as well, so a picture that cannot be read or was refused is tried once and
  // every later call gets the same reason. Map nodes do not move, so the returned pointer stays
  // valid as entries are added.
  auto it = decoded_.find(source);
  if (it == decoded_.end()) {
    Decoded d;
    d.ok = readPicture(scene, archive_, sceneFile, path, d.picture, d.why);
    if (d.ok) {
      EngineState& s = state();
      const uint64_t bytes = d.picture.rgba.size();
      // The decoded size counts against both the archive's and the table's running totals. If
      // either would pass its cap, the pixels are dropped and neither total grows.
      if (s.archive.pictureBytes + bytes > kMaxPictureBytesPerArchive ||
          s.tablePictureBytes + bytes > kMaxPictureBytesPerTable) {
        d = Decoded{};
        d.why = "refused: an archive's pictures may take " + std::to_string(kMaxPictureBytesPerArchive >> 20) +
                " MB and a table's " + std::to_string(kMaxPictureBytesPerTable >> 20) + " MB decoded";
      } else {
        s.archive.pictureBytes += bytes;
        s.tablePictureBytes += bytes;
      }
    }
    it = decoded_.emplace(source, std::move(d)).first;
  }
  why = it->second.why;
  return it->second.ok ? &it->second.picture : nullptr;
}

unsigned MaterialTextures::textureFor(const aiScene& scene, const std::string& sceneFile, const aiMaterial* material) {
  const MaterialLook look = materialLook(material);
  if (look.picture.empty()) return colourTexture(look.colour);
  char colour[24];
  // The suffix holds a newline, the colour as eight hex digits and the two wrap modes as numbers.
  // A picture tinted or wrapped differently therefore gets its own texture while sharing one
  // decoding.
  std::snprintf(colour, sizeof colour, "\n%02x%02x%02x%02x %d%d", toByte(look.colour[0]), toByte(look.colour[1]),
                toByte(look.colour[2]), toByte(look.colour[3]), static_cast<int>(look.wrap[0]),
                static_cast<int>(look.wrap[1]));
  const std::string source = pictureSource(scene, archive_, sceneFile, look.picture);
  const std::string key = source + colour;
  auto it = made_.find(key);
  if (it != made_.end()) return it->second;
  std::string why;
  unsigned tex = 0;
  if (const Picture* picked = decoded(scene, sceneFile, source, look.picture, why)) {
    // Works on a copy because tint changes the pixels and the decoded picture is shared with other
    // colours.
    Picture picture = *picked;
    tint(picture, look.colour);
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    const int width = picture.width, height = picture.height;
    if (shrinkToFit(picture, maxSide))
      logLine("%s: picture \"%s\" of %d x %d pixels scaled to %d x %d (the largest texture here is %d)\n",
              sceneFile.c_str(), look.picture.c_str(), width, height, picture.width, picture.height, maxSide);
    tex = upload(picture, true, look.wrap);
    state().pictureTextures.push_back(tex);
  } else {
    logLine("%s: picture \"%s\": %s; the material shows its colour\n", sceneFile.c_str(), look.picture.c_str(),
            why.c_str());
    tex = colourTexture(look.colour);
  }
  // The colour fallback is stored under the picture key too, so a failing picture is logged once
  // per key rather than once per material.
  made_[key] = tex;
  return tex;
}

}  // namespace ReZAX

#include "tracking/tracking_cam_images.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "platform/platform_gl.h"

namespace tracking {
namespace {

struct CamImage {
  std::unique_ptr<uint8_t[]> pixels;
  std::atomic<bool> updated{false};
  gl::GLuint texture = 0;
  gl::GLuint bufferObject = 0;
};

struct CamImages {
  std::mutex mutex;
  CamImage image[kCamImageCount];
  bool bufferObjects = false;
};

CamImages& images() {
  static CamImages state;
  return state;
}

bool validIndex(int n) { return n >= 0 && n < kCamImageCount; }

// Under the lock.
uint8_t* ensureAllocated(CamImage& image, int n) {
  if (!image.pixels) {
    image.pixels.reset(new (std::nothrow) uint8_t[camImageBytes(n)]);
    if (image.pixels) std::memset(image.pixels.get(), 0, camImageBytes(n));
  }
  return image.pixels.get();
}

}  // namespace

int camImageWidth(int n) { return n < 2 ? 320 : 640; }
int camImageHeight(int n) { return n < 2 ? 240 : 480; }
size_t camImageBytes(int n) {
  return static_cast<size_t>(camImageWidth(n)) * static_cast<size_t>(camImageHeight(n)) * 4;
}

void AllocateCamImageBuffers() {
  CamImages& s = images();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (int n = 0; n < kCamImageCount; ++n) ensureAllocated(s.image[n], n);
}

void freeCamImageBuffers() {
  CamImages& s = images();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (CamImage& image : s.image) {
    image.pixels.reset();
    image.updated = false;
  }
}

void CreateCamImageTextures() {
  platform::RealPointers& g = platform::real();
  CamImages& s = images();
  std::lock_guard<std::mutex> lock(s.mutex);
  gl::GLuint names[kCamImageCount] = {};
  g.glGenTextures(kCamImageCount, names);
  for (int n = 0; n < kCamImageCount; ++n) {
    CamImage& image = s.image[n];
    image.texture = names[n];
    uint8_t* pixels = ensureAllocated(image, n);
    g.glBindTexture(gl::kTexture2D, image.texture);
    g.glTexParameteri(gl::kTexture2D, gl::kTextureMinFilter, gl::kNearest);
    g.glTexParameteri(gl::kTexture2D, gl::kTextureMagFilter, gl::kNearest);
    g.glTexParameteri(gl::kTexture2D, gl::kTextureWrapS, gl::kClamp);
    g.glTexParameteri(gl::kTexture2D, gl::kTextureWrapT, gl::kClamp);
    if (pixels) std::memset(pixels, 0, camImageBytes(n));
    g.glTexImage2D(gl::kTexture2D, 0, gl::kRgba, camImageWidth(n), camImageHeight(n), 0, gl::kRgba,
                   gl::kUnsignedByte, pixels);
  }
  g.glBindTexture(gl::kTexture2D, 0);
  s.bufferObjects = platform::hasBufferObjects(g);
  if (!s.bufferObjects) return;
  gl::GLuint buffers[kCamImageCount] = {};
  g.glGenBuffers(kCamImageCount, buffers);
  for (int n = 0; n < kCamImageCount; ++n) {
    s.image[n].bufferObject = buffers[n];
    g.glBindBuffer(gl::kPixelUnpackBuffer, buffers[n]);
    // Given the zeroed image, so the first upload shows black and not undefined storage.
    g.glBufferData(gl::kPixelUnpackBuffer, static_cast<intptr_t>(camImageBytes(n)), s.image[n].pixels.get(),
                   gl::kStreamDraw);
  }
  g.glBindBuffer(gl::kPixelUnpackBuffer, 0);
}

void UploadCamImages() {
  platform::RealPointers& g = platform::real();
  CamImages& s = images();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The entry points are checked again: a table replaced since the creation must not be called null.
  const bool bufferObjects = s.bufferObjects && platform::hasBufferObjects(g);
  bool bound = false;
  for (int n = 0; n < kCamImageCount; ++n) {
    CamImage& image = s.image[n];
    if (!image.updated || image.texture == 0) continue;
    image.updated = false;
    if (!image.pixels) continue;
    const int w = camImageWidth(n), h = camImageHeight(n);
    // The host's texture binding comes back afterwards (its state is mirrored, never read back).
    if (!bound) g.glPushAttrib(gl::kTextureBit);
    g.glBindTexture(gl::kTexture2D, image.texture);
    bound = true;
    if (bufferObjects) {
      g.glBindBuffer(gl::kPixelUnpackBuffer, image.bufferObject);
      g.glTexSubImage2D(gl::kTexture2D, 0, 0, 0, w, h, gl::kRgba, gl::kUnsignedByte, nullptr);
      g.glBufferData(gl::kPixelUnpackBuffer, static_cast<intptr_t>(camImageBytes(n)), nullptr, gl::kStreamDraw);
      if (void* target = g.glMapBuffer(gl::kPixelUnpackBuffer, gl::kWriteOnly)) {
        std::memcpy(target, image.pixels.get(), camImageBytes(n));
        g.glUnmapBuffer(gl::kPixelUnpackBuffer);
      }
    } else {
      g.glTexSubImage2D(gl::kTexture2D, 0, 0, 0, w, h, gl::kRgba, gl::kUnsignedByte, image.pixels.get());
    }
  }
  if (bufferObjects) g.glBindBuffer(gl::kPixelUnpackBuffer, 0);
  if (bound) g.glPopAttrib();
}

void ReleaseCamImages() {
  platform::RealPointers& g = platform::real();
  CamImages& s = images();
  std::lock_guard<std::mutex> lock(s.mutex);
  gl::GLuint names[kCamImageCount], buffers[kCamImageCount];
  bool anyTexture = false;
  for (int n = 0; n < kCamImageCount; ++n) {
    names[n] = s.image[n].texture;
    buffers[n] = s.image[n].bufferObject;
    anyTexture = anyTexture || names[n] != 0;
  }
  if (s.bufferObjects && g.glDeleteBuffers) g.glDeleteBuffers(kCamImageCount, buffers);
  if (anyTexture) g.glDeleteTextures(kCamImageCount, names);
  s.bufferObjects = false;
  for (CamImage& image : s.image) {
    image.texture = image.bufferObject = 0;
    image.pixels.reset();
    image.updated = false;
  }
}

uint8_t* camImageBuffer(int n) {
  if (n < 0) return nullptr;
  n %= kCamImageCount;
  CamImages& s = images();
  std::lock_guard<std::mutex> lock(s.mutex);
  return ensureAllocated(s.image[n], n);
}

int camImageUpdateCompleted(int n) {
  if (!validIndex(n)) return -1;
  CamImages& s = images();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (n == 3) {
    const uint8_t* from = ensureAllocated(s.image[3], 3);
    uint8_t* to = ensureAllocated(s.image[2], 2);
    if (from && to) {
      const size_t pixels = camImageBytes(2) / 4;
      for (size_t i = 0; i < pixels; ++i) {
        to[4 * i] = from[4 * i + 2];
        to[4 * i + 1] = from[4 * i + 1];
        to[4 * i + 2] = from[4 * i];
        to[4 * i + 3] = from[4 * i + 3];
      }
    }
    n = 2;
  }
  s.image[n].updated = true;
  return n;
}

uint32_t camImageTexture(int n) {
  if (!validIndex(n)) return 0;
  CamImages& s = images();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.image[n].texture;
}

bool camImagesUseBufferObjects() {
  CamImages& s = images();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.bufferObjects;
}

bool camImageAllocated(int n) {
  if (!validIndex(n)) return false;
  CamImages& s = images();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.image[n].pixels != nullptr;
}

bool camImageUpdated(int n) { return validIndex(n) && images().image[n].updated; }

}  // namespace tracking

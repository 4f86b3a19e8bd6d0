#pragma once
// A real OpenGL context for native tests: Mesa through EGL's surfaceless platform (no X server), a
// compatibility profile, and an off-screen colour + depth framebuffer that tests draw into and
// read back.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class GlTestContext {
 public:
  // Creates the context and a width x height framebuffer, and makes them current.
  GlTestContext(int width, int height);
  ~GlTestContext();
  GlTestContext(const GlTestContext&) = delete;
  GlTestContext& operator=(const GlTestContext&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // RGBA pixels, row 0 at the bottom (OpenGL order).
  std::vector<uint8_t> readPixels() const;
  // Writes the framebuffer as a binary PPM (top row first), for artefacts of failed tests.
  bool savePpm(const std::string& path) const;

 private:
  bool ok_ = false;
  std::string error_;
  int width_, height_;
  void* display_ = nullptr;
  void* context_ = nullptr;
  uint32_t fbo_ = 0, colour_ = 0, depth_ = 0;
};

// The host-style test font: display lists base+1 .. base+224 draw bytes 32..255 as solid boxes of
// glyphAdvance(c) x 12 glyph units (the space draws nothing) and then translate by the advance;
// glyph texture object 1 is opaque white. Lists start at 1 so that list c - 31 draws byte c.
int glyphAdvance(unsigned char c);
bool buildTestFont();

// Pixels matching a colour (within tolerance) and their bounding box, in framebuffer pixels.
struct PixelBox {
  int count = 0;
  int minX = 0, minY = 0, maxX = -1, maxY = -1;
};
PixelBox findColour(const std::vector<uint8_t>& rgba, int width, int height, uint8_t r, uint8_t g,
                    uint8_t b, int tolerance = 2);

}  // namespace testsupport

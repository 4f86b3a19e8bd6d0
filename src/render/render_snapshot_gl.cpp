#include "render/render_snapshot_gl.h"

#if defined(_WIN32)
#include <windows.h>
#endif
#include <GL/gl.h>

namespace render {
namespace {
constexpr GLenum kBgr = 0x80E0;
}

void readBackBufferBgr(int w, int h, unsigned char* out) {
  // The read buffer stays the context's own: the back buffer of a double-buffered window.
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, kBgr, GL_UNSIGNED_BYTE, out);
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
}

}  // namespace render

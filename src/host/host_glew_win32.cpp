// The OpenGL extension loader step of the one-time initialisation (GLEW, linked statically).
#include <windows.h>
#include <GL/glew.h>
#include <GL/wglew.h>

#include "host/host_win32.h"
#include "platform/platform_gl.h"

namespace host {
namespace {

template <typename P, typename F>
void set(P& entry, F function) {
  entry = reinterpret_cast<P>(function);
}

// The buffer-object entry points the module's portable code calls through its one GL table: all
// six or none, so a driver offering only some of them leaves the plain paths in use.
void takeBufferObjectEntryPoints(bool loaded) {
  platform::RealPointers& t = platform::real();
  if (loaded) {
    set(t.glGenBuffers, glGenBuffers);
    set(t.glBindBuffer, glBindBuffer);
    set(t.glBufferData, glBufferData);
    set(t.glMapBuffer, glMapBuffer);
    set(t.glUnmapBuffer, glUnmapBuffer);
    set(t.glDeleteBuffers, glDeleteBuffers);
  }
  if (!loaded || !platform::hasBufferObjects(t)) {
    t.glGenBuffers = nullptr;
    t.glBindBuffer = nullptr;
    t.glBufferData = nullptr;
    t.glMapBuffer = nullptr;
    t.glUnmapBuffer = nullptr;
    t.glDeleteBuffers = nullptr;
  }
}

}  // namespace

bool initExtensionLoader() {
  glewExperimental = GL_TRUE;
  const bool ok = glewInit() == GLEW_OK;
  takeBufferObjectEntryPoints(ok);
  return ok;
}

void initExtensionLoaderWgl() { wglewInit(); }

}  // namespace host

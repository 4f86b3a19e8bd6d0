// The OpenGL extension loader step of the one-time initialisation (GLEW, linked statically).
#include <windows.h>
#include <GL/glew.h>
#include <GL/wglew.h>

#include "host/host_win32.h"

namespace host {

bool initExtensionLoader() {
  glewExperimental = GL_TRUE;
  return glewInit() == GLEW_OK;
}

void initExtensionLoaderWgl() { wglewInit(); }

}  // namespace host

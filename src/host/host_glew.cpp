// The OpenGL extension loader step of the one-time initialisation (GLEW, linked statically).
#include <windows.h>
#include <GL/glew.h>
#include <GL/wglew.h>

#include "host/host_subsystems.h"

namespace host {
namespace {

bool initExtensionLoader() {
  glewExperimental = GL_TRUE;
  return glewInit() == GLEW_OK;
}

void initExtensionLoaderWgl() { wglewInit(); }

struct Register {
  Register() {
    subsystems().initExtensionLoader = initExtensionLoader;
    subsystems().initExtensionLoaderWgl = initExtensionLoaderWgl;
  }
} g_register;

}  // namespace
}  // namespace host

// The shader library for plug-ins.
#include "render/render_shader_library.h"
#include "zax_plugin.h"

extern "C" unsigned int ZAX_compileShaders(const char* vertexShader, const char* fragmentShader) {
  try {
    return render::createProgram(vertexShader, nullptr, fragmentShader);
  } catch (...) {
    return 0;
  }
}

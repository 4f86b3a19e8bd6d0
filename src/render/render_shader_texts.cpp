// Native lookup in the embedded table; the module looks in its resources instead
// (render_shader_texts_win32.cpp).
#include "render/render_shader_texts.h"

#if !defined(_WIN32)
#include <strings.h>

namespace render {

bool findShaderText(const char* name, const char** text, size_t* size) {
  if (!name) return false;
  for (size_t i = 0; i < kEmbeddedTextCount; ++i) {
    if (strcasecmp(kEmbeddedTexts[i].name, name) == 0) {
      *text = kEmbeddedTexts[i].text;
      *size = kEmbeddedTexts[i].size;
      return true;
    }
  }
  return false;
}

}  // namespace render
#endif

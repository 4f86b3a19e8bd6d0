// The native build: the texts embedded into the library.
#include <strings.h>

#include "renderingengine/re_resources.h"

namespace ReZAX {

void setResourceModule(void*) {}

bool findText(const char* name, std::string& text) {
  if (name == nullptr) return false;
  for (size_t i = 0; i < kEmbeddedTextCount; ++i) {
    if (strcasecmp(kEmbeddedTexts[i].name, name) != 0) continue;
    text.assign(kEmbeddedTexts[i].text, kEmbeddedTexts[i].size);
    return true;
  }
  return false;
}

}  // namespace ReZAX

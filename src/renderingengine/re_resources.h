#pragma once
// The shader texts of the library: "TEXT" resources of the module that SetModuleWithResources
// named. Natively the same files are embedded into a generated table from engine_resources.rc.
#include <cstddef>
#include <string>

namespace ReZAX {

void setResourceModule(void* module);
// The text of the resource of that name (any case); false when there is none.
bool findText(const char* name, std::string& text);

struct EmbeddedText {
  const char* name;
  const char* text;
  size_t size;
};
extern const EmbeddedText kEmbeddedTexts[];
extern const size_t kEmbeddedTextCount;

}  // namespace ReZAX

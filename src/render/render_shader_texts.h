#pragma once
// Where the shader library finds its GLSL texts: the module's own "TEXT" resources. In the module
// they are Windows resources of ZAX.dll; natively the same files are embedded into a generated
// table from the same list (render_resources.rc), so native tests compile the texts the module
// carries.
#include <cstddef>

namespace render {

// The text of the resource of type "TEXT" with that name, compared without regard to case. The
// text is not NUL-terminated. False when there is none.
bool findShaderText(const char* name, const char** text, size_t* size);

// The native build's table (absent from the module).
struct EmbeddedText {
  const char* name;  // in capitals
  const char* text;
  size_t size;
};
extern const EmbeddedText kEmbeddedTexts[];
extern const size_t kEmbeddedTextCount;

}  // namespace render

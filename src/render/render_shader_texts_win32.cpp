// The shader texts as "TEXT" resources of the module itself.
#include <windows.h>

#include "platform/platform_text_resource_win32.h"
#include "render/render_shader_texts.h"

namespace render {
namespace {

HMODULE ownModule() {
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ownModule), &self);
  return self;
}

}  // namespace

bool findShaderText(const char* name, const char** text, size_t* size) {
  return platform::findTextResource(ownModule(), name, text, size);
}

}  // namespace render

// The shader texts as "TEXT" resources of the module itself.
#include <windows.h>

#include <cstring>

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
  if (!name) return false;
  // Resource names are stored in capitals; the name given may be in any case.
  char upper[64];
  const size_t n = std::strlen(name);
  if (n == 0 || n >= sizeof upper) return false;
  for (size_t i = 0; i <= n; ++i) {
    const char c = name[i];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  // FindResourceExA rather than FindResourceA: the module intercepts the latter to watch the
  // host's own resource reads, and its own lookups are not the host's.
  HMODULE module = ownModule();
  HRSRC r = module ? FindResourceExA(module, "TEXT", upper, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)) : nullptr;
  if (!r) return false;
  HGLOBAL g = LoadResource(module, r);
  const void* data = g ? LockResource(g) : nullptr;
  if (!data) return false;
  *text = static_cast<const char*>(data);
  *size = SizeofResource(module, r);
  return true;
}

}  // namespace render

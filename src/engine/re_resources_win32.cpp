// The texts as "TEXT" resources of the module that handed over its handle.
#include <windows.h>

#include <cstring>

#include "engine/re_resources.h"

namespace ReZAX {
namespace {
HMODULE g_module = nullptr;
}

void setResourceModule(void* module) { g_module = static_cast<HMODULE>(module); }

bool findText(const char* name, std::string& text) {
  if (name == nullptr || g_module == nullptr) return false;
  char upper[64];
  const size_t n = std::strlen(name);
  if (n == 0 || n >= sizeof upper) return false;
  for (size_t i = 0; i <= n; ++i) {
    const char c = name[i];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  // FindResourceExA: the module watches the host's FindResourceA calls, and these are not the host's.
  HRSRC r = FindResourceExA(g_module, "TEXT", upper, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  if (r == nullptr) return false;
  HGLOBAL g = LoadResource(g_module, r);
  const void* data = g ? LockResource(g) : nullptr;
  if (data == nullptr) return false;
  text.assign(static_cast<const char*>(data), SizeofResource(g_module, r));
  return true;
}

}  // namespace ReZAX

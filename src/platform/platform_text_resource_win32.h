// A "TEXT" resource of a module by name, in any case (resource names are stored in capitals).
// Header-only: the module and its rendering engine library (a DLL of its own) both read them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>

namespace platform {

inline bool findTextResource(HMODULE module, const char* name, const char** text, size_t* size) {
  if (module == nullptr || name == nullptr) return false;
  char upper[64];
  const size_t n = std::strlen(name);
  if (n == 0 || n >= sizeof upper) return false;
  for (size_t i = 0; i <= n; ++i) {
    const char c = name[i];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  // FindResourceExA rather than FindResourceA: the module intercepts the latter to watch the
  // host's own resource reads, and these lookups are not the host's.
  HRSRC r = FindResourceExA(module, "TEXT", upper, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  if (r == nullptr) return false;
  HGLOBAL g = LoadResource(module, r);
  const void* data = g ? LockResource(g) : nullptr;
  if (data == nullptr) return false;
  *text = static_cast<const char*>(data);
  *size = SizeofResource(module, r);
  return true;
}

}  // namespace platform

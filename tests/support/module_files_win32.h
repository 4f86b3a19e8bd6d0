#pragma once
// For the Windows-build tests that load the built module or plug-ins themselves.
#include <windows.h>

#include <string>

namespace wintest {

// A build path (forward slashes, a Unix absolute path under Wine) as Windows takes it.
inline std::string windowsPath(std::string p) {
  for (char& c : p)
    if (c == '/') c = '\\';
  return p[0] == '\\' ? "Z:" + p : p;
}

// An exported function of a loaded library, as the type the caller names.
template <typename F>
F exported(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace wintest

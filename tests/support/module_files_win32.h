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

// Puts a built binary (the module, a plug-in) into a test's folder as a hard link, so that a test
// folder costs no disk (the module with its debug information is near 100 MB); a copy where the
// folder takes no link. Nothing may write into the file: it is the build's own. A process must not
// load the build's file and its link both (the loader takes them for one module).
inline bool installFile(const std::string& from, const std::string& to) {
  DeleteFileA(to.c_str());
  return CreateHardLinkA(to.c_str(), from.c_str(), nullptr) || CopyFileA(from.c_str(), to.c_str(), FALSE);
}

}  // namespace wintest

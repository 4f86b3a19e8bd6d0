#include <windows.h>

#include <string>

#include "engine/engine_link.h"
#include "renderingengine/rezax.h"
#include "platform/platform_utf8_win32.h"

namespace engine {
namespace {
HMODULE g_library = nullptr;
bool g_ready = false;

// Whether the library is the one this module was built against. Asked by name: a library without
// the export (another program's, an older build) would make the first delay-loaded call raise, or
// run with other class layouts.
bool isOurVersion(HMODULE library) {
  using VersionFn = unsigned (*)();
  const auto version = reinterpret_cast<VersionFn>(
      reinterpret_cast<void*>(GetProcAddress(library, kReZAXInterfaceVersionExport)));
  return version != nullptr && version() == ReZAX::kInterfaceVersion;
}

}  // namespace

EngineStart startEngine(void* module, const char* folder) {
  g_ready = false;
  if (g_library == nullptr) {
    // Loaded by its full path first: the delay-load stubs then find it among the loaded modules,
    // and never call into a library that is not there.
    const std::string path = std::string(folder ? folder : ".") + "\\renderingengine.dll";
    std::wstring widePath;
    if (!platform::widePath(path.c_str(), widePath)) return EngineStart::Missing;
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE library = LoadLibraryW(widePath.c_str());
    SetErrorMode(previous);
    if (library == nullptr) return EngineStart::Missing;
    if (!isOurVersion(library)) {
      FreeLibrary(library);
      return EngineStart::Foreign;
    }
    g_library = library;
  }
  ReZAX::Tools::SetModuleWithResources(module);
  g_ready = ReZAX::RE::Init();
  return g_ready ? EngineStart::Ready : EngineStart::InitFailed;
}

bool engineReady() { return g_ready; }

void releaseEngineModels() {
  if (g_library == nullptr) return;
  ReZAX::RE::ReleaseAll();
  g_ready = false;
}

}  // namespace engine

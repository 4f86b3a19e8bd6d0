// Library entry of the module inside the host process.
#include <windows.h>

#include "host/host_hooks.h"

namespace __gnu_cxx {
void __freeres();  // libstdc++ (linked statically): frees the memory its start-up kept
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      host::ProcessAttach(instance);
      break;
    case DLL_PROCESS_DETACH:
      // A non-null reserved pointer: the process is ending, not unloading the module.
      host::ProcessDetach(reserved != nullptr);
      // The runtime's own emergency exception pool, which its static start-up allocated.
      if (reserved == nullptr) __gnu_cxx::__freeres();
      break;
    default:
      break;
  }
  return TRUE;  // the entry always reports success
}

// Kept for callers that probe the module with it: stores 1234 and hands the pointer back.
extern "C" int* __stdcall GetCpuSpeed(int* out) {
  if (out) *out = 1234;
  return out;
}

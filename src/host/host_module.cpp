/*
 * Holds the module handle in one file-local pointer, which reads null until setModuleHandle stores
 * a value.
 */
#include "host/host_module.h"

namespace host {
namespace {
void* g_module = nullptr;
}

void* moduleHandle() { return g_module; }
void setModuleHandle(void* module) { g_module = module; }

}  // namespace host

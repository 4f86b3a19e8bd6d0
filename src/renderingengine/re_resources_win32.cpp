// The texts as "TEXT" resources of the module that handed over its handle.
#include <windows.h>

#include "renderingengine/re_resources.h"
#include "platform/platform_text_resource_win32.h"

namespace ReZAX {
namespace {
HMODULE g_module = nullptr;
}

void setResourceModule(void* module) { g_module = static_cast<HMODULE>(module); }

bool findText(const char* name, std::string& text) {
  const char* data = nullptr;
  size_t size = 0;
  if (!platform::findTextResource(g_module, name, &data, &size)) return false;
  text.assign(data, size);
  return true;
}

}  // namespace ReZAX

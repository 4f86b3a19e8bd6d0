// The calling thread for the plug-in interception transactions (Windows build).
#include <windows.h>

#include "intercept/intercept.h"
#include "plugins/plugin_loader_detours.h"

namespace plugins {

long enlistCurrentThread() { return intercept::updateThread(GetCurrentThread()); }

}  // namespace plugins

// The calling thread for the plug-in interception transactions (Windows build).
#include <windows.h>

#include "host/host_win32.h"
#include "intercept/intercept.h"

namespace plugins {

long enlistCurrentThread() { return intercept::updateThread(GetCurrentThread()); }

}  // namespace plugins

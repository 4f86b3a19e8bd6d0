#pragma once
// Steps of the start-up sequence that only the Windows build has. Declared without Windows types
// so the module's assembly can name them; defined in the *_win32 / Win32-only files.
#include "host/host_lifecycle.h"

namespace host {

// The OpenGL extension loader and its WGL extensions (GLEW, linked statically).
bool initExtensionLoader();
void initExtensionLoaderWgl();
// Brings the host's player window to the foreground, pressing ALT around it when not held.
void bringPlayerWindowToFront(const platform::HostContextTable& table);
// The device context draws into the window titled as the host's player window.
bool isPlayerWindow(void* dc);

}  // namespace host

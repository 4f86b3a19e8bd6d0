// Win32 steps of the start-up sequence: the player window told by its title, and brought to the
// foreground.
#include <windows.h>

#include <cstring>

#include "host/host_win32.h"

namespace host {

bool isPlayerWindow(void* dc) {
  HWND w = dc ? WindowFromDC(static_cast<HDC>(dc)) : nullptr;
  if (!w) return false;
  char title[128] = {};
  return GetWindowTextA(w, title, sizeof title) > 0 && std::strcmp(title, kPlayerWindowTitle) == 0;
}

void bringPlayerWindowToFront(const platform::HostContextTable& t) {
  const int n = t.active < 0 ? 0 : (t.active > platform::kMaxContexts ? platform::kMaxContexts : t.active);
  for (int i = 0; i < n; ++i) {
    if (!isPlayerWindow(t.dc[i])) continue;
    HWND w = WindowFromDC(static_cast<HDC>(t.dc[i]));
    // Windows lets a process take the foreground while a key is down; ALT is the usual choice.
    const bool altHeld = (GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
    if (!altHeld) keybd_event(VK_MENU, 0, KEYEVENTF_EXTENDEDKEY, 0);
    SetForegroundWindow(w);
    if (!altHeld) keybd_event(VK_MENU, 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
    return;
  }
}

}  // namespace host

#pragma once
// For tests that run the module's hooks inside the test process (Windows build).
#include <windows.h>

#include <cstdio>

#include "hud/hud_menu_items.h"
#include "settings/settings_store.h"

// Each run keeps its settings files in a folder of its own, so runs side by side and files left
// by an earlier run cannot change what this one loads.
inline void useFreshSettingsFolder(const char* tag) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  char folder[MAX_PATH];
  std::snprintf(folder, sizeof folder, "%szax-%s-%lu-%lu", temp, tag, GetCurrentProcessId(), GetTickCount());
  CreateDirectoryA(folder, nullptr);
  settings::setModuleFolder(folder);
}

// The module polls the desktop's keyboard every frame, and a key left down by an earlier process of
// the Wine prefix would reach it: frames run by these tests see no key held.
inline void ignoreDesktopKeyboard() {
  hud::setKeyDownQuery([](int) { return false; });
}

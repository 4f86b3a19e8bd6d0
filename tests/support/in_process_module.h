#pragma once
// For tests that run the module's hooks inside the test process (Windows build).
#include <windows.h>

#include <cstdio>
#include <string>

#include "hud/hud_key_file.h"
#include "hud/hud_menu_items.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"

// Each run keeps its settings and key files in a folder of its own, so runs side by side and files
// left by an earlier run cannot change what this one loads. Call it after the module's attach: the
// assembly sets the module's own folder (the test program's, shared with the folder's other tests).
inline void useFreshSettingsFolder(const char* tag) {
  const std::string folder = testsupport::makeTempDir((std::string("zax-") + tag + "-").c_str());
  settings::setModuleFolder(folder.c_str());
  hud::setKeyFileFolder(folder.c_str());
}

// Makes `profile` the table's profile wherever the store looks: live and in all three stored
// slots (each keeps its active mark). Assigning the live profile alone is undone by the store's
// first frame whenever the slot the host's mode wants is not the one marked active, as after a
// load with no settings files: the stored profile of that slot then goes live.
inline void useTableProfile(const settings::ProfileRecord& profile) {
  for (int i = 0; i < 3; ++i) {
    settings::ProfileRecord& stored = settings::tableBlock().profile(i);
    const int32_t marker = stored.activeMarker;
    stored = profile;
    stored.activeMarker = marker;
  }
  settings::liveProfile() = profile;
}

// The module polls the desktop's keyboard every frame, and a key left down by an earlier process of
// the Wine prefix would reach it: frames run by these tests see no key held.
inline void ignoreDesktopKeyboard() {
  hud::setKeyDownQuery([](int) { return false; });
}

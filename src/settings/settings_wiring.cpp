// Connects the settings store and the menu to the start-up sequence, the frame, the overlay, the
// cabinet geometry and the table reader. Runs at static initialisation of the module; an entry
// point another subsystem already set is left alone.
#include <string>

#include "camera/camera_geometry.h"
#include "host/host_settings.h"
#include "host/host_subsystems.h"
#include "hud/menu_nav.h"
#include "hud/overlay.h"
#include "settings/settings_store.h"
#include "table/table_data.h"
#include "table/table_reader.h"

namespace settings {
namespace {

void loadSettingsFiles() {
  HostView view;
  host::hostArcadeCamera(view.arcadeCamera);
  view.arcadeMode = host::hostSettings().ArcadeMode != 0;
  setHostView(view);
  setTableName(table::tableName().c_str());
  loadGlobalSettings();
  loadTableSettings();
}

void clearSaved() { settingsSaved = false; }
void saveChanged() { saveChangedFiles(); }

void showMessage(int x, int y, float size, bool shadow, unsigned ms, const char* text) {
  hud::hudMessage(x, y, size, shadow, ms, "%s", text);
}

const char* xmlPath() {
  static std::string path;
  path = table::tableXmlPath();
  return path.c_str();
}

bool menuShown() { return hud::menuVisible; }

template <typename T>
void fill(T*& slot, T* fn) {
  if (!slot) slot = fn;
}

struct Wiring {
  Wiring() {
    host::Subsystems& s = host::subsystems();
    fill(s.loadSettingsFiles, &loadSettingsFiles);
    fill(s.menuInit, &hud::menuInit);
    fill(s.syncProfile, &syncProfile);
    fill(s.clearSettingsSaved, &clearSaved);
    fill(s.saveChangedSettings, &saveChanged);
    fill(s.saveTableXmlIfRequested, &saveTableXmlIfRequested);
    fill(s.profileReadFromFile, &tableProfileFromFile);

    StoreHooks& h = storeHooks();
    fill(h.menuGoHome, &hud::menuGoHome);
    fill(h.message, &showMessage);
    fill(h.tableXmlPath, &xmlPath);

    hud::OverlayHooks& o = hud::overlayHooks();
    fill(o.menuVisible, &menuShown);
    fill(o.menuDraw, &hud::menuDraw);
    fill(o.overlayKind, &hud::menuOverlayKind);

    hud::setCabinetConversions(&camera::RealToFp, &camera::FpToReal);
  }
};
Wiring g_wiring;

}  // namespace
}  // namespace settings

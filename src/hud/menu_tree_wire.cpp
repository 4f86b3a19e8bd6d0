// Registers the menu tree with the menu at load: the camera-mode root lists come first (tracker
// plug-ins add theirs after them), the home lists, and the basic menu's proxy reset for the
// start-up sequence and the settings copy. An entry point another subsystem already set is left
// alone.
#include "host/host_subsystems.h"
#include "hud/menu_tree.h"
#include "settings/settings_store.h"

namespace hud {
namespace {

template <typename T>
void fill(T*& slot, T* fn) {
  if (!slot) slot = fn;
}

struct TreeRegistration {
  TreeRegistration() {
    registerMenuTree();
    fill(host::subsystems().resetBasicMenuLights, &resetBasicMenuProxies);
    fill(settings::storeHooks().resetBasicMenuProxies, &resetBasicMenuProxies);
  }
};
const TreeRegistration g_registration;

}  // namespace
}  // namespace hud

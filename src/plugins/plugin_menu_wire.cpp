// Connects the plug-in menus to the loader: before it loads plug-ins, the loader empties the
// plug-in menus, the submenu lists and the text store. Runs at static initialisation of the module.
#include "plugins/plugin_loader.h"
#include "plugins/plugin_menu.h"

namespace plugins {
namespace {

struct MenuRegistration {
  MenuRegistration() {
    if (!loaderHooks().resetPluginMenus) loaderHooks().resetPluginMenus = resetPluginMenus;
  }
};
const MenuRegistration registration;

}  // namespace
}  // namespace plugins

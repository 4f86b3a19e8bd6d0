// ZAX_AttachDetour and ZAX_DetachDetour: a plug-in's own interceptions, inside the transaction the
// loader opens around its ZAX_AttachDetours and ZAX_DetachDetours.
#include "zax_plugin.h"

#include "plugins/plugin_loader_detours.h"

extern "C" {

int ZAX_AttachDetour(void** target, void* detour) {
  try {
    return plugins::attachDetour(target, detour);
  } catch (...) {
    return static_cast<int>(plugins::kDetourNoTransaction);
  }
}

int ZAX_DetachDetour(void** target, void* detour) {
  try {
    return plugins::detachDetour(target, detour);
  } catch (...) {
    return static_cast<int>(plugins::kDetourNoTransaction);
  }
}

}  // extern "C"

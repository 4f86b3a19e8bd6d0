// Gives the plug-in interceptions our interception library. Runs at static initialisation.
#include <windows.h>

#include "intercept/intercept.h"
#include "plugins/plugin_loader_detours.h"

namespace plugins {
namespace {

long enlistCurrentThread() { return intercept::updateThread(GetCurrentThread()); }

struct Registration {
  Registration() {
    DetourOps& ops = detourOps();
    ops.begin = intercept::begin;
    ops.enlistCurrentThread = enlistCurrentThread;
    ops.attach = intercept::attach;
    ops.detach = intercept::detach;
    ops.commit = intercept::commit;
  }
};
const Registration registration;

}  // namespace
}  // namespace plugins

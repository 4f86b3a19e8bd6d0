#pragma once
// Plug-in interceptions: the transactions the loader opens around a plug-in's ZAX_AttachDetours
// and ZAX_DetachDetours, what ZAX_AttachDetour and ZAX_DetachDetour do inside them, and the
// record of which interceptions each plug-in still has in place.
#include "plugins/plugin_registry.h"

namespace plugins {

// The interception library's operations as the loader uses them (Windows error codes, 0 for
// success). The Win32 module fills them with our interception library; native tests with
// stand-ins. A missing operation counts as "no open transaction".
struct DetourEntries {
  long (*begin)() = nullptr;
  long (*enlistCurrentThread)() = nullptr;
  long (*attach)(void** target, void* detour) = nullptr;
  long (*detach)(void** target, void* detour) = nullptr;
  long (*commit)() = nullptr;
};
DetourEntries& detourEntries();

// Names the calling thread in the open interception transaction: the Windows build's
// enlistCurrentThread above (plugin_detour_exports_win32.cpp).
long enlistCurrentThread();

constexpr long kDetourNoTransaction = 4317;  // ERROR_INVALID_OPERATION
constexpr const char* kMessageBoxTitle = "dbg::MessageBox";

// ZAX_AttachDetour: attaches inside the open transaction; on failure shows "detour err: <hex>"
// in the debug message box and returns the non-zero error code.
int attachDetour(void** target, void* detour);
// ZAX_DetachDetour: detaches inside the open transaction; returns the error code.
int detachDetour(void** target, void* detour);

// Begins a transaction, enlists the current thread, calls entry, commits. Interceptions the entry
// attached (or detached) are added to (or removed from) the record's list once the commit
// succeeds. A failed commit of attachments that no ZAX_AttachDetour call reported shows
// "detour err: <hex>" too. Returns the commit's result.
long runDetourTransaction(PluginRecord& record, EntryPoint entry, bool attaching);

// Detaches, one transaction each, the interceptions the record still has in place. True when
// none is left.
bool removeRemainingDetours(PluginRecord& record);

}  // namespace plugins

#include "plugins/plugin_loader_detours.h"

#include <cstdio>
#include <vector>

#include "platform/platform_dialog.h"

namespace plugins {

namespace {

struct TransactionState {
  bool open = false;       // the loader's transaction around a plug-in entry point
  bool attaching = false;
  bool reported = false;   // an attach failure was shown during it
  std::vector<PluginDetour> pending;
};

TransactionState& ts() {
  static TransactionState s;
  return s;
}

void showDetourError(long code) {
  char text[64];
  std::snprintf(text, sizeof text, "detour err: %lx", static_cast<unsigned long>(code));
  platform::showMessageBox(kMessageBoxTitle, text);
}

void note(void** target, void* detour) {
  try {
    ts().pending.push_back(PluginDetour{target, detour});
  } catch (...) {
    // Not remembered: at worst the plug-in stays loaded at detach because the leftover pass
    // cannot see it; nothing is patched wrongly.
  }
}

void forget(std::vector<PluginDetour>& list, const PluginDetour& d) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].target == d.target && list[i].detour == d.detour) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

}  // namespace

DetourEntries& detourEntries() {
  static DetourEntries ops;
  return ops;
}

int attachDetour(void** target, void* detour) {
  const DetourEntries& ops = detourEntries();
  const long rc = ops.attach ? ops.attach(target, detour) : kDetourNoTransaction;
  if (rc != 0) {
    TransactionState& s = ts();
    if (s.open) s.reported = true;
    showDetourError(rc);
    return static_cast<int>(rc);
  }
  if (ts().open && ts().attaching) note(target, detour);
  return 0;
}

int detachDetour(void** target, void* detour) {
  const DetourEntries& ops = detourEntries();
  const long rc = ops.detach ? ops.detach(target, detour) : kDetourNoTransaction;
  if (rc == 0 && ts().open && !ts().attaching) note(target, detour);
  return static_cast<int>(rc);
}

long runDetourTransaction(PluginRecord& record, EntryPoint entry, bool attaching) {
  const DetourEntries& ops = detourEntries();
  TransactionState& s = ts();
  s.pending.clear();
  s.reported = false;
  s.attaching = attaching;
  long rc = ops.begin ? ops.begin() : kDetourNoTransaction;
  if (rc == 0 && ops.enlistCurrentThread) ops.enlistCurrentThread();
  s.open = rc == 0;
  if (entry) entry();
  if (rc == 0) rc = ops.commit ? ops.commit() : kDetourNoTransaction;
  s.open = false;
  if (rc == 0) {
    for (const PluginDetour& d : s.pending) {
      if (attaching) {
        try {
          record.detours.push_back(d);
        } catch (...) {
        }
      } else {
        forget(record.detours, d);
      }
    }
  } else if (attaching && !s.reported && !s.pending.empty()) {
    showDetourError(rc);
  }
  s.pending.clear();
  return rc;
}

bool removeRemainingDetours(PluginRecord& record) {
  const DetourEntries& ops = detourEntries();
  if (record.detours.empty()) return true;
  if (!ops.begin || !ops.detach || !ops.commit) return false;
  // One transaction each, so an interception that cannot be removed (its function patched since
  // by someone else) does not keep the others in place.
  std::vector<PluginDetour> left;
  try {
    left.reserve(record.detours.size());
  } catch (...) {
    return false;
  }
  for (const PluginDetour& d : record.detours) {
    bool removed = false;
    if (ops.begin() == 0) {
      if (ops.enlistCurrentThread) ops.enlistCurrentThread();
      const long detached = ops.detach(d.target, d.detour);
      removed = ops.commit() == 0 && detached == 0;
    }
    if (!removed) left.push_back(d);
  }
  record.detours.swap(left);
  return record.detours.empty();
}

}  // namespace plugins
